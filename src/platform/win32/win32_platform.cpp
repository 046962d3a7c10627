#include "win32_platform.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app_info.h"
#include "page_requests.h"
#include "posted_bridge.h"
#include "resources.h"
#include "run_value.h"
#include "shell.h"
#include "web_rules.h"
#include "wide_text.h"

namespace qorvane::win32 {

namespace {

constexpr UINT kRunQueued = WM_APP + 1;
constexpr UINT_PTR kQuitTimer = 1;
constexpr UINT_PTR kReloadMainTimer = 2;
constexpr UINT_PTR kReloadOverlayTimer = 3;
constexpr wchar_t kMainClass[] = L"QorvaneMainWindow";

// Finds the object behind a window. The pointer given last to CreateWindowExW arrives with
// WM_NCCREATE and is stored in the window's user data for later messages. Messages sent before
// that, such as the first WM_GETMINMAXINFO of a top-level window, give null, which is why the
// window procedures test for it. T has to be the type of the pointer that was passed.
template <typename T>
T* selfOf(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return self;
  }
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The outer size of a window whose client area is `width` x `height` logical
// pixels at `dpi`.
SIZE outerSize(int width, int height, UINT dpi, DWORD style, DWORD exStyle) {
  // 96 dpi is a scale of 1: a width of 1180 at 144 dpi becomes 1770 pixels. The adjustment then
  // moves left and top below zero to make room for the frame, so the size is taken as a
  // difference.
  RECT rect{0, 0, MulDiv(width, static_cast<int>(dpi), 96), MulDiv(height, static_cast<int>(dpi), 96)};
  AdjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Created once and kept for the life of the process, since the window class goes on using it.
HBRUSH backgroundBrush() {
  static HBRUSH brush = CreateSolidBrush(RGB(kBackgroundRgb[0], kBackgroundRgb[1], kBackgroundRgb[2]));
  return brush;
}

}  // namespace

Win32Platform::Win32Platform(HINSTANCE instance, std::unique_ptr<WebEngine> engine, BuildKind build)
    : instance_(instance), engine_(std::move(engine)), build_(build) {}

Win32Platform::~Win32Platform() = default;

// ---- the message-only window: posted jobs, timers, later launches ------------------

bool Win32Platform::createMessageWindow(const std::wstring& className,
                                        std::function<LRESULT(const COPYDATASTRUCT&)> onCopyData) {
  onCopyData_ = std::move(onCopyData);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = messageProc;
  type.hInstance = instance_;
  type.lpszClassName = className.c_str();
  if (!RegisterClassExW(&type) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  messageWindow_ = CreateWindowExW(0, className.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, this);
  if (!messageWindow_) return false;
  // A later launch reaches a copy that runs with higher rights (started as
  // administrator, as some games are) only if the copy lets WM_COPYDATA through
  // the user interface's privilege isolation. Only the data's tag and its text
  // are read from it (onCopyData), never a pointer or a handle.
  ChangeWindowMessageFilterEx(messageWindow_, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
  return true;
}

LRESULT CALLBACK Win32Platform::messageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = selfOf<Win32Platform>(window, message, lParam);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case kRunQueued: self->runQueued(); return 0;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      // The data behind the pointer is valid only during this message; a handler that needs it
      // later has to copy it.
      return data && self->onCopyData_ ? self->onCopyData_(*data) : 0;
    }
    case WM_TIMER:
      // Windows timers repeat until they are killed, so killing each one on its first tick makes
      // it a one-shot.
      KillTimer(window, wParam);
      if (wParam == kQuitTimer) PostQuitMessage(self->end_.status());
      if (wParam == kReloadMainTimer) self->reloadView(false);
      if (wParam == kReloadOverlayTimer) self->reloadView(true);
      return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Hands a job to the event loop's thread and may be called from other threads. False means the job
// was not taken and will not run: the queue has stopped, there is no message window, or the
// message could not be posted.
bool Win32Platform::postToMain(std::function<void()> fn) {
  std::lock_guard lock(queueMutex_);
  if (!accepting_ || !messageWindow_) return false;
  queue_.push_back(std::move(fn));
  // Only the job that finds the queue empty posts a message, since runQueued takes the whole queue
  // at once: three quick jobs cost one message. If posting fails, the job is removed again; left
  // in place, it would make the size 2 for the next caller and no message would follow.
  if (queue_.size() == 1 && !PostMessageW(messageWindow_, kRunQueued, 0, 0)) {
    queue_.pop_back();
    return false;
  }
  return true;
}

void Win32Platform::runQueued() {
  std::deque<std::function<void()>> jobs;
  {
    // The jobs are moved out under the lock and run without it, so a job may call postToMain
    // itself. Its new job then finds an empty queue and posts a fresh message for a later turn.
    std::lock_guard lock(queueMutex_);
    jobs.swap(queue_);
  }
  for (auto& job : jobs) job();
}

void Win32Platform::stopQueue() {
  std::deque<std::function<void()>> dropped;
  {
    // From here on postToMain refuses new jobs. The waiting ones are moved out so that their
    // destructors run without the mutex held, in case one of them reaches for the queue. Jobs that
    // runQueued has already taken are not affected.
    std::lock_guard lock(queueMutex_);
    accepting_ = false;
    dropped.swap(queue_);
  }
  // Destroyed here, never run: a thread waiting for one of them is woken.
  dropped.clear();
}

void Win32Platform::runTask(std::function<void()> fn) { pool_.post(std::move(fn)); }

// ---- the end ---------------------------------------------------------------------

void Win32Platform::quit(int status) {
  // Translates the steps of end_ into calls on this platform. The object lives on the stack of
  // quit, so it can be used only while end_.quit runs.
  struct Steps : EndSteps {
    Win32Platform& platform;
    explicit Steps(Win32Platform& p) : platform(p) {}
    // An open save dialog is cancelled (and its download with it).
    void cancelModalDialogs() override {
      if (platform.engine_) platform.engine_->cancelModalDialogs();
    }
    bool windowsExist() override { return platform.mainWindow_ || platform.overlay_; }
    void closeOverlay() override { platform.closeOverlay(); }
    void hideMainWindow() override { platform.hideMainWindow(); }
    void endEventLoopAfter(std::chrono::milliseconds delay) override {
      const HWND timerWindow = platform.messageWindow_;
      // Without a delay, a window or a timer, the loop is told to end at once, so a failed
      // SetTimer cannot keep the program running.
      if (delay.count() <= 0 || !timerWindow ||
          !SetTimer(timerWindow, kQuitTimer, static_cast<UINT>(delay.count()), nullptr)) {
        PostQuitMessage(platform.end_.status());
      }
    }
  } steps(*this);
  end_.quit(status, steps);
}

void Win32Platform::endAfterEventLoop() {
  if (endedAfterLoop_) return;  // the session's end did it already
  endedAfterLoop_ = true;
  struct Steps : AfterLoopSteps {
    Win32Platform& platform;
    explicit Steps(Win32Platform& p) : platform(p) {}
    void postBehindReceivedSaves(std::function<void()> marker) override {
      platform.saveIntake_->post(std::move(marker));
    }
    void destroyWindows() override { platform.destroyWindows(); }
  } steps(*this);
  finishAfterEventLoop(steps, saveIntake_ ? durable_ : nullptr);
}

void Win32Platform::destroyWindows() {
  // The views are closed while their parent windows still exist, and the windows go afterwards.
  // DestroyWindow already clears mainWindow_ through WM_NCDESTROY in mainProc. With the pointers
  // reset, a second call finds nothing left to do.
  if (overlayView_) overlayView_->close();
  if (mainView_) mainView_->close();
  overlayView_.reset();
  mainView_.reset();
  overlay_.reset();
  if (mainWindow_) DestroyWindow(mainWindow_);
  mainWindow_ = nullptr;
}

// ---- the durable copy -----------------------------------------------------------

void Win32Platform::attachDurable(DurableKeeper* keeper) {
  // The keeper is held as a plain pointer and is used again at later page loads, so it has to stay
  // alive while attached. The pools are made on the first call only; attaching another keeper
  // leaves them and their waiting work in place. Taking saves and writing files have separate
  // pools, so a slow write does not occupy the intake.
  durable_ = keeper;
  if (!saveIntake_) saveIntake_ = std::make_unique<WorkerPool>(1);
  if (!durableWriter_) durableWriter_ = std::make_unique<WorkerPool>(1);
}

// Requires an earlier attachDurable, which creates the pool.
void Win32Platform::runDurableWrite(std::function<void()> task) { durableWriter_->post(std::move(task)); }

// ---- the web engine and the bridge ---------------------------------------------------

EngineStart Win32Platform::startEngine(const std::wstring& userDataFolder, std::string& error) {
  return engine_->start(userDataFolder, error);
}

WebViewEvents Win32Platform::eventsFor(bool overlay) {
  WebViewEvents events;
  events.request = [this, overlay](std::uint64_t id, std::string body) { onPageRequest(overlay, id, std::move(body)); };
  events.processFailed = [this, overlay](ProcessFailure failure) { onViewFailed(overlay, failure); };
  events.navigation = [this, overlay](NavigationKind kind, const std::string& uri) {
    return onNavigation(overlay, kind, uri);
  };
  return events;
}

bool Win32Platform::onNavigation(bool overlay, NavigationKind kind, const std::string& uri) {
  const NavigationDecision decision =
      decideNavigation(kWindowsOrigin, uri, kind, overlay ? PageView::Overlay : PageView::Main);
  // A (re)load of the main page gets the newest durable copy, not the one of the
  // program's start.
  if (decision.refreshDurableScript && durable_ && mainView_) mainView_->setDurableScript(durable_->startScript());
  // The script is set before this returns, so a load that is allowed here starts with the new
  // copy.
  return decision.allow;
}

void Win32Platform::settleOn(bool overlay, std::uint64_t id, bool ok, const std::string& text) {
  WebView* view = overlay ? overlayView_.get() : mainView_.get();
  if (view) view->settle(id, ok, text);  // a view that has gone away gets no answer
}

void Win32Platform::onPageRequest(bool overlay, std::uint64_t id, std::string body) {
  // The Shell may answer on any thread; the answer goes out on the main thread.
  Reply reply{
      [this, overlay, id](std::string json) {
        postToMain([this, overlay, id, json = std::move(json)] { settleOn(overlay, id, true, json); });
      },
      [this, overlay, id](std::string error) {
        postToMain([this, overlay, id, error = std::move(error)] { settleOn(overlay, id, false, error); });
      },
  };
  PageRequestTargets targets;
  targets.shell = shell_;
  if (saveIntake_) targets.saveIntake = [this](std::function<void()> job) { saveIntake_->post(std::move(job)); };
  targets.main = [this](std::function<void()> job) { return postToMain(std::move(job)); };
  routePageRequest(targets, overlay ? PageView::Overlay : PageView::Main, std::move(body), std::move(reply));
}

// The web process of a page failed: the page is loaded again, as often as the
// core's restart limit allows (the document is safe in storage and in the
// durable copy). After a failure of the engine's browser process the view is
// closed for good, and a new one is made in its place.
void Win32Platform::onViewFailed(bool overlay, ProcessFailure) {
  CrashReloads& reloads = overlay ? overlayReloads_ : mainReloads_;
  const auto delay = reloads.processDied(false, ending(), RestartLimit::Clock::now());
  if (!delay) return;
  // Never from inside the engine's event: the view that reported it may be made
  // anew, and a new one is waited for with a message loop of its own.
  const unsigned ms = std::max(1u, reloadTimerMs(*delay));
  if (!SetTimer(messageWindow_, overlay ? kReloadOverlayTimer : kReloadMainTimer, ms, nullptr)) {
    postToMain([this, overlay] { reloadView(overlay); });
  }
}

void Win32Platform::reloadView(bool overlay) {
  if (!(overlay ? overlayReloads_ : mainReloads_).reloadDue(ending())) return;
  std::unique_ptr<WebView>& view = overlay ? overlayView_ : mainView_;
  if (view && view->closed()) {
    view.reset();
    std::string error;
    if (overlay) {
      if (overlay_ && !createOverlayView(error)) remakeOverlay();
    } else if (mainWindow_) {
      createMainView(error);
    }
    return;
  }
  if (view) view->navigate(std::string(kWindowsStartUrl));
}

ViewOptions Win32Platform::viewOptions(bool overlay) const {
  ViewOptions options;
  options.overlay = overlay;
  if (overlay && overlay_) options.hosting = overlay_->hosting();
  options.developerTools = developerToolsAllowed(build_);
  options.startScripts = viewStartScripts(overlay ? PageView::Overlay : PageView::Main, kPostedTransport).fixed;
  return options;
}

bool Win32Platform::createMainView(std::string& error) {
  mainView_ = engine_->createView(mainWindow_, viewOptions(false), eventsFor(false), error);
  if (!mainView_) return false;
  if (durable_) mainView_->setDurableScript(durable_->startScript());
  mainView_->navigate(std::string(kWindowsStartUrl));
  return true;
}

bool Win32Platform::createOverlayView(std::string& error) {
  overlayView_ = engine_->createView(overlay_->handle(), viewOptions(true), eventsFor(true), error);
  if (!overlayView_) return false;
  overlayView_->setVisible(overlay_->visible());
  overlayView_->navigate(std::string(kWindowsStartUrl));
  return true;
}

// The session ends (sign-out, shutdown, restart): Windows ends the process soon
// after WM_ENDSESSION is answered, so the end happens before the answer: the
// windows go, the page's storage gets its grace, the saves received reach the disk.
void Win32Platform::endSession() {
  if (!ending()) {
    if (shell_) {
      shell_->quit(0);
    } else {
      quit(0);
    }
  }
  const auto until = std::chrono::steady_clock::now() + kStorageGrace;
  MSG msg;
  bool quitSeen = false;
  int quitStatus = 0;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quitSeen = true;
        quitStatus = static_cast<int>(msg.wParam);
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  endAfterEventLoop();
  if (quitSeen) PostQuitMessage(quitStatus);
}

// ---- the main window ----------------------------------------------------------------

ProgramIcons loadProgramIcons(HINSTANCE instance) {
  // The system's large and small icon sizes are loaded separately, so Windows need not scale one
  // into the other. Without LR_SHARED the icons belong to the caller, and a failed load gives
  // null.
  const auto load = [instance](int width, int height) {
    return static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_QORVANE), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
  };
  return {load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)),
          load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON))};
}

