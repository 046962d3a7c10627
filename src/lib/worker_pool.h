// A fixed set of worker threads that run queued tasks. The pool lives as long as
// the process: its threads are detached and never joined, so a task still waiting
// on the main thread when the program ends cannot hold up the exit.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace qorvane {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace qorvane
