#include "startup_timeline.h"

#include <algorithm>

namespace qorvane {

void StartupTimeline::mark(std::string_view step, Micros at) {
  if (this->at(step)) return;
  marks_.emplace_back(std::string(step), at);
}

std::optional<StartupTimeline::Micros> StartupTimeline::at(std::string_view step) const {
  const auto found = std::find_if(marks_.begin(), marks_.end(), [&](const auto& m) { return m.first == step; });
  if (found == marks_.end()) return std::nullopt;
  return found->second;
}

nlohmann::json StartupTimeline::toJson() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [step, at] : marks_) list.push_back({{"step", step}, {"at", at}});
  return list;
}

}  // namespace qorvane
