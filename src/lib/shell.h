// The platform-free heart of the shell: the state records, the command handler,
// the overlay commands and the tray/close decisions. A backend owns one Shell and
// forwards page requests and window/tray events to it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "commands.h"
#include "durable.h"
#include "platform.h"
#include "state.h"

namespace qorvane {

// How a command is answered: exactly one of the two is called, once, on any
// thread. `ok` carries the JSON text of the result ("null" or an array).
struct Reply {
  std::function<void(std::string json)> ok;
  std::function<void(std::string error)> error;
};

enum class TrayMenuId { Open, Quit, Other };
enum class TrayEvent { LeftRelease, Other };
enum class CloseDecision { Hide, Quit };

class Shell {
 public:
  explicit Shell(Platform& platform);

  Flags& flags() { return flags_; }

  // The keeper of the durable copy and its restore points; without one the three
  // durable commands are refused.
  void attachDurable(DurableKeeper* keeper) { durable_ = keeper; }
  OverlayState& overlayState() { return overlayState_; }

  // [main] One request from a page of the main window. Decodes, then runs
  // set_tray_enabled / app_quit at once or starts an overlay command as a task.
  void handleCommand(std::string_view name, std::string_view argsJson, Reply reply);

  // [main] The overlay page may not call the shell: every request is refused.
  void refuseOverlayCommand(std::string_view name, Reply reply);

  // [main] A second launch reached this instance (cwd and args are ignored).
  void onSecondLaunch();

  // [main] Tray handlers.
  void onTrayMenu(TrayMenuId id);
  void onTrayEvent(TrayEvent event);

  // [main] A close request of the main window: reads trayEnabled, hides the
  // window (Hide: the caller cancels the close) or quits with 0 (Quit).
  CloseDecision onMainCloseRequest();

  // Overlay command bodies, run on a worker thread. Overlay commands that touch
  // the window are serialised, so the window always ends on the index stored last
  // and two concurrent switch-ons never make two windows.
  void overlaySetEnabled(bool enabled);
  void overlaySetDisplay(std::uint64_t index);
  std::string overlayDisplaysJson();

 private:
  void handleDurableCommand(Command command, Reply reply);

  // Runs `fn` on the main thread and waits for it; false when it could not run.
  bool onMain(const std::function<void()>& fn);
  void placeOverlay(std::uint64_t index);  // main thread

  // Window-touching overlay commands of the bridge take turns in the order they
  // arrived: the worker threads may reach the sequence lock in any order, and the
  // window must end as the command sent last says.
  void runInTurn(std::function<void()> body);

  Platform& platform_;
  DurableKeeper* durable_ = nullptr;
  Flags flags_;
  OverlayState overlayState_;
  std::mutex overlaySequence_;
  std::mutex turnOrder_;
  std::mutex turnMutex_;
  std::condition_variable turnChanged_;
  std::uint64_t nextTurn_ = 0;  // guarded by turnMutex_
  std::uint64_t serving_ = 0;   // guarded by turnMutex_
};

}  // namespace qorvane
