// A Windows test program that drives the backend's Win32 units one request at a
// time, for the tests under Wine (e2e/windows). It reads requests from standard
// input, one a line, its fields separated by tabs:
//
//   <id> <TAB> <request> [<TAB> <argument> …]
//
// and answers each with "<id> <TAB> ok|error <TAB> <JSON>". What happens
// meanwhile (a tray click, a menu choice, the overlay key, a display change, a
// click on the stand-in game window) is written as "event <TAB> <name> [<TAB> …]".
// A few requests reach a running program instead: its windows by class, its
// tray icon's events, and the testable program's seam.
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hidden_window.h"
#include "layered_overlay.h"
#include "monitors.h"
#include "notify.h"
#include "overlay_key.h"
#include "run_value.h"
#include "tray.h"
#include "wide_text.h"

using nlohmann::json;
namespace win32 = qorvane::win32;
using qorvane::Monitor;
using qorvane::OverlayHosting;

namespace {

constexpr UINT kRequestMessage = WM_APP + 7;
// MN_GETHMENU: asks a menu's window for its menu.
constexpr UINT kMenuGetHandle = 0x01E1;

std::mutex outputMutex;
// What the DPI set-up at the start came to.
win32::DpiAwareness enabledAwareness = win32::DpiAwareness::Unaware;

std::string awarenessName(win32::DpiAwareness awareness) {
  switch (awareness) {
    case win32::DpiAwareness::PerMonitorV2: return "per-monitor-v2";
    case win32::DpiAwareness::PerMonitor: return "per-monitor";
    case win32::DpiAwareness::System: return "system";
    case win32::DpiAwareness::Unaware: return "unaware";
  }
  return "?";
}

void writeLine(const std::string& line) {
  const std::lock_guard lock(outputMutex);
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void event(const std::vector<std::string>& fields) {
  std::string line = "event";
  for (const auto& field : fields) line += "\t" + field;
  writeLine(line);
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

json rectJson(const RECT& r) {
  return {{"x", r.left}, {"y", r.top}, {"width", r.right - r.left}, {"height", r.bottom - r.top}};
}

std::string_view statusName(qorvane::HotkeyStatus status) { return qorvane::hotkeyStatusName(status); }

// The open popup menu, read through Win32 from another thread than the one
// whose modal loop runs it.
json openMenu() {
  const HWND window = FindWindowW(L"#32768", nullptr);
  if (!window || !IsWindowVisible(window)) throw std::runtime_error("no menu is open");
  const auto menu = reinterpret_cast<HMENU>(SendMessageW(window, kMenuGetHandle, 0, 0));
  if (!menu) throw std::runtime_error("the menu window has no menu");
  json items = json::array();
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, ARRAYSIZE(text), MF_BYPOSITION);
    RECT rect{};
    GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &rect);
    items.push_back({{"label", win32::narrow(text)}, {"rect", rectJson(rect)}});
  }
  return items;
}

// A popup menu's window: where it is, and the X window Wine draws it in (its
// "__wine_x11_whole_window" property, readable from any process), so a test can
// wait for it on the screen before it clicks an entry.
json menuWindowJson(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  json answer = rectJson(rect);
  answer["xid"] = reinterpret_cast<std::uintptr_t>(GetPropW(window, L"__wine_x11_whole_window"));
  return answer;
}

