#include "shutdown.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "durable.h"

namespace qorvane {

void ProgramEnd::quit(int status, EndSteps& steps) {
  status_.store(status);
  ending_.store(true);
  steps.cancelModalDialogs();
  if (begun_) return;
  begun_ = true;
  if (!steps.windowsExist()) {
    steps.endEventLoopAfter(std::chrono::milliseconds(0));
    return;
  }
  // The windows go at once; the loop ends a moment later.
  steps.closeOverlay();
  steps.hideMainWindow();
  steps.endEventLoopAfter(kStorageGrace);
}

bool finishAfterEventLoop(AfterLoopSteps& steps, DurableKeeper* keeper, std::chrono::milliseconds budget) {
  bool written = true;
  if (keeper) {
    struct Marker {
      std::mutex mutex;
      std::condition_variable cv;
      bool reached = false;
    };
    auto marker = std::make_shared<Marker>();
    const auto deadline = std::chrono::steady_clock::now() + budget;
    steps.postBehindReceivedSaves([marker] {
      std::lock_guard lock(marker->mutex);
      marker->reached = true;
      marker->cv.notify_all();
    });
    bool reached = false;
    {
      std::unique_lock lock(marker->mutex);
      reached = marker->cv.wait_until(lock, deadline, [&] { return marker->reached; });
    }
    if (reached) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      written = keeper->waitIdle(std::max(left, std::chrono::milliseconds(0)));
    } else {
      written = false;
    }
  }
  steps.destroyWindows();
  return written;
}

}  // namespace qorvane
