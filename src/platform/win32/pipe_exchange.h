// One request and its answer on a connected named-pipe instance, as the test
// drivers speak them: the client writes one JSON message, the server answers with
// one JSON message and disconnects. A request that is not JSON is answered
// {"ok": false, "error": …}. Used by the testable build's seam and by the stand-in
// WebView2 runtime's driver.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace qorvane::win32 {

inline void answerPipeRequest(HANDLE pipe, const std::function<nlohmann::json(const nlohmann::json&)>& handle) {
  std::string text;
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    const BOOL done = ReadFile(pipe, buffer, sizeof buffer, &got, nullptr);
    text.append(buffer, got);
    if (done || GetLastError() != ERROR_MORE_DATA) break;
  }
  nlohmann::json answer;
  try {
    answer = handle(nlohmann::json::parse(text));
  } catch (const std::exception& e) {
    answer = {{"ok", false}, {"error", e.what()}};
  }
  const std::string out = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  DWORD written = 0;
  WriteFile(pipe, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  FlushFileBuffers(pipe);
  DisconnectNamedPipe(pipe);
}

}  // namespace qorvane::win32
