// The monitors as Windows reports them, in physical pixels (the process is
// per-monitor DPI aware), each with its scale factor and whether it is the
// primary one; the DPI awareness set-up; and the notice that the displays
// changed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "displays.h"

namespace qorvane::win32 {

class HiddenWindow;

enum class DpiAwareness { PerMonitorV2, PerMonitor, System, Unaware };

// Makes the process per-monitor DPI aware (v2 where the system has it, then
// older forms), before its first window; each call is looked up at run time, so
// older Windows builds still start. Answers what the process ended up with.
DpiAwareness enablePerMonitorDpiAwareness();
// The awareness the calling thread runs with now.
DpiAwareness currentDpiAwareness();

struct MonitorEntry {
  Monitor monitor;     // the whole monitor (not its work area); name "\\.\DISPLAY1"
  double scale = 1.0;  // its effective DPI / 96
  bool primary = false;
};

// Every monitor in the system's order; nullopt when the system cannot list them.
std::optional<std::vector<MonitorEntry>> enumerateMonitors();
std::vector<Monitor> monitorsOf(const std::vector<MonitorEntry>& entries);
std::optional<Monitor> primaryOf(const std::vector<MonitorEntry>& entries);

// Calls `onChange` on the thread that made it whenever a monitor is added, taken
// away, moved or resized (WM_DISPLAYCHANGE).
class DisplayChangeWatcher {
 public:
  static std::unique_ptr<DisplayChangeWatcher> create(std::function<void()> onChange);
  ~DisplayChangeWatcher();
  DisplayChangeWatcher(const DisplayChangeWatcher&) = delete;
  DisplayChangeWatcher& operator=(const DisplayChangeWatcher&) = delete;

 private:
  DisplayChangeWatcher() = default;
  std::unique_ptr<HiddenWindow> window_;
};

}  // namespace qorvane::win32
