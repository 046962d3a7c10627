#include "displays.h"

#include <nlohmann/json.hpp>

#include "utf8.h"

namespace qorvane {

std::vector<DisplayInfo> listDisplays(const std::vector<Monitor>& monitors, const std::optional<Monitor>& primary) {
  std::vector<DisplayInfo> out;
  out.reserve(monitors.size());
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    DisplayInfo info;
    info.index = i;
    info.label = std::to_string(m.width) + "×" + std::to_string(m.height);
    // Optional names compare as optionals: two absent names are equal.
    if (primary && m.name == primary->name) info.label += " (주)";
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
