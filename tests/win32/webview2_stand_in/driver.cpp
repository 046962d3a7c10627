// The stand-in runtime's driver: when QORVANE_STAND_IN_PIPE names N, it answers
// on \\.\pipe\N one JSON request per connection with one JSON answer (message
// mode), each connection on a thread of its own. Every op runs on the thread of
// the view's environment, posted to the runtime's window there; an op that gets
// no answer within ~20 s is answered {"ok":false,"error":"timeout"}. Every
// answer carries "ok".
//
//   {"op":"state"}   environments, views (settings, controller, filters, scripts,
//                    handlers, the current document and every document), violations
//   {"op":"report"}  the report: violations, unimplemented, leaks, openControllers, views
//   {"op":"request","view":id,"uri":…,"context":"fetch"|"document"|"script"|…}
//                    a request of the current document; {"network":true} or
//                    {"network":false,"status","reason","headers","body"[,"encoding":"base64"]}
//   {"op":"message","view":id,"text":…,"source":optional}
//                    WebMessageReceived ("json": any value instead of "text" posts a
//                    non-string); {"delivered":bool}, false when web messages are off
//   {"op":"navigate","view":id,"uri":…}        a navigation by the page; {"cancelled":bool}
//   {"op":"wait","view":id,"until":"completed"|"idle","timeoutMs":…}
//   {"op":"new-window","view":id,"uri":…}      {"deferred","handled","opened"}
//   {"op":"download","view":id,"uri":…,"suggested":…,"content":…}   {"deferred"}
//   {"op":"dialog","view":id,"kind":"alert"|"confirm"|"prompt"|"beforeunload",
//    "message":…,"default":optional}
//                    {"shown":"browser","title":host} or {"shown":"event","deferred"}
//   {"op":"fail","view":id,"kind":"render-process-exited"|"render-process-unresponsive"|
//    "browser-process-exited"}
//   {"op":"cursor","view":id,"cursor":"arrow"|"hand"|"ibeam"|"wait"|"cross"|"size-all"}
//                    the page's cursor of a visually hosted view; {"changed":bool}
//                    (CursorChanged is raised when it did)
//
// Details of the ops above: "new-window" answers {"deferred":true} alone
// when the handler took a deferral (its outcome lands in the document's
// "newWindows" once completed); "message" also takes "json" and answers
// "delivered"; "dialog" takes an optional "default" (a prompt's default text).
// The state also carries, per view, "closedBy", "settingsPut" (every put in
// order), "zoom", "unknownTokens"; per document "error", "newWindows", and for
// each asset "head" (its first bytes) or "network"; each environment's
// "unknownTokens". "filters" are {"uri","context"} objects. Each view says how it
// is hosted ("hosting": "windowed" or "visual"), "rootVisualTarget" ({"visual":
// the stand-in dcomp.dll's id, 0 for a visual not its own} or null), "shown" and
// "shownThrough" (a windowed view: {"window"}; a visual one: {"visual","target",
// "exStyleAtCommit"} when its root visual target is the committed root of a
// target of its window and its connection was committed, else null),
// "mouseInputs", "pointerInputs" and "cursor". State and report carry
// "composition": the stand-in dcomp.dll's own state (devices, targets, visuals,
// "windows", "referenced", violations, unimplemented), null when the process's
// dcomp.dll is not the stand-in. Methods the runtime
// does not model are listed in "unimplemented", not "violations".
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "pipe_exchange.h"
#include "stand_in.h"

