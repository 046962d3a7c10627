#include "serial_executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "joined_threads.h"

namespace qorvane {
namespace {

// Each drain starts on a thread of its own; all are joined at the end.
using Threads = JoinedThreads;

// Jobs enqueued from one thread run in that order, one at a time, off the
// enqueuing thread, though drains start on different threads; a job that throws (now and
// then, also several in a row) ends only itself.
TEST(SerialExecutor, RunsInOrderOneAtATimeAndSurvivesThrowingJobs) {
  Threads pool;
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<int> ran;
  std::atomic<int> running{0}, overlapped{0}, onEnqueuer{0};
  const auto enqueuer = std::this_thread::get_id();
  constexpr int kJobs = 2000;
  {
    SerialExecutor executor(pool.starter());
    for (int i = 0; i < kJobs; ++i) {
      executor.enqueue([&, i] {
        if (++running != 1) ++overlapped;
        if (std::this_thread::get_id() == enqueuer) ++onEnqueuer;
        {
          std::lock_guard lock(mutex);
          ran.push_back(i);
        }
        --running;
        cv.notify_all();
        if (i % 7 == 0 || (i > 100 && i < 110)) throw std::runtime_error("job failed");
      });
      if (i % 97 == 0) std::this_thread::yield();  // lets the queue run empty now and then
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return ran.size() == kJobs; }));
  }  // the destructor waits for the drain to end
  EXPECT_EQ(overlapped.load(), 0);
  EXPECT_EQ(onEnqueuer.load(), 0);
  for (int i = 0; i < kJobs; ++i) ASSERT_EQ(ran[i], i);
}

// The destructor waits for jobs already queued, so nothing runs on a freed queue.
TEST(SerialExecutor, DestructionWaitsForQueuedJobs) {
  Threads pool;
  std::atomic<int> done{0};
  {
    SerialExecutor executor(pool.starter());
    for (int i = 0; i < 50; ++i) {
      executor.enqueue([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++done;
      });
    }
  }
  EXPECT_EQ(done.load(), 50);
}

}  // namespace
}  // namespace qorvane
