// What the tests of the Windows programs share: the programs started as a
// player starts them, with a folder of their own, and read back through Win32
// and the pipes of their test seams. Header-only: each test program is one file.
#pragma once

#include <shellapi.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "wide_text.h"

namespace qorvane::win32::program_runs {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The build passes the programs' paths as the build machine sees them; under
// Wine the root of that file system is the drive Z:.
inline std::wstring windowsPath(const std::string& unixPath) {
  std::wstring path = L"Z:" + widen(unixPath);
  for (auto& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// The program under test: the one this build made, or, where
// QORVANE_PROGRAMS_UNDER_TEST names a folder, the program of that name there (to
// run these tests against another build of the program).
inline std::wstring programUnderTest(const std::string& built) {
  wchar_t folder[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"QORVANE_PROGRAMS_UNDER_TEST", folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return windowsPath(built);
  const std::wstring path = windowsPath(built);
  return std::wstring(folder, n) + L"\\" + path.substr(path.find_last_of(L'\\') + 1);
}

template <typename Predicate>
inline bool waitFor(Predicate ready, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

inline std::wstring classOf(HWND window) {
  wchar_t name[128];
  const int n = GetClassNameW(window, name, 128);
  return std::wstring(name, n > 0 ? n : 0);
}

inline std::wstring textOf(HWND window) {
  wchar_t text[2048];
  const int n = GetWindowTextW(window, text, 2048);
  return std::wstring(text, n > 0 ? n : 0);
}

// What is wrong with an overlay window made for a hosting (with or without a
// redirection bitmap): its six extended styles, layered with a constant alpha of
// 255 and no colour key. nullopt when it is as it should be.
inline std::optional<std::string> overlayWindowFault(HWND window, bool noRedirectionBitmap) {
  std::string faults;
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  constexpr DWORD kAlways = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
  char text[96];
  if ((style & kAlways) != kAlways) {
    std::snprintf(text, sizeof text, "extended style 0x%lx lacks 0x%lx; ", static_cast<unsigned long>(style),
                  static_cast<unsigned long>(kAlways & ~style));
    faults += text;
  }
  if (((style & WS_EX_NOREDIRECTIONBITMAP) != 0) != noRedirectionBitmap) {
    faults += noRedirectionBitmap ? "a redirection bitmap; " : "no redirection bitmap; ";
  }
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  if (!GetLayeredWindowAttributes(window, &key, &alpha, &flags)) {
    faults += "no layered attributes; ";
  } else if (flags != LWA_ALPHA || alpha != 255) {
    // A colour key never reaches the web view's content.
    std::snprintf(text, sizeof text, "layered with flags %lu and alpha %u, not LWA_ALPHA at 255; ",
                  static_cast<unsigned long>(flags), static_cast<unsigned>(alpha));
    faults += text;
  }
  if (faults.empty()) return std::nullopt;
  return faults;
}

// The top-level window of `process` with class `className`, if there is one.
inline HWND findWindow(DWORD process, const std::wstring& className) {
  struct Search {
    DWORD process;
    std::wstring className;
    HWND found = nullptr;
  } search{process, className};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != s->process || classOf(window) != s->className) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A folder of its own for each test (the program's LOCALAPPDATA), removed after.
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static int count = 0;
    path_ = std::wstring(base) + L"qorvane-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++count);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TempFolder() {
    std::wstring from = path_;
    from.push_back(L'\0');  // a list of one name
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

inline std::optional<std::string> readFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

// What a run of a program gets besides its folder and seam.
struct RunExtras {
  std::vector<std::wstring> environment;  // "NAME=value" lines, in place of the test's own of that name
};

// One run of a program; killed at the end of the test if still running.
class Program {
 public:
  Program(const std::wstring& exe, const std::wstring& localAppData, const std::wstring& pipe,
          const std::wstring& args = L"", const RunExtras& extras = {}) {
    // The test's own environment with the program's folder and seam set.
    std::vector<std::wstring> lines = extras.environment;
    lines.push_back(L"LOCALAPPDATA=" + localAppData);
    if (!pipe.empty()) lines.push_back(L"QORVANE_TEST_PIPE=" + pipe);
    const auto overridden = [&](const std::wstring& line) {
      for (const auto& own : lines) {
        const auto name = own.substr(0, own.find(L'=') + 1);
        if (line.rfind(name, 0) == 0) return true;
      }
      return line.rfind(L"QORVANE_TEST_PIPE=", 0) == 0;
    };
    std::wstring block;
    wchar_t* env = GetEnvironmentStringsW();
    for (const wchar_t* entry = env; *entry; entry += wcslen(entry) + 1) {
      const std::wstring line(entry);
      if (overridden(line)) continue;
      block += line;
      block.push_back(L'\0');
    }
    FreeEnvironmentStringsW(env);
    for (const auto& line : lines) {
      block += line;
      block.push_back(L'\0');
    }
    block.push_back(L'\0');
    std::wstring command = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                              block.data(), nullptr, &startup, &info_);
  }
  ~Program() {
    if (!started_) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(info_.hProcess, 1);
      WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return info_.dwProcessId; }
  // The exit status, or nothing while it still runs after `limit`.
  std::optional<DWORD> waitExit(std::chrono::milliseconds limit) {
    if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD status = 0;
    GetExitCodeProcess(info_.hProcess, &status);
    return status;
  }
  bool running() { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
  // A hard kill: nothing of the program runs after it.
  void kill() {
    TerminateProcess(info_.hProcess, 9);
    WaitForSingleObject(info_.hProcess, 5000);
  }
  HWND waitWindow(const std::wstring& className) {
    HWND found = nullptr;
    waitFor([&] { return (found = findWindow(id(), className)) != nullptr; });
    return found;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION info_{};
};

// One request to a test pipe (the testable program's seam, the stand-in
// runtime's driver); retried while the pipe is not up.
inline json pipeRequest(const std::wstring& pipe, const json& request) {
  const std::wstring name = L"\\\\.\\pipe\\" + pipe;
  const std::string text = request.dump();
  std::string answer(1 << 20, '\0');
  DWORD got = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    if (CallNamedPipeW(name.c_str(), const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), answer.data(),
                       static_cast<DWORD>(answer.size()), &got, 2000)) {
      answer.resize(got);
      return json::parse(answer);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {{"ok", false}, {"error", "the pipe did not answer"}};
}

}  // namespace qorvane::win32::program_runs
