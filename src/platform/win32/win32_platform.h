// The Windows implementation of Platform: the main window, the overlay window,
// the main-thread queue, the worker pool, and the bridge between the pages and
// the Shell. The web engine sits behind WebEngine (web_engine.h).
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "durable.h"
#include "folder_watch.h"
#include "layered_overlay.h"
#include "monitors.h"
#include "notify.h"
#include "overlay_key.h"
#include "page_views.h"
#include "platform.h"
#include "shutdown.h"
#include "tray.h"
#include "web_engine.h"
#include "worker_pool.h"

namespace qorvane {
class Shell;
}

namespace qorvane::win32 {

// The program's icon (IDI_QORVANE) at the two sizes the system shows: the
// window's and the taskbar's, and the small one of the caption and the tray.
// Null where the resource is missing (the system's icon is used then).
struct ProgramIcons {
  HICON large = nullptr;
  HICON compact = nullptr;
};
ProgramIcons loadProgramIcons(HINSTANCE instance);

class Win32Platform final : public Platform {
 public:
  Win32Platform(HINSTANCE instance, std::unique_ptr<WebEngine> engine, BuildKind build);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // The hidden message-only window that runs posted jobs and answers later
  // launches; made before anything else, under `className`.
  bool createMessageWindow(const std::wstring& className, std::function<LRESULT(const COPYDATASTRUCT&)> onCopyData);
  HWND messageWindow() const { return messageWindow_; }

  void attachShell(Shell* shell) { shell_ = shell; }
  // The tray icon, once made: the reminders are its balloons.
  void attachTray(Tray* tray);
  void attachDurable(DurableKeeper* keeper);
  void startHidden() { startHidden_ = true; }

  EngineStart startEngine(const std::wstring& userDataFolder, std::string& error);
  bool createMainWindow(const ProgramIcons& icons, std::string& error);
  void attachCloseHandler() { closeHandled_ = true; }
  HWND mainWindow() const { return mainWindow_; }
  HWND overlayWindow() const { return overlay_ ? overlay_->handle() : nullptr; }
  WebView* mainView() const { return mainView_.get(); }
  WebView* overlayView() const { return overlayView_.get(); }

  // A request of a page: routed to the Shell, answered through the view.
  void onPageRequest(bool overlay, std::uint64_t id, std::string body);

  bool ending() const { return end_.ending(); }
  int exitStatus() const { return end_.status(); }
  // The loop has ended: refuses new jobs and destroys the ones never run.
  void stopQueue();
  // Once the loop has ended: the saves received reach the disk, then the
  // windows go (finishAfterEventLoop).
  void endAfterEventLoop();
  void runDurableWrite(std::function<void()> task);

  // Platform
  bool postToMain(std::function<void()> fn) override;
  void runTask(std::function<void()> fn) override;
  void quit(int status) override;
  void showMainWindow() override;
  void hideMainWindow() override;
  bool mainWindowExists() override;
  std::optional<std::vector<Monitor>> monitors(MonitorSource source) override;
  std::optional<Monitor> primaryMonitor() override;
  bool overlayExists() override;
  bool createOverlay() override;
  void moveOverlay(std::int32_t x, std::int32_t y) override;
  void resizeOverlay(std::uint32_t width, std::uint32_t height) override;
  void makeOverlayClickThrough() override;
  void showOverlay() override;
  void closeOverlay() override;
  bool overlayVisible() override;
  void hideOverlay() override;
  void showNotification(std::string_view id, const std::string& title, const std::string& body) override;
  void openUndoneTab() override;
  void tellDurableStatus(bool ok) override;
  // The sync folder (sync_folder.cpp).
  void chooseFolder(std::function<void(std::optional<std::string>)> done) override;
  void watchSyncFolder(const std::string& folder) override;
  void tellSyncFolderChanged() override;
  bool autostartEnabled() override;
  void setAutostart(bool enabled) override;
  HotkeyStatus grabOverlayHotkey(const std::optional<Hotkey>& hotkey) override;

 private:
  static LRESULT CALLBACK messageProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK mainProc(HWND, UINT, WPARAM, LPARAM);
  void runQueued();
  void onViewFailed(bool overlay, ProcessFailure failure);
  void reloadView(bool overlay);
  void remakeOverlay();
  ViewOptions viewOptions(bool overlay) const;
  bool createMainView(std::string& error);
  bool createOverlayView(std::string& error);
  void endSession();
  WebViewEvents eventsFor(bool overlay);
  void settleOn(bool overlay, std::uint64_t id, bool ok, const std::string& text);
  bool onNavigation(bool overlay, NavigationKind kind, const std::string& uri);
  void destroyWindows();

  HINSTANCE instance_;
  std::unique_ptr<WebEngine> engine_;
  BuildKind build_;
  Shell* shell_ = nullptr;
  DurableKeeper* durable_ = nullptr;
  std::function<LRESULT(const COPYDATASTRUCT&)> onCopyData_;

  HWND messageWindow_ = nullptr;
  HWND mainWindow_ = nullptr;
  std::unique_ptr<OverlayWindow> overlay_;
  std::unique_ptr<WebView> mainView_;
  std::unique_ptr<WebView> overlayView_;
  bool startHidden_ = false;
  bool endedAfterLoop_ = false;
  bool closeHandled_ = false;
  CrashReloads mainReloads_;
  CrashReloads overlayReloads_;
  std::unique_ptr<ReminderBalloon> balloon_;
  std::unique_ptr<OverlayKey> overlayKey_;
  std::unique_ptr<FolderWatch> syncWatch_;
  std::unique_ptr<DisplayChangeWatcher> displayWatcher_;

  std::mutex queueMutex_;
  std::deque<std::function<void()>> queue_;
  bool accepting_ = true;  // guarded by queueMutex_
  ProgramEnd end_;

  WorkerPool pool_{2};
  std::unique_ptr<WorkerPool> saveIntake_;
  std::unique_ptr<WorkerPool> durableWriter_;
};

}  // namespace qorvane::win32