class Probe {
 public:
  bool start() {
    window_ = win32::HiddenWindow::create(L"QorvaneUnitsProbe",
                                          [this](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
                                            if (message != kRequestMessage) return std::nullopt;
                                            std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lParam));
                                            handle(*line);
                                            return 0;
                                          });
    return window_ != nullptr;
  }
  HWND window() const { return window_->handle(); }
  void stopProgram() { endProgram(); }

  // Requests that must not wait for the main thread (it may sit in a menu's loop).
  static bool answerOffMain(const std::vector<std::string>& fields) {
    if (fields.size() < 2 || (fields[1] != "tray-menu" && fields[1] != "tray-menu-window")) return false;
    try {
      if (fields[1] == "tray-menu") {
        writeLine(fields[0] + "\tok\t" + openMenu().dump());
      } else {
        const HWND window = FindWindowW(L"#32768", nullptr);
        if (!window || !IsWindowVisible(window)) throw std::runtime_error("no menu is open");
        writeLine(fields[0] + "\tok\t" + menuWindowJson(window).dump());
      }
    } catch (const std::exception& e) {
      writeLine(fields[0] + "\terror\t" + json(e.what()).dump());
    }
    return true;
  }

 private:
  void handle(const std::string& line) {
    const auto fields = splitTabs(line);
    const std::string& id = fields[0];
    try {
      if (fields.size() < 2) throw std::runtime_error("no request");
      const std::vector<std::string> args(fields.begin() + 2, fields.end());
      writeLine(id + "\tok\t" + run(fields[1], args).dump());
    } catch (const std::exception& e) {
      writeLine(id + "\terror\t" + json(e.what()).dump());
    }
  }

  static const std::string& arg(const std::vector<std::string>& args, std::size_t i) {
    if (i >= args.size()) throw std::runtime_error("missing argument");
    return args[i];
  }

  win32::OverlayWindow& overlay() {
    if (!overlay_) throw std::runtime_error("no overlay window");
    return *overlay_;
  }

  json run(const std::string& request, const std::vector<std::string>& args) {
    if (request == "dpi") {
      return {{"enabled", awarenessName(enabledAwareness)}, {"now", awarenessName(win32::currentDpiAwareness())}};
    }
    if (request == "monitors") return monitorsJson();
    if (request == "watch-monitors") {
      watcher_ = win32::DisplayChangeWatcher::create([] {
        const auto entries = win32::enumerateMonitors();
        event({"monitors-changed", entries ? std::to_string(entries->size()) : "failed"});
      });
      if (!watcher_) throw std::runtime_error("the display watcher could not be made");
      return true;
    }
    if (request == "display-change") {
      // What Windows sends every top-level window when the monitors change (Wine 8
      // updates its monitor list on a RandR change but sends nothing).
      const auto entries = win32::enumerateMonitors();
      if (!entries || entries->empty()) throw std::runtime_error("no monitors");
      const Monitor& first = entries->front().monitor;
      DWORD_PTR result = 0;
      SendMessageTimeoutW(HWND_BROADCAST, WM_DISPLAYCHANGE, 32, MAKELPARAM(first.width, first.height), SMTO_ABORTIFHUNG,
                          2000, &result);
      return true;
    }
    if (request == "tray") {
      std::string error;
      tray_ = win32::Tray::create(nullptr,
                                  {[](qorvane::TrayEvent e) {
                                     event({"tray", e == qorvane::TrayEvent::LeftRelease ? "left-release" : "other"});
                                   },
                                   [](qorvane::TrayMenuId id) {
                                     event({"menu", id == qorvane::TrayMenuId::Open ? "open" : "quit"});
                                   },
                                   [] { event({"balloon-click"}); }},
                                  error);
      if (!tray_) throw std::runtime_error(error);
      balloon_ = std::make_unique<win32::ReminderBalloon>(*tray_);
      return true;
    }
    if (request == "taskbar-restart") {
      // What a restarted Explorer leaves: the icon gone and "TaskbarCreated" broadcast.
      if (!tray_) throw std::runtime_error("no tray");
      NOTIFYICONDATAW data{};
      data.cbSize = sizeof data;
      data.hWnd = tray_->window();
      data.uID = win32::Tray::kIconId;
      const bool removed = Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
      if (arg(args, 0) == "broadcast") {
        SendNotifyMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
      }
      return removed;
    }
    if (request == "tray-icon") {
      // Whether the notification area holds the tray's icon now: a change of
      // nothing succeeds only for an icon it has. Answered on the tray window's
      // own thread, after every message that reached the window before it.
      if (!tray_) throw std::runtime_error("no tray");
      NOTIFYICONDATAW data{};
      data.cbSize = sizeof data;
      data.hWnd = tray_->window();
      data.uID = win32::Tray::kIconId;
      return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
    }
    if (request == "icon-event") {
      // An event of the icon as the taskbar sends it, for those Wine never sends:
      // to the probe's own tray, or with "program" to the running program's.
      const bool toProgram = args.size() > 1 && args[1] == "program";
      const HWND target = toProgram ? otherWindow(nullptr, L"QorvaneTray") : tray_ ? tray_->window() : nullptr;
      if (!target) throw std::runtime_error("no tray");
      const std::string& name = arg(args, 0);
      WORD code = 0;
      if (name == "balloon-click") code = NIN_BALLOONUSERCLICK;
      else if (name == "balloon-timeout") code = NIN_BALLOONTIMEOUT;
      else if (name == "select") code = NIN_SELECT;
      else if (name == "key-select") code = NIN_KEYSELECT;
      else if (name == "mouse-move") code = WM_MOUSEMOVE;
      else if (name == "left-double") code = WM_LBUTTONDBLCLK;
      else throw std::runtime_error("unknown icon event " + name);
      SendMessageW(target, win32::Tray::kCallbackMessage, MAKEWPARAM(16, 16), MAKELPARAM(code, win32::Tray::kIconId));
      return true;
    }
    if (request == "window") {
      // A top-level window of another process, by class.
      const HWND found = otherWindow(nullptr, win32::widen(arg(args, 0)));
      if (!found) return {{"found", false}};
      RECT rect{};
      GetWindowRect(found, &rect);
      return {{"found", true},
              {"visible", IsWindowVisible(found) != FALSE},
              {"exStyle", static_cast<std::uint64_t>(GetWindowLongPtrW(found, GWL_EXSTYLE))},
              {"rect", rectJson(rect)}};
    }
    if (request == "menu-window") {
      // The open popup menu of another process: only its window can be read
      // (its menu's items belong to that process).
      const HWND menu = otherWindow(nullptr, L"#32768");
      if (!menu || !IsWindowVisible(menu)) throw std::runtime_error("no menu is open");
      return menuWindowJson(menu);
    }
    if (request == "close") {
      const HWND found = otherWindow(nullptr, win32::widen(arg(args, 0)));
      if (!found) throw std::runtime_error("no such window");
      return PostMessageW(found, WM_CLOSE, 0, 0) != FALSE;
    }
    if (request == "start-program") {
      // A program of the project with its own LOCALAPPDATA and seam pipe (""
      // for none), the rest of the arguments on its command line.
      if (program_.hProcess) throw std::runtime_error("a program is running");
      const std::wstring exe = win32::widen(arg(args, 0));
      std::wstring block;
      wchar_t* env = GetEnvironmentStringsW();
      for (const wchar_t* entry = env; *entry; entry += wcslen(entry) + 1) {
        const std::wstring line(entry);
        if (line.rfind(L"LOCALAPPDATA=", 0) == 0 || line.rfind(L"QORVANE_TEST_PIPE=", 0) == 0) continue;
        block += line + L'\0';
      }
      FreeEnvironmentStringsW(env);
      block += L"LOCALAPPDATA=" + win32::widen(arg(args, 1)) + L'\0';
      if (!arg(args, 2).empty()) block += L"QORVANE_TEST_PIPE=" + win32::widen(args[2]) + L'\0';
      block += L'\0';
      std::wstring command = L"\"" + exe + L"\"";
      for (std::size_t i = 3; i < args.size(); ++i) command += L" " + win32::widen(args[i]);
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                          block.data(), nullptr, &startup, &program_)) {
        program_ = {};
        throw std::runtime_error("the program could not be started (" + std::to_string(GetLastError()) + ")");
      }
      return program_.dwProcessId;
    }
    if (request == "program-exit") {
      // The started program's exit status, or null while it still runs after the
      // given milliseconds.
      if (!program_.hProcess) throw std::runtime_error("no program was started");
      if (WaitForSingleObject(program_.hProcess, static_cast<DWORD>(std::stoul(arg(args, 0)))) != WAIT_OBJECT_0) {
        return nullptr;
      }
      DWORD status = 0;
      GetExitCodeProcess(program_.hProcess, &status);
      endProgram();
      return status;
    }
    if (request == "stop-program") {
      endProgram();
      return true;
    }
    if (request == "seam") {
      // One request to a testable program's seam (its pipe's name, the request's JSON).
      const std::wstring pipe = L"\\\\.\\pipe\\" + win32::widen(arg(args, 0));
      const std::string text = arg(args, 1);
      std::string answer(1 << 20, '\0');
      DWORD got = 0;
      if (!CallNamedPipeW(pipe.c_str(), const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), answer.data(),
                          static_cast<DWORD>(answer.size()), &got, 2000)) {
        throw std::runtime_error("the seam did not answer (" + std::to_string(GetLastError()) + ")");
      }
      answer.resize(got);
      return json::parse(answer);
    }
    if (request == "balloon") {
      if (!balloon_) throw std::runtime_error("no tray");
      return balloon_->show(arg(args, 0), arg(args, 1), arg(args, 2));
    }
    if (request == "overlay") {  // [hosting: "visual" | "windowed" (the default)]
      std::string error;
      const OverlayHosting hosting = arg(args, 0) == "visual" ? OverlayHosting::Visual : OverlayHosting::Windowed;
      overlay_.reset();
      overlay_ = win32::OverlayWindow::create(
          hosting,
          [](std::uint32_t w, std::uint32_t h) {
            event({"overlay-size", std::to_string(w), std::to_string(h)});
          },
          error);
      if (!overlay_) throw std::runtime_error(error);
      return true;
    }
    if (request == "overlay-place") {
      const auto entries = win32::enumerateMonitors();
      if (!entries) throw std::runtime_error("no monitors");
      const auto place = qorvane::placementFor(win32::monitorsOf(*entries), std::stoull(arg(args, 0)));
      if (!place) throw std::runtime_error("no monitors");
      overlay().move(place->x, place->y);
      overlay().resize(place->width, place->height);
      return {{"x", place->x}, {"y", place->y}, {"width", place->width}, {"height", place->height}};
    }
    if (request == "overlay-click-through") {
      overlay().makeClickThrough();
      return true;
    }
    if (request == "overlay-show") {
      overlay().show();
      return true;
    }
    if (request == "overlay-hide") {
      overlay().hide();
      return true;
    }
    if (request == "overlay-close") {
      overlay_.reset();
      return true;
    }
    if (request == "overlay-info") {
      const HWND hwnd = overlay().handle();
      RECT rect{};
      GetWindowRect(hwnd, &rect);
      COLORREF key = 0;
      BYTE alpha = 0;
      DWORD flags = 0;
      const bool layered = GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags) != FALSE;
      return {{"exStyle", static_cast<std::uint64_t>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE))},
              {"layered", layered ? json{{"alpha", alpha},
                                         {"colourKey", (flags & LWA_COLORKEY) != 0},
                                         {"constantAlpha", (flags & LWA_ALPHA) != 0}}
                                  : json(nullptr)},
              {"style", static_cast<std::uint64_t>(static_cast<std::uint32_t>(GetWindowLongPtrW(hwnd, GWL_STYLE)))},
              {"visible", overlay().visible()},
              {"foreground", GetForegroundWindow() == hwnd},
              {"rect", rectJson(rect)},
              {"xid", reinterpret_cast<std::uintptr_t>(GetPropW(hwnd, L"__wine_x11_whole_window"))}};
    }
    if (request == "game") return makeGameWindow(args);
    if (request == "foreground") {
      const HWND front = GetForegroundWindow();
      return {{"game", front != nullptr && front == game_}, {"overlay", overlay_ && front == overlay_->handle()}};
    }
    if (request == "hotkey") {
      if (!key_) {
        key_ = win32::OverlayKey::create([] { event({"hotkey"}); });
        if (!key_) throw std::runtime_error("the overlay key's window could not be made");
      }
      const std::string& text = arg(args, 0);
      std::optional<qorvane::Hotkey> wanted;
      if (!text.empty()) {
        wanted = qorvane::parseHotkey(text);
        if (!wanted) throw std::runtime_error("not a combination: " + text);
      }
      return std::string(statusName(key_->grab(wanted)));
    }
    if (request == "autostart") {
      const std::string& what = arg(args, 0);
      if (what == "query") return win32::autostartEnabled();
      if (what == "on" || what == "off") {
        const std::wstring path = args.size() > 1 ? win32::widen(args[1]) : std::wstring();
        return {{"done", win32::setAutostart(what == "on", path)}, {"enabled", win32::autostartEnabled()}};
      }
      throw std::runtime_error("autostart on|off|query");
    }
    if (request == "quit") {
      PostQuitMessage(0);
      return true;
    }
    throw std::runtime_error("unknown request " + request);
  }

  // The first window of class `className` under `parent` (nullptr: the
  // desktop's top-level windows) that belongs to another process.
  static HWND otherWindow(HWND parent, const std::wstring& className) {
    for (HWND window = FindWindowExW(parent, nullptr, className.c_str(), nullptr); window;
         window = FindWindowExW(parent, window, className.c_str(), nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner != GetCurrentProcessId()) return window;
    }
    return nullptr;
  }

  static json monitorsJson() {
    const auto entries = win32::enumerateMonitors();
    if (!entries) throw std::runtime_error("the monitors could not be listed");
    json list = json::array();
    for (const auto& e : *entries) {
      list.push_back({{"x", e.monitor.x},
                      {"y", e.monitor.y},
                      {"width", e.monitor.width},
                      {"height", e.monitor.height},
                      {"name", e.monitor.name.value_or("")},
                      {"scale", e.scale},
                      {"primary", e.primary}});
    }
    return list;
  }

  // An ordinary window standing in for the game: it holds the focus and reports
  // the clicks it gets.
  json makeGameWindow(const std::vector<std::string>& args) {
    const int x = std::stoi(arg(args, 0)), y = std::stoi(arg(args, 1));
    const int w = std::stoi(arg(args, 2)), h = std::stoi(arg(args, 3));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message == WM_LBUTTONDOWN) {
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(hwnd, &p);
        event({"game-click", std::to_string(p.x), std::to_string(p.y)});
        return 0;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"QorvaneTestGame";
    RegisterClassExW(&wc);
    game_ = CreateWindowExW(0, wc.lpszClassName, L"Qorvane test game", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr,
                            nullptr, wc.hInstance, nullptr);
    if (!game_) throw std::runtime_error("the game window could not be made");
    SetForegroundWindow(game_);
    SetFocus(game_);
    return {{"xid", reinterpret_cast<std::uintptr_t>(GetPropW(game_, L"__wine_x11_whole_window"))}};
  }

  // A started program still running is ended: nothing outlives a test.
  void endProgram() {
    if (!program_.hProcess) return;
    if (WaitForSingleObject(program_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(program_.hProcess, 1);
      WaitForSingleObject(program_.hProcess, 5000);
    }
    CloseHandle(program_.hThread);
    CloseHandle(program_.hProcess);
    program_ = {};
  }

  PROCESS_INFORMATION program_{};
  std::unique_ptr<win32::HiddenWindow> window_;
  std::unique_ptr<win32::Tray> tray_;
  std::unique_ptr<win32::ReminderBalloon> balloon_;
  std::unique_ptr<win32::OverlayWindow> overlay_;
  std::unique_ptr<win32::OverlayKey> key_;
  std::unique_ptr<win32::DisplayChangeWatcher> watcher_;
  HWND game_ = nullptr;
};

}  // namespace

int main() {
  // Before the first window, as the program does.
  enabledAwareness = win32::enablePerMonitorDpiAwareness();
  Probe probe;
  if (!probe.start()) {
    writeLine("event\tfailed");
    return 1;
  }
  const HWND target = probe.window();
  std::thread reader([target] {
    std::string buffer;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), chunk, sizeof chunk, &got, nullptr) && got > 0) {
      buffer.append(chunk, got);
      std::size_t nl;
      while ((nl = buffer.find('\n')) != std::string::npos) {
        std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || Probe::answerOffMain(splitTabs(line))) continue;
        PostMessageW(target, kRequestMessage, 0, reinterpret_cast<LPARAM>(new std::string(std::move(line))));
      }
    }
    // Input closed: the test is over.
    PostMessageW(target, kRequestMessage, 0, reinterpret_cast<LPARAM>(new std::string("0\tquit")));
  });
  reader.detach();
  writeLine("event\tready");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The reader may still wait on input: end without joining it (the program the
  // probe started ends first).
  probe.stopProgram();
  ExitProcess(0);
}
