#include "displays.h"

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
  std::vector<Name> names(monitors.size());
  std::optional<Name> primaryName;
  if (primary && primary->name) primaryName = Name{true, *primary->name};
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    names[i] = m.name ? Name{true, *m.name} : Name{false, unnamedMonitorName(i)};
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
  const Monitor& m = index < monitors.size() ? monitors[static_cast<std::size_t>(index)] : monitors.front();
  return Placement{m.x, m.y, m.width, m.height};
}

}  // namespace qorvane
