#include "shell.h"

#include <future>
#include <memory>

#include "commands.h"

namespace qorvane {

namespace {

// A failed window operation is ignored; the command still answers.
void ignoreFailure(const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

Shell::Shell(Platform& platform)
    : platform_(platform), overlayQueue_([&platform](std::function<void()> job) { platform.runTask(std::move(job)); }) {}

bool Shell::onMain(const std::function<void()>& fn) {
  // The posted job holds the promise; a job the event loop drops without running
  // it breaks the promise, which wakes the waiter as well.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  const bool posted = platform_.postToMain([done, fn] {
    try {
      fn();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  if (!posted) return false;
  done.reset();
  try {
    finished.get();
  } catch (const std::future_error&) {
    return false;  // dropped unrun
  }
  return true;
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
      quit(0);
      return;
    case CommandKind::SetOverlayEnabled:
      overlayQueue_.enqueue([this, enabled = command.enabled, reply = std::move(reply)] {
        ignoreFailure([&] { setOverlayEnabledInQueue(enabled); });
        reply.ok("null");
      });
      return;
    case CommandKind::SetOverlayDisplay:
      overlayQueue_.enqueue([this, index = command.index, reply = std::move(reply)] {
        ignoreFailure([&] { setOverlayDisplayInQueue(index); });
        reply.ok("null");
      });
      return;
    case CommandKind::GetDisplays:
      platform_.runTask([this, reply = std::move(reply)] {
        std::string json = "[]";
        ignoreFailure([&] { json = overlayDisplaysJson(); });
        reply.ok(std::move(json));
      });
      return;
  }
}

void Shell::runQueuedAndWait(std::function<void()> body) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  overlayQueue_.enqueue([done, body = std::move(body)] {
    try {
      body();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  done.reset();
  finished.get();
}

void Shell::overlaySetEnabled(bool enabled) {
  runQueuedAndWait([this, enabled] { setOverlayEnabledInQueue(enabled); });
}

void Shell::overlaySetDisplay(std::uint64_t index) {
  runQueuedAndWait([this, index] { setOverlayDisplayInQueue(index); });
}

void Shell::refuseOverlayCommand(std::string_view, Reply reply) {
  reply.error("commands are not accepted from the overlay window");
}

void Shell::onSecondLaunch() {
  if (!ending()) platform_.showMainWindow();
}

void Shell::quit(int status) {
  ending_.store(true);
  platform_.quit(status);
}

void Shell::onTrayMenu(TrayMenuId id) {
  switch (id) {
    case TrayMenuId::Open:
      if (!ending()) platform_.showMainWindow();
      break;
    case TrayMenuId::Quit: quit(0); break;
    case TrayMenuId::Other: break;
  }
}

void Shell::onTrayEvent(TrayEvent event) {
  if (event == TrayEvent::LeftRelease && !ending()) platform_.showMainWindow();
}

CloseDecision Shell::onMainCloseRequest() {
  if (flags_.trayEnabled()) {
    platform_.hideMainWindow();
    return CloseDecision::Hide;
  }
  quit(0);
  return CloseDecision::Quit;
}

void Shell::onMonitorsChanged() {
  if (platform_.overlayExists()) placeOverlay(overlayState_.index());
}

void Shell::placeOverlay(std::uint64_t index) {
  auto monitors = platform_.monitors(MonitorSource::Overlay);
  if (!monitors) return;  // the window keeps its position and size
  auto placement = placementFor(*monitors, index);
  if (!placement) return;
  // Position first, then size: the window must cover the chosen monitor.
  platform_.moveOverlay(placement->x, placement->y);
  platform_.resizeOverlay(placement->width, placement->height);
}

void Shell::setOverlayEnabledInQueue(bool enabled) {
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

void Shell::setOverlayDisplayInQueue(std::uint64_t index) {
  // Stored inside the queue, so the order of the stores is the order of the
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
    monitors = platform_.monitors(MonitorSource::MainWindow).value_or(std::vector<Monitor>{});
    primary = platform_.primaryMonitor();
  });
  return displaysToJson(listDisplays(monitors, primary));
}

}  // namespace qorvane
