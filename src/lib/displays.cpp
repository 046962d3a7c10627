/*
 * Works out display labels and window positions from monitor rectangles and keeps no state between
 * calls. listDisplays numbers its entries by their place in the monitor list, displaysToJson
 * writes them out, and placementFor takes such a number back, so both lists must be in the same
 * order. showAgainAt asks reachableOnMonitors first and falls back to centredOn.
 */
#include "displays.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "utf8.h"

namespace qorvane {

std::string unnamedMonitorName(std::size_t index) { return "모니터 " + std::to_string(index + 1); }

namespace {

bool sameRectangle(const Monitor& a, const Monitor& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

std::vector<DisplayInfo> listDisplays(const std::vector<Monitor>& monitors, const std::optional<Monitor>& primary) {
  // (given by the platform, name)
  using Name = std::pair<bool, std::string>;
  // The flag takes part in the comparison, so a monitor really named "모니터 2" is not mistaken for
  // an unnamed second one.
  std::vector<Name> names(monitors.size());
  std::optional<Name> primaryName;
  if (primary && primary->name) primaryName = Name{true, *primary->name};
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    names[i] = m.name ? Name{true, *m.name} : Name{false, unnamedMonitorName(i)};
    // Reached only while an unnamed primary is unmatched; the first hit sets primaryName, so a
    // later unnamed monitor with the same rectangle stays unmarked.
    if (primary && !primaryName && !m.name && sameRectangle(m, *primary)) primaryName = names[i];
  }
  std::vector<DisplayInfo> out;
  out.reserve(monitors.size());
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    DisplayInfo info;
    info.index = i;
    info.label = std::to_string(m.width) + "×" + std::to_string(m.height);
    if (primaryName && names[i] == *primaryName) info.label += " (주)";
    out.push_back(std::move(info));
  }
  return out;
}

std::string displaysToJson(const std::vector<DisplayInfo>& displays) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& d : displays) {
    nlohmann::ordered_json entry;
    entry["index"] = d.index;
    // Labels are sent as they are; bytes that are not UTF-8 cannot be sent in
    // JSON at all and become U+FFFD.
    entry["label"] = replaceInvalidUtf8(d.label);
    array.push_back(std::move(entry));
  }
  return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<Placement> placementFor(const std::vector<Monitor>& monitors, std::uint64_t index) {
  if (monitors.empty()) return std::nullopt;
  // Compared in 64 bits before the cast, so a huge index falls back to the first monitor instead
  // of being cut down to a valid one.
  const Monitor& m = index < monitors.size() ? monitors[static_cast<std::size_t>(index)] : monitors.front();
  return Placement{m.x, m.y, m.width, m.height};
}

bool reachableOnMonitors(const Placement& window, const std::vector<Monitor>& monitors) {
  // A window 40 pixels wide needs all 40. An empty one needs 0, which is why the test below also
  // asks for a real overlap.
  const std::int64_t needW = std::min<std::int64_t>(kReachablePixels, window.width);
  const std::int64_t needH = std::min<std::int64_t>(kReachablePixels, window.height);
  for (const Monitor& m : monitors) {
    const std::int64_t left = std::max<std::int64_t>(window.x, m.x);
    const std::int64_t top = std::max<std::int64_t>(window.y, m.y);
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t{window.x} + window.width, std::int64_t{m.x} + m.width);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t{window.y} + window.height, std::int64_t{m.y} + m.height);
    // Overlaps are not added up: a window showing 40 pixels of its width on each of two monitors
    // fails on both.
    if (right - left >= needW && bottom - top >= needH && right > left && bottom > top) return true;
  }
  return false;
}

Placement centredOn(const Monitor& monitor, std::uint32_t width, std::uint32_t height) {
  // A width of 800 on 1920 gives (1920 - 800) / 2 = 560; the comparison keeps the unsigned
  // subtraction from wrapping when the window is larger.
  const auto offset = [](std::uint32_t outer, std::uint32_t inner) {
    return static_cast<std::int64_t>(outer > inner ? (outer - inner) / 2 : 0);
  };
  const auto clampToInt = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return Placement{clampToInt(monitor.x + offset(monitor.width, width)),
                   clampToInt(monitor.y + offset(monitor.height, height)), width, height};
}

Placement showAgainAt(const Placement& hidden, const std::vector<Monitor>& monitors,
                      const std::optional<Monitor>& primary) {
  if (monitors.empty() || reachableOnMonitors(hidden, monitors)) return hidden;
  return centredOn(primary.value_or(monitors.front()), hidden.width, hidden.height);
}

}  // namespace qorvane
