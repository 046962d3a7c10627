#include "shell.h"

#include <condition_variable>
#include <memory>

#include <nlohmann/json.hpp>

#include "commands.h"

namespace qorvane {

namespace {

// Completion of one job posted to the main thread. The job holds the only
// reference besides the waiter; when the event loop drops the job without running
// it (the program is ending), the last copy's destruction still wakes the waiter.
struct Completion {
  std::mutex mutex;
  std::condition_variable cv;
  bool finished = false;
  bool ran = false;

  void finish(bool didRun) {
    {
      std::lock_guard lock(mutex);
      if (finished) return;
      finished = true;
      ran = didRun;
    }
    cv.notify_all();
  }
};

class CompletionGuard {
 public:
  explicit CompletionGuard(std::shared_ptr<Completion> completion) : completion_(std::move(completion)) {}
  CompletionGuard(const CompletionGuard&) = delete;
  CompletionGuard& operator=(const CompletionGuard&) = delete;
  ~CompletionGuard() { completion_->finish(false); }
  Completion& completion() { return *completion_; }

 private:
  std::shared_ptr<Completion> completion_;
};

}  // namespace

Shell::Shell(Platform& platform) : platform_(platform) {}

bool Shell::onMain(const std::function<void()>& fn) {
  auto completion = std::make_shared<Completion>();
  {
    auto guard = std::make_shared<CompletionGuard>(completion);
    bool posted = platform_.postToMain([guard, fn] {
      fn();
      guard->completion().finish(true);
    });
    if (!posted) return false;
    // `guard` goes out of scope here; from now on only the posted job keeps it.
  }
  std::unique_lock lock(completion->mutex);
  completion->cv.wait(lock, [&] { return completion->finished; });
  return completion->ran;
}

void Shell::handleCommand(std::string_view name, std::string_view argsJson, Reply reply) {
  Decoded decoded = decodeCommand(name, argsJson);
  if (!decoded.command) {
    reply.error(std::move(decoded.error));
    return;
  }
  const Command command = *decoded.command;
  switch (command.kind) {
    case CommandKind::SetTrayEnabled:
      flags_.setTrayEnabled(command.enabled);
      reply.ok("null");
      return;
    case CommandKind::AppQuit:
      // The answer may not reach the page: the program is ending.
      reply.ok("null");
      platform_.quit(0);
      return;
    case CommandKind::SetOverlayEnabled:
      runInTurn([this, enabled = command.enabled, reply = std::move(reply)] {
        overlaySetEnabled(enabled);
        reply.ok("null");
      });
      return;
    case CommandKind::SetOverlayDisplay:
      runInTurn([this, index = command.index, reply = std::move(reply)] {
        overlaySetDisplay(index);
        reply.ok("null");
      });
      return;
    case CommandKind::GetDisplays:
      platform_.runTask([this, reply = std::move(reply)] { reply.ok(overlayDisplaysJson()); });
      return;
    case CommandKind::SaveDocument:
    case CommandKind::ListRestorePoints:
    case CommandKind::ReadRestorePoint:
      handleDurableCommand(std::move(decoded.command).value(), std::move(reply));
      return;
  }
}

void Shell::handleDurableCommand(Command command, Reply reply) {
  if (!durable_) {
    reply.error("the durable copy is not available");
    return;
  }
  switch (command.kind) {
    case CommandKind::SaveDocument: {
      // Only queued here; the write happens off the main thread. A stale save
      // (numbered at or below one already taken) changes nothing.
      auto result = durable_->save(DurableKeeper::SaveRequest{std::move(command.text), command.save,
                                                               command.restorePoint, command.unreadableCopy});
      if (result == DurableKeeper::SaveResult::Stale) {
        reply.error("save " + std::to_string(command.save) + " is not newer than save " +
                    std::to_string(durable_->copySave()));
      } else {
        reply.ok("null");
      }
      return;
    }
    case CommandKind::ListRestorePoints:
      reply.ok(durable_->restorePointsJson());
      return;
    case CommandKind::ReadRestorePoint:
      platform_.runTask([keeper = durable_, id = std::move(command.id), reply = std::move(reply)] {
        auto text = keeper->readRestorePoint(id);
        if (!text) {
          reply.error("no readable restore point " + id);
          return;
        }
        reply.ok(nlohmann::json(*text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      });
      return;
    default:
      reply.error("not a command of the durable copy");
      return;
  }
}

// A turn is drawn and its task queued together, so turns enter the pool's queue
// in order; tasks leave the queue in that order, so the earliest turn still
// waiting always belongs to a running task and no worker waits for ever.
void Shell::runInTurn(std::function<void()> body) {
  std::lock_guard queued(turnOrder_);
  std::uint64_t turn;
  {
    std::lock_guard lock(turnMutex_);
    turn = nextTurn_++;
  }
  platform_.runTask([this, turn, body = std::move(body)] {
    {
      std::unique_lock lock(turnMutex_);
      turnChanged_.wait(lock, [&] { return serving_ == turn; });
    }
    body();
    {
      std::lock_guard lock(turnMutex_);
      ++serving_;
    }
    turnChanged_.notify_all();
  });
}

void Shell::refuseOverlayCommand(std::string_view, Reply reply) {
  reply.error("commands are not accepted from the overlay window");
}

void Shell::onSecondLaunch() { platform_.showMainWindow(); }

void Shell::onTrayMenu(TrayMenuId id) {
  switch (id) {
    case TrayMenuId::Open: platform_.showMainWindow(); break;
    case TrayMenuId::Quit: platform_.quit(0); break;
    case TrayMenuId::Other: break;
  }
}

void Shell::onTrayEvent(TrayEvent event) {
  if (event == TrayEvent::LeftRelease) platform_.showMainWindow();
}

CloseDecision Shell::onMainCloseRequest() {
  if (flags_.trayEnabled()) {
    platform_.hideMainWindow();
    return CloseDecision::Hide;
  }
  platform_.quit(0);
  return CloseDecision::Quit;
}

void Shell::placeOverlay(std::uint64_t index) {
  auto monitors = platform_.monitors(/*throughOverlay=*/true);
  if (!monitors) return;  // the window keeps its position and size
  auto placement = placementFor(*monitors, index);
  if (!placement) return;
  // Position first, then size: the window must cover the chosen monitor.
  platform_.moveOverlay(placement->x, placement->y);
  platform_.resizeOverlay(placement->width, placement->height);
}

void Shell::overlaySetEnabled(bool enabled) {
  // Window-touching overlay commands run one at a time, so the window always ends
  // where the command carried out last put it. Only this lock is held while
  // waiting for the main thread, and the main thread never takes it.
  std::lock_guard sequence(overlaySequence_);
  if (!enabled) {
    onMain([this] {
      if (platform_.overlayExists()) platform_.closeOverlay();
    });
    return;
  }
  const std::uint64_t index = overlayState_.index();  // the one read of the index
  onMain([this, index] {
    if (platform_.overlayExists()) {
      placeOverlay(index);
      platform_.showOverlay();
      return;
    }
    if (!platform_.createOverlay()) return;  // the next switch-on tries again
    placeOverlay(index);
    platform_.makeOverlayClickThrough();
    platform_.showOverlay();
  });
}

void Shell::overlaySetDisplay(std::uint64_t index) {
  std::lock_guard sequence(overlaySequence_);
  // Stored inside the sequence, so the order of the stores is the order of the
  // placements and the index stored last is the one the window ends on.
  overlayState_.setIndex(index);
  onMain([this, index] {
    if (platform_.overlayExists()) placeOverlay(index);
  });
}

std::string Shell::overlayDisplaysJson() {
  std::vector<Monitor> monitors;
  std::optional<Monitor> primary;
  onMain([&] {
    if (!platform_.mainWindowExists()) return;
    monitors = platform_.monitors(/*throughOverlay=*/false).value_or(std::vector<Monitor>{});
    primary = platform_.primaryMonitor();
  });
  return displaysToJson(listDisplays(monitors, primary));
}

}  // namespace qorvane