bool Win32Platform::createMainWindow(const ProgramIcons& icons, std::string& error) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = mainProc;
  type.hInstance = instance_;
  type.hIcon = icons.large;
  type.hIconSm = icons.compact;
  type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  type.hbrBackground = backgroundBrush();
  type.lpszClassName = kMainClass;
  if (!RegisterClassExW(&type) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    error = "the main window's class could not be registered";
    return false;
  }
  const std::wstring title = widen(kProductName);
  constexpr DWORD style = WS_OVERLAPPEDWINDOW;
  mainWindow_ = CreateWindowExW(0, kMainClass, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, instance_, this);
  if (!mainWindow_) {
    error = "the main window could not be created";
    return false;
  }
  // 1180 x 860 logical pixels at the DPI of the monitor the window landed on.
  const SIZE size = outerSize(kMainWidth, kMainHeight, GetDpiForWindow(mainWindow_), style, 0);
  SetWindowPos(mainWindow_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  if (!createMainView(error)) return false;
  if (!startHidden_) showMainWindow();
  return true;
}

LRESULT CALLBACK Win32Platform::mainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = selfOf<Win32Platform>(window, message, lParam);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_CLOSE:
      // The Shell hides the window (close to the tray) or ends the program; the
      // window itself stays until the end, so its page's last values are written.
      if (self->shell_ && self->closeHandled_) {
        self->shell_->onMainCloseRequest();
      } else if (self->shell_) {
        self->shell_->quit(0);
      }
      return 0;
    case WM_SETFOCUS:
      // Back from another program (Alt+Tab): the keys go to the page again.
      if (self->mainView_) self->mainView_->focus();
      return 0;
    case WM_MOVE:
      if (self->mainView_) self->mainView_->parentMoved();
      return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      if (wParam) self->endSession();
      return 0;
    case WM_SIZE:
      if (self->mainView_) {
        RECT client{};
        GetClientRect(window, &client);
        self->mainView_->setBounds(client);
      }
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      const SIZE least = outerSize(kMainMinWidth, kMainMinHeight, GetDpiForWindow(window),
                                   static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                                   static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
      info->ptMinTrackSize = POINT{least.cx, least.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NCDESTROY:
      if (self->mainWindow_ == window) self->mainWindow_ = nullptr;
      return DefWindowProcW(window, message, wParam, lParam);
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

void Win32Platform::showMainWindow() {
  if (!mainWindow_) return;
  ShowWindow(mainWindow_, SW_SHOW);
  // SW_SHOW leaves a minimised window minimised, so it needs a separate restore.
  if (IsIconic(mainWindow_)) ShowWindow(mainWindow_, SW_RESTORE);
  SetForegroundWindow(mainWindow_);
  BringWindowToTop(mainWindow_);
  if (mainView_) mainView_->focus();
}

void Win32Platform::hideMainWindow() {
  if (mainWindow_) ShowWindow(mainWindow_, SW_HIDE);
}

bool Win32Platform::mainWindowExists() { return mainWindow_ && IsWindow(mainWindow_); }

// ---- monitors ---------------------------------------------------------------------------

std::optional<std::vector<Monitor>> Win32Platform::monitors(MonitorSource source) {
  // The source only decides which window has to exist; the monitors returned are the same for
  // both.
  if ((source == MonitorSource::MainWindow ? mainWindow_ : overlayWindow()) == nullptr) return std::nullopt;
  auto entries = enumerateMonitors();
  if (!entries) return std::nullopt;
  return monitorsOf(*entries);
}

std::optional<Monitor> Win32Platform::primaryMonitor() {
  auto entries = enumerateMonitors();
  if (!entries) return std::nullopt;
  return primaryOf(*entries);
}

// ---- the overlay window ----------------------------------------------------------------

bool Win32Platform::overlayExists() { return overlay_ != nullptr; }

// The window is made for the best hosting the engine offers; when its view cannot
// be made, the window goes and the next hosting is tried.
bool Win32Platform::createOverlay() {
  if (overlay_) return true;
  for (const OverlayHosting hosting : engine_->overlayHostings()) {
    std::string error;
    overlay_ = OverlayWindow::create(
        hosting,
        [this](std::uint32_t width, std::uint32_t height) {
          if (overlayView_) overlayView_->setBounds(RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)});
        },
        error);
    if (overlay_ && createOverlayView(error)) return true;
    overlay_.reset();
  }
  return false;
}

