#include "startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_info.h"

namespace qorvane {
namespace {

class RecordingSteps : public StartupSteps {
 public:
  std::string failAt;
  bool mainExists = true;
  std::vector<std::string> log;

  bool createWebContext(std::string& error) override { return step("context", error); }
  bool createMainWindow(std::string& error) override { return step("main", error); }
  bool createTray(std::string& error) override { return step("tray", error); }
  bool mainWindowExists() override {
    log.push_back("exists");
    return mainExists;
  }
  void attachCloseHandler() override { log.push_back("close handler"); }

 private:
  bool step(const std::string& name, std::string& error) {
    log.push_back(name);
    if (name != failAt) return true;
    error = name + " failed";
    return false;
  }
};

TEST(StartupSteps, RunInOrderAndStopAtTheFirstFailure) {
  using Log = std::vector<std::string>;
  struct Case {
    std::string failAt;
    bool mainExists;
    bool ok;
    Log log;
  } cases[] = {
      {"", true, true, {"context", "main", "tray", "exists", "close handler"}},
      {"", false, true, {"context", "main", "tray", "exists"}},
      {"context", true, false, {"context"}},
      {"main", true, false, {"context", "main"}},
      {"tray", true, false, {"context", "main", "tray"}},
  };
  for (const Case& c : cases) {
    RecordingSteps steps;
    steps.failAt = c.failAt;
    steps.mainExists = c.mainExists;
    std::string error;
    EXPECT_EQ(runStartupSteps(steps, error), c.ok) << c.failAt;
    EXPECT_EQ(steps.log, c.log) << c.failAt;
    EXPECT_EQ(error, c.ok ? "" : c.failAt + " failed");
  }
}

// One launch, attempt by attempt: what its own process answers and ends with.
TEST(Launch, OwnLaunchLocksTheDataFirst) {
  struct Case {
    const char* name;
    DataLock lock;
    LaunchAction action;
    int status;
  } cases[] = {
      {"data free", DataLock::Acquired, LaunchAction::StartUp, 0},
      {"no lock possible", DataLock::Unavailable, LaunchAction::StartUp, 0},
      {"data held by another copy", DataLock::HeldElsewhere, LaunchAction::AnswerDataBusy, kDataBusyStatus},
  };
  for (const Case& c : cases) {
    Launch launch;
    int asked = 0;
    const LaunchAction action = launch.onCommandLine(false, [&] {
      ++asked;
      return c.lock;
    });
    EXPECT_EQ(action, c.action) << c.name;
    EXPECT_EQ(asked, 1) << c.name;
    EXPECT_EQ(Launch::commandLineStatus(action), c.status) << c.name;
    EXPECT_EQ(launch.started(), c.action == LaunchAction::StartUp) << c.name;
  }
}

TEST(Launch, LaterLaunchesAreShownOrToldToWait) {
  Launch launch;
  ASSERT_EQ(launch.onCommandLine(false, [] { return DataLock::Acquired; }), LaunchAction::StartUp);
  int asked = 0;
  auto lock = [&] {
    ++asked;
    return DataLock::HeldElsewhere;
  };
  EXPECT_EQ(launch.onCommandLine(false, lock), LaunchAction::ShowMainWindow);
  EXPECT_EQ(Launch::commandLineStatus(LaunchAction::ShowMainWindow), 0);
  EXPECT_EQ(launch.onCommandLine(true, lock), LaunchAction::AnswerEnding);
  EXPECT_EQ(Launch::commandLineStatus(LaunchAction::AnswerEnding), kInstanceEndingStatus);
  EXPECT_EQ(asked, 0) << "the running instance never locks again";
}

TEST(Launch, RetriesThenEndsWithTheRightStatus) {
  struct Case {
    const char* name;
    bool start;
    bool fail;
    int runStatus;
    int attempt;
    bool retry;
    int exit;
    bool message;
  } cases[] = {
      {"handed over", false, false, 0, 0, false, 0, false},
      {"instance ending, first try", false, false, kInstanceEndingStatus, 0, true, 0, false},
      {"instance ending, last try", false, false, kInstanceEndingStatus, Launch::kMaxAttempts - 1, false, 0, false},
      {"data busy, first try", false, false, kDataBusyStatus, 0, true, 0, true},
      {"data busy, last try", false, false, kDataBusyStatus, Launch::kMaxAttempts - 1, false, 0, true},
      {"ran and quit", true, false, 0, 0, false, 7, false},
      {"start-up failed", true, true, kStartupFailureStatus, 0, false, kStartupFailureStatus, false},
      {"other status of the service", false, false, 1, 0, false, 1, false},
  };
  for (const Case& c : cases) {
    Launch launch;
    if (c.start) launch.onCommandLine(false, [] { return DataLock::Acquired; });
    if (c.fail) launch.startupFailed();
    EXPECT_EQ(launch.shouldRetry(c.runStatus, c.attempt), c.retry) << c.name;
    EXPECT_EQ(launch.exitStatus(c.runStatus, 7), c.exit) << c.name;
    const auto message = launch.giveUpMessage(c.runStatus, "/home/u/.local/share/qorvane");
    EXPECT_EQ(message.has_value(), c.message) << c.name;
    if (message) {
      EXPECT_NE(message->find("/home/u/.local/share/qorvane"), std::string::npos);
    }
  }
}

// The lock on the data folder, attempt by attempt, with the backend's calls.
class RecordingLockSteps : public DataLockSteps {
 public:
  bool folderMade = true;
  LockFileResult lock = LockFileResult::Locked;
  std::vector<std::string> log;

