#include "restart_limit.h"

namespace qorvane {

RestartLimit::Clock::duration RestartLimit::delayBeforeRestart(Clock::time_point now) {
  while (!restarts_.empty() && now - restarts_.front() >= kWindow) restarts_.pop_front();
  Clock::time_point due = now;
  if (restarts_.size() >= static_cast<std::size_t>(kMaxRestarts)) {
    // The restart kMaxRestarts before this one must leave the window first.
    due = restarts_[restarts_.size() - kMaxRestarts] + kWindow;
  }
  restarts_.push_back(due);
  return due - now;
}

}  // namespace qorvane
