/*
 * Passes posted tasks to detached threads through one queue guarded by a mutex; tasks are taken in
 * posting order but may finish in another.
 */
#include "worker_pool.h"

#include <algorithm>
#include <thread>

namespace qorvane {

WorkerPool::WorkerPool(unsigned threads) {
  // At least one thread starts, even for 0, or posted tasks would wait forever.
  for (unsigned i = 0; i < std::max(1u, threads); ++i) std::thread([this] { work(); }).detach();
}

void WorkerPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !queue_.empty(); });
      // The task is moved out so that it runs without the lock.
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A task that throws ends only itself, never the worker.
    try {
      task();
    } catch (...) {
    }
  }
}

}  // namespace qorvane
