// The end of the program as every backend carries it out: what a quit does at
// once, how long the program lives on after it, and what happens once the event
// loop has ended. The backend supplies the mechanisms (its windows, its loop, its
// save intake); the order and the times are decided here.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace qorvane {

class DurableKeeper;

// How long the program lives on, without windows, after a quit: the page's storage
// service commits a change about half a second after it, and a value the page
// stored just before the quit would otherwise be lost with the process.
inline constexpr std::chrono::milliseconds kStorageGrace{1000};
// Once the event loop has ended: the longest wait for the saves already received
// to be decoded and written.
inline constexpr std::chrono::milliseconds kReceivedSavesWait{5000};
// The rest of the end after that wait: the windows destroyed, the process gone.
inline constexpr std::chrono::milliseconds kTeardownAllowance{1000};
// From a quit to the end of the process, at worst. A launch that reaches the
// ending program waits at least this long before it gives up (startup.h).
inline constexpr std::chrono::milliseconds kWorstCaseEnd = kStorageGrace + kReceivedSavesWait + kTeardownAllowance;

// What a backend does when the program ends, in the order ProgramEnd calls it.
class EndSteps {
 public:
  virtual ~EndSteps() = default;
  // A nested event loop (an open save dialog) ends, so the main loop can.
  virtual void cancelModalDialogs() = 0;
  virtual bool windowsExist() = 0;
  virtual void closeOverlay() = 0;
  // Hidden, not destroyed: its page's last stored values are still written out.
  virtual void hideMainWindow() = 0;
  // Ends the event loop once `delay` has passed (zero: at once).
  virtual void endEventLoopAfter(std::chrono::milliseconds delay) = 0;
};

class ProgramEnd {
 public:
  // [main] A quit was asked for, with `status` (the last one asked wins). Every
  // call cancels the modal dialogs; the first also closes the overlay, hides the
  // main window and ends the loop after kStorageGrace (at once without windows).
  void quit(int status, EndSteps& steps);
  // [any]
  bool ending() const { return ending_.load(); }
  int status() const { return status_.load(); }

 private:
  std::atomic<bool> ending_{false};
  std::atomic<int> status_{0};
  bool begun_ = false;  // main thread only
};

// What a backend does once its event loop has ended, in the order
// finishAfterEventLoop calls it.
class AfterLoopSteps {
 public:
  virtual ~AfterLoopSteps() = default;
  // Runs `marker` on the save intake behind every request it already holds.
  virtual void postBehindReceivedSaves(std::function<void()> marker) = 0;
  // Answers the page requests still waiting (with an error), then destroys the
  // windows.
  virtual void destroyWindows() = 0;
};

// The saves received before the end reach the disk (waiting at most `budget`:
// first for the intake to reach a marker posted behind them, then for the
// keeper's writes), then the windows go. True when everything was written within
// the budget. Without a keeper nothing is waited for.
bool finishAfterEventLoop(AfterLoopSteps& steps, DurableKeeper* keeper,
                          std::chrono::milliseconds budget = kReceivedSavesWait);

}  // namespace qorvane
