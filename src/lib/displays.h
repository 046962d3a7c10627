// Monitors as the platform reports them, the labels of get_displays and the
// placement of the overlay window. Pure rectangle arithmetic, no platform calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorvane {

struct Monitor {
  std::int32_t x = 0;  // physical pixels, desktop coordinates (may be negative)
  std::int32_t y = 0;
  std::uint32_t width = 0;  // physical pixels, the whole monitor
  std::uint32_t height = 0;
  std::optional<std::string> name;
};

struct DisplayInfo {
  std::uint64_t index = 0;
  std::string label;  // "{w}×{h}", plus " (주)" for the primary monitor
};

// The name of a monitor the platform gives none: its number ("모니터 2" for the
// second in the list).
std::string unnamedMonitorName(std::size_t index);

// One entry per monitor in platform order; the entry whose name equals the
// primary monitor's name is marked (none marked without a primary). A monitor
// without a name goes by unnamedMonitorName, so that of several unnamed monitors
// only the primary is marked; an unnamed primary is the first unnamed monitor
// with its rectangle. A given name never equals a number given this way.
std::vector<DisplayInfo> listDisplays(const std::vector<Monitor>& monitors, const std::optional<Monitor>& primary);

// JSON array of {"index":…,"label":…} objects, keys in that order.
std::string displaysToJson(const std::vector<DisplayInfo>& displays);

struct Placement {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
};

// The monitor at `index`, or the first one when the index is out of range;
// nullopt for an empty list.
std::optional<Placement> placementFor(const std::vector<Monitor>& monitors, std::uint64_t index);

// Whether the player can still reach a window with this rectangle: at least
// kReachablePixels × kReachablePixels of it (the whole window when it is
// smaller) lie on one monitor. False without monitors.
inline constexpr std::uint32_t kReachablePixels = 64;
bool reachableOnMonitors(const Placement& window, const std::vector<Monitor>& monitors);

// A window of the given size centred on `monitor` (its top-left corner kept on
// the monitor when the window is larger).
Placement centredOn(const Monitor& monitor, std::uint32_t width, std::uint32_t height);

// Where the main window, hidden at `hidden`, is shown again: the same place,
// unless that place has left every monitor (one unplugged meanwhile); then in the
// middle of the primary monitor, or of the first one without a primary. Where it
// was when no monitor is known. The size is kept.
Placement showAgainAt(const Placement& hidden, const std::vector<Monitor>& monitors,
                      const std::optional<Monitor>& primary);

}  // namespace qorvane
