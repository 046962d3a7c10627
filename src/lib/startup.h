// The start-up and the end of the program as a backend carries them out: which
// launch becomes the one instance, what a later launch is answered, the order of
// the start-up steps, and the exit status. The backend supplies the mechanisms
// (its single-instance service, the lock on the data folder, its windows); every
// decision is taken here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shutdown.h"

namespace qorvane {

// Whether this process holds the lock on the data folder.
enum class DataLock { Acquired, HeldElsewhere, Unavailable };

// The lock file in the data folder.
inline constexpr std::string_view kDataLockFileName = "instance.lock";

// How one attempt to take the lock file without waiting ended.
enum class LockFileResult { Locked, HeldByAnother, Failed };

// What a backend does to take the lock on the data folder, in the order
// DataFolderLock calls it.
class DataLockSteps {
 public:
  virtual ~DataLockSteps() = default;
  // Makes the data folder (and its parents when missing); false when it cannot
  // be made.
  virtual bool makeFolder() = 0;
  // Opens kDataLockFileName in the folder and takes it without waiting. When it
  // is Locked the backend keeps it for the life of the process.
  virtual LockFileResult lockFile() = 0;
};

// The per-user lock on the data folder, so that two processes never run on the
// same stored data, also where the single-instance service cannot tell them
// apart. Once taken it is held until the process ends.
class DataFolderLock {
 public:
  DataLock acquire(DataLockSteps& steps);
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

// The line written to the standard error stream when the program cannot go on.
std::string fatalReport(std::string_view description);
// Writes fatalReport(description) and flushes the stream.
void reportFatal(std::string_view description);

// What the backend does with a launch that reaches the single-instance service of
// this process (its own launch first, later ones handed over).
enum class LaunchAction {
  StartUp,         // this process becomes the one instance: run the start-up steps
  ShowMainWindow,  // a later launch handed over: bring the main window to the front
  AnswerEnding,    // this instance is ending: the later launch waits and starts itself
  AnswerDataBusy,  // another process runs on the same data: wait, then try again
};

// Answered to a launch while the instance it reached is ending, and the status of
// a launch that found the data folder held by another process. Both make the
// launch wait a moment and try again.
inline constexpr int kInstanceEndingStatus = 75;
inline constexpr int kDataBusyStatus = 76;

// The start-up steps a backend performs, in the order runStartupSteps calls them.
// Each returns false with a description on failure.
class StartupSteps {
 public:
  virtual ~StartupSteps() = default;
  virtual bool createWebContext(std::string& error) = 0;  // web environment and page server
  virtual bool createMainWindow(std::string& error) = 0;  // shown at once, loading its page
  virtual bool createTray(std::string& error) = 0;
  virtual bool mainWindowExists() = 0;
  virtual void attachCloseHandler() = 0;
};

// Web environment, main window, then the setup step: the tray icon, and the close
// handling only when a main window is found. Stops at the first failure.
bool runStartupSteps(StartupSteps& steps, std::string& error);

class Launch {
 public:
  // How long a launch waits before it tries again while the instance it reached
  // is ending or the data folder is held, and how often it tries: the waits
  // together outlast the worst-case end of the program it waits for.
  static constexpr int kRetryDelayMs = 250;
  static constexpr int kMaxAttempts = static_cast<int>((kWorstCaseEnd.count() + kRetryDelayMs - 1) / kRetryDelayMs) + 1;

  // A launch reached this process. `lockData` is asked only for this process's
  // own launch, before anything is created.
  template <typename LockData>
  LaunchAction onCommandLine(bool ending, LockData&& lockData) {
    if (started_) return ending ? LaunchAction::AnswerEnding : LaunchAction::ShowMainWindow;
    if (lockData() == DataLock::HeldElsewhere) return LaunchAction::AnswerDataBusy;
    // Unavailable (no data folder to lock): the program starts all the same.
    started_ = true;
    return LaunchAction::StartUp;
  }

  // The status the single-instance service carries back to the launching process.
  static int commandLineStatus(LaunchAction action);

  // The start-up steps failed: the program ends with kStartupFailureStatus.
  void startupFailed() { failed_ = true; }
  bool started() const { return started_; }

  // The single-instance service returned `runStatus` for this attempt (numbered
  // from 0): whether to wait kRetryDelayMs and try again.
  bool shouldRetry(int runStatus, int attempt) const;

  // The exit status once no retry follows. `platformStatus` is the status the
  // running program was asked to quit with (only when it started).
  int exitStatus(int runStatus, int platformStatus) const;

  // The short line for the standard error stream when this launch gave up because
  // another process keeps the data folder; nullopt otherwise.
  std::optional<std::string> giveUpMessage(int runStatus, const std::string& dataFolder) const;

 private:
  bool started_ = false;
  bool failed_ = false;
};

}  // namespace qorvane
