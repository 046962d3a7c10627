// How often the pages are loaded again after their web process died (a crash,
// or killed for memory): at most kMaxRestarts times within any kWindow. A death
// beyond that is answered with a reload once the oldest restart of the window
// has aged out, so a web process that dies at every start costs a few reloads a
// minute, not a busy loop, and the windows still come back in the end.
#pragma once

#include <chrono>
#include <deque>

namespace qorvane {

class RestartLimit {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxRestarts = 3;
  static constexpr std::chrono::seconds kWindow{60};

  // The web process died at `now`: how long to wait before reloading (zero: at
  // once). The reload is counted at the time it is due.
  Clock::duration delayBeforeRestart(Clock::time_point now);

 private:
  std::deque<Clock::time_point> restarts_;  // due times within the last window
};

}  // namespace qorvane