// The overlay's view could not be made again in its window (after the engine's
// browser process failed): the window goes, and a new one is made as at its
// creation, in the hosting that works now, at the same place and shown as it was.
void Win32Platform::remakeOverlay() {
  RECT place{};
  const bool shown = overlay_->visible();
  const bool placed = GetWindowRect(overlay_->handle(), &place) != FALSE;
  overlay_.reset();
  if (!createOverlay()) return;
  if (placed) {
    overlay_->move(place.left, place.top);
    overlay_->resize(static_cast<std::uint32_t>(place.right - place.left),
                     static_cast<std::uint32_t>(place.bottom - place.top));
  }
  overlay_->makeClickThrough();
  if (shown) showOverlay();
}

void Win32Platform::moveOverlay(std::int32_t x, std::int32_t y) {
  if (!overlay_) return;
  overlay_->move(x, y);
  if (overlayView_) overlayView_->parentMoved();
}

void Win32Platform::resizeOverlay(std::uint32_t width, std::uint32_t height) {
  if (overlay_) overlay_->resize(width, height);
}

void Win32Platform::makeOverlayClickThrough() {
  if (overlay_) overlay_->makeClickThrough();
}

void Win32Platform::showOverlay() {
  if (!overlay_) return;
  overlay_->show();
  if (overlayView_) overlayView_->setVisible(true);
}

