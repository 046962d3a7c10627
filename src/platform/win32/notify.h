// The reset reminder as a balloon of the tray icon (NIF_INFO). Windows 10 and
// later show it as a notification of the program. A click on it is reported by
// the tray (Tray::Handlers::onBalloonClick), which opens the undone tab.
#pragma once

#include <string>
#include <string_view>

namespace qorvane::win32 {

class Tray;

class ReminderBalloon {
 public:
  explicit ReminderBalloon(Tray& tray) : tray_(tray) {}

  // Shows `title` and `body` (shortened to what the balloon holds). A newer
  // balloon takes the place of the one shown before, whatever its `id`.
  bool show(std::string_view id, const std::string& title, const std::string& body);
  // The id of the last balloon shown ("" before the first).
  const std::string& lastId() const { return lastId_; }

 private:
  Tray& tray_;
  std::string lastId_;
};

}  // namespace qorvane::win32
