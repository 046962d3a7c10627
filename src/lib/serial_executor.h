// Runs jobs one at a time, in the order they were enqueued, off the enqueuing
// thread. The order is that of the queue itself: a job is taken from the front
// only after the one before it has ended, so no ticket or turn is ever drawn.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace qorvane {

class SerialExecutor {
 public:
  // `start` runs its argument once on some other thread (a worker pool's task).
  using Starter = std::function<void(std::function<void()>)>;

  explicit SerialExecutor(Starter start);
  // Waits until the jobs already enqueued have run.
  ~SerialExecutor();
  SerialExecutor(const SerialExecutor&) = delete;
  SerialExecutor& operator=(const SerialExecutor&) = delete;

  // [any] Queues `job`. A job that throws ends only itself: the next one still runs.
  void enqueue(std::function<void()> job);

 private:
  void drain();

  Starter start_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;  // guarded by mutex_
  bool draining_ = false;                    // guarded by mutex_
};

}  // namespace qorvane
