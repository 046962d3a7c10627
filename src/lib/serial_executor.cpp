#include "serial_executor.h"

#include <utility>

namespace qorvane {

SerialExecutor::SerialExecutor(Starter start) : start_(std::move(start)) {}

SerialExecutor::~SerialExecutor() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !draining_; });
}

void SerialExecutor::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    if (draining_) return;  // the running drain takes it in its turn
    draining_ = true;
  }
  start_([this] { drain(); });
}

// One drain at a time runs the queue empty; the next enqueue starts a new one.
void SerialExecutor::drain() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        draining_ = false;
        idle_.notify_all();
        return;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      job();
    } catch (...) {
      // The job's own answer is its business; the queue goes on.
    }
  }
}

}  // namespace qorvane
