#include "startup.h"

#include <cstdio>

#include "app_info.h"

namespace qorvane {

DataLock DataFolderLock::acquire(DataLockSteps& steps) {
  if (held_) return DataLock::Acquired;
  if (!steps.makeFolder()) return DataLock::Unavailable;
  switch (steps.lockFile()) {
    case LockFileResult::Locked: held_ = true; return DataLock::Acquired;
    case LockFileResult::HeldByAnother: return DataLock::HeldElsewhere;
    case LockFileResult::Failed: break;
  }
  return DataLock::Unavailable;
}

std::string fatalReport(std::string_view description) {
  std::string line = "error while running application ";
  line += kProductName;
  line += ": ";
  line += description;
  line += "\n";
  return line;
}

void reportFatal(std::string_view description) {
  const std::string line = fatalReport(description);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

bool runStartupSteps(StartupSteps& steps, std::string& error) {
  if (!steps.createWebContext(error)) return false;
  if (!steps.createMainWindow(error)) return false;
  if (!steps.createTray(error)) return false;
  if (steps.mainWindowExists()) steps.attachCloseHandler();
  return true;
}

int Launch::commandLineStatus(LaunchAction action) {
  switch (action) {
    case LaunchAction::AnswerEnding: return kInstanceEndingStatus;
    case LaunchAction::AnswerDataBusy: return kDataBusyStatus;
    case LaunchAction::StartUp:
    case LaunchAction::ShowMainWindow: break;
  }
  return 0;
}

bool Launch::shouldRetry(int runStatus, int attempt) const {
  if (started_) return false;
  if (runStatus != kInstanceEndingStatus && runStatus != kDataBusyStatus) return false;
  return attempt + 1 < kMaxAttempts;
}

int Launch::exitStatus(int runStatus, int platformStatus) const {
  if (failed_) return kStartupFailureStatus;
  if (started_) return platformStatus;
  // Never started: gave up waiting (nothing was shown, as for a second launch),
  // or handed over to the running instance, whose answer is 0.
  if (runStatus == kInstanceEndingStatus || runStatus == kDataBusyStatus) return 0;
  return runStatus;
}

std::optional<std::string> Launch::giveUpMessage(int runStatus, const std::string& dataFolder) const {
  if (started_ || runStatus != kDataBusyStatus) return std::nullopt;
  return std::string(kProductName) + " is already running on the data in " + dataFolder + "; this copy ends.";
}

}  // namespace qorvane
