// The moments of one start-up, from the process's first instruction to the first
// painted frame, so that a slow start can be traced to the step that took the
// time. Times are monotonic microseconds from whatever clock the caller uses.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorvane {

class StartupTimeline {
 public:
  using Micros = std::int64_t;

  // Notes `step` at `at`. A step happens once: marking it again keeps the first time.
  void mark(std::string_view step, Micros at);
  std::optional<Micros> at(std::string_view step) const;
  // [{"step": name, "at": microseconds}, …] in the order the steps were first noted.
  nlohmann::json toJson() const;

 private:
  std::vector<std::pair<std::string, Micros>> marks_;
};

}  // namespace qorvane