namespace qorvane::stand_in {

namespace {

constexpr UINT kDriverMessage = WM_APP + 3;

std::wstring pipeName() {
  wchar_t name[256];
  const DWORD n = GetEnvironmentVariableW(L"QORVANE_STAND_IN_PIPE", name, 256);
  return n > 0 && n < 256 ? L"\\\\.\\pipe\\" + std::wstring(name, n) : std::wstring();
}

// The window an op runs on: the view's environment's, or the newest one.
HWND windowFor(const json& request) {
  std::lock_guard lock(registryMutex());
  if (request.contains("view")) {
    const int id = request["view"].is_number_integer() ? request["view"].get<int>() : 0;
    for (auto* v : views()) {
      if (v->id == id) return v->env->window;
    }
  }
  return environments().empty() ? nullptr : environments().back()->window;
}

json handle(const json& request) {
  const std::string op = request.value("op", "");
  HWND window = windowFor(request);
  if (!window) {
    if (op == "state") return stateJson();
    if (op == "report") return reportJson();
    return {{"ok", false}, {"error", "no such view"}};
  }
  if (op == "wait") {
    const int id = request.value("view", 0);
    const bool idle = request.value("until", "completed") == "idle";
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(request.value("timeoutMs", 20000));
    for (;;) {
      const json check = runOnWindow(window, [id, idle](std::function<void(json)> reply) {
        reply({{"ok", true}, {"done", idle ? viewIdle(id) : viewCompleted(id)}});
      });
      if (!check.value("ok", false)) return check;
      if (check.value("done", false)) return {{"ok", true}};
      if (std::chrono::steady_clock::now() >= deadline) return {{"ok", false}, {"error", "timeout"}};
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return runOnWindow(window, [request](std::function<void(json)> reply) { driverAction(request, std::move(reply)); });
}

HANDLE newInstance(const std::wstring& name) {
  return CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                          PIPE_UNLIMITED_INSTANCES, 1 << 20, 1 << 16, 0, nullptr);
}

// One connection: its request, then its answer.
DWORD WINAPI answer(LPVOID parameter) {
  HANDLE pipe = parameter;
  qorvane::win32::answerPipeRequest(pipe, handle);
  CloseHandle(pipe);
  return 0;
}

// Each connection is answered on a thread of its own, so an op waiting for a
// handler (a download whose handler shows a dialog, say) never holds up another
// ("state" while that dialog is open). The next instance listens before a
// connection is handed over, so the name never goes away between two requests.
DWORD WINAPI serve(LPVOID) {
  const std::wstring name = pipeName();
  HANDLE listening = newInstance(name);
  while (listening != INVALID_HANDLE_VALUE) {
    if (!ConnectNamedPipe(listening, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
      CloseHandle(listening);
      listening = newInstance(name);
      continue;
    }
    HANDLE connected = listening;
    listening = newInstance(name);
    HANDLE worker = CreateThread(nullptr, 0, answer, connected, 0, nullptr);
    if (worker) {
      CloseHandle(worker);
    } else {
      answer(connected);
    }
  }
  return 1;
}

}  // namespace

json runOnWindow(HWND window, std::function<void(std::function<void(json)>)> action, DWORD timeoutMs) {
  struct Slot {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<json> answer;
  };
  auto slot = std::make_shared<Slot>();
  auto* job = new std::function<void()>([slot, action = std::move(action)] {
    try {
      action([slot](json answer) {
        std::lock_guard lock(slot->mutex);
        if (!slot->answer) slot->answer = std::move(answer);
        slot->ready.notify_all();
      });
    } catch (const std::exception& e) {
      std::lock_guard lock(slot->mutex);
      if (!slot->answer) slot->answer = json{{"ok", false}, {"error", e.what()}};
      slot->ready.notify_all();
    }
  });
  if (!PostMessageW(window, kDriverMessage, 0, reinterpret_cast<LPARAM>(job))) {
    delete job;
    return {{"ok", false}, {"error", "the runtime's window is gone"}};
  }
  std::unique_lock lock(slot->mutex);
  if (!slot->ready.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return slot->answer.has_value(); })) {
    return {{"ok", false}, {"error", "timeout"}};
  }
  return *slot->answer;
}

void startDriver() {
  if (pipeName().empty()) return;
  HANDLE thread = CreateThread(nullptr, 0, serve, nullptr, 0, nullptr);
  if (thread) CloseHandle(thread);
}

}  // namespace qorvane::stand_in