  bool makeFolder() override {
    log.push_back("folder");
    return folderMade;
  }
  LockFileResult lockFile() override {
    log.push_back("lock");
    return lock;
  }
};

TEST(DataFolderLock, FolderFirstThenTheLockFile) {
  using Log = std::vector<std::string>;
  struct Case {
    const char* name;
    bool folderMade;
    LockFileResult lock;
    DataLock result;
    Log log;
    bool held;
  } cases[] = {
      {"free", true, LockFileResult::Locked, DataLock::Acquired, {"folder", "lock"}, true},
      {"another process holds it",
       true,
       LockFileResult::HeldByAnother,
       DataLock::HeldElsewhere,
       {"folder", "lock"},
       false},
      {"the file cannot be opened", true, LockFileResult::Failed, DataLock::Unavailable, {"folder", "lock"}, false},
      {"no folder", false, LockFileResult::Locked, DataLock::Unavailable, {"folder"}, false},
  };
  for (const Case& c : cases) {
    RecordingLockSteps steps;
    steps.folderMade = c.folderMade;
    steps.lock = c.lock;
    DataFolderLock lock;
    EXPECT_EQ(lock.acquire(steps), c.result) << c.name;
    EXPECT_EQ(steps.log, c.log) << c.name;
    EXPECT_EQ(lock.held(), c.held) << c.name;
  }
}

TEST(DataFolderLock, IsTakenOnceAndTriedAgainWhileAnotherHoldsIt) {
  RecordingLockSteps steps;
  steps.lock = LockFileResult::HeldByAnother;
  DataFolderLock lock;
  EXPECT_EQ(lock.acquire(steps), DataLock::HeldElsewhere);
  // The other process ended: the next attempt takes it.
  steps.lock = LockFileResult::Locked;
  EXPECT_EQ(lock.acquire(steps), DataLock::Acquired);
  // Held from now on: a later launch handed over asks without touching the file.
  steps.log.clear();
  steps.lock = LockFileResult::HeldByAnother;
  EXPECT_EQ(lock.acquire(steps), DataLock::Acquired);
  EXPECT_TRUE(steps.log.empty());
}

TEST(FatalReport, NamesTheProgramAndTheCauseOnOneLine) {
  EXPECT_EQ(fatalReport("start-up failed"),
            "error while running application " + std::string(kProductName) + ": start-up failed\n");
}

}  // namespace
}  // namespace qorvane