void Win32Platform::closeOverlay() {
  // The view goes before the window that holds it, as in destroyWindows. A call without an overlay
  // does nothing.
  if (overlayView_) overlayView_->close();
  overlayView_.reset();
  overlay_.reset();
}

bool Win32Platform::overlayVisible() { return overlay_ && overlay_->visible(); }

void Win32Platform::hideOverlay() {
  if (overlay_) overlay_->hide();
}

// ---- desktop additions -------------------------------------------------------------------

void Win32Platform::attachTray(Tray* tray) {
  // A null tray removes the balloon, and showNotification then does nothing.
  balloon_ = tray ? std::make_unique<ReminderBalloon>(*tray) : nullptr;
  // The overlay follows the monitors when they change.
  if (!displayWatcher_) {
    // Kept across later calls, so attaching another tray does not add a second watcher. The Shell
    // is looked up at each change and may be absent.
    displayWatcher_ = DisplayChangeWatcher::create([this] {
      if (shell_) shell_->onMonitorsChanged();
    });
  }
}

void Win32Platform::showNotification(std::string_view id, const std::string& title, const std::string& body) {
  if (balloon_) balloon_->show(id, title, body);
}

void Win32Platform::openUndoneTab() {
  // The page listens for this event and switches to its undone tab.
  if (mainView_) mainView_->runScript("window.dispatchEvent(new CustomEvent('qorvane-open-undone'));");
}

void Win32Platform::tellDurableStatus(bool ok) {
  if (mainView_) mainView_->runScript(durableStatusScript(ok));
}

// The namespace has to be spelled out: the bare name would find this member and call itself
// without end. The same holds for setAutostart.
bool Win32Platform::autostartEnabled() { return win32::autostartEnabled(); }

void Win32Platform::setAutostart(bool enabled) { win32::setAutostart(enabled); }

HotkeyStatus Win32Platform::grabOverlayHotkey(const std::optional<Hotkey>& hotkey) {
  if (!overlayKey_) {
    overlayKey_ = OverlayKey::create([this] {
      if (shell_) shell_->onOverlayHotkey();
    });
  }
  // Without a key object, a wanted hotkey is Unavailable, while asking for none is simply Off.
  // Creation is tried again at the next call.
  if (!overlayKey_) return hotkey ? HotkeyStatus::Unavailable : HotkeyStatus::Off;
  return overlayKey_->grab(hotkey);
}

}  // namespace qorvane::win32
