// The global overlay key on X11: a passive grab of one key combination on the
// root window. The key goes to this program without moving the keyboard focus,
// so the game keeps it. A combination another client holds is reported as taken.
#pragma once

#include <X11/Xlib.h>
#include <gdk/gdk.h>

#include <functional>
#include <optional>

#include "hotkey.h"

namespace qorvane::gtk {

class OverlayHotkey {
 public:
  explicit OverlayHotkey(std::function<void()> onPress) : onPress_(std::move(onPress)) {}
  ~OverlayHotkey();
  OverlayHotkey(const OverlayHotkey&) = delete;
  OverlayHotkey& operator=(const OverlayHotkey&) = delete;

  // [main] Holds `wanted` in place of the combination held before (nullopt: none).
  HotkeyStatus grab(const std::optional<Hotkey>& wanted);

 private:
  void release();
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);

  std::function<void()> onPress_;
  std::optional<Hotkey> held_;
  HotkeyStatus status_ = HotkeyStatus::Off;
  Display* display_ = nullptr;
  KeyCode code_ = 0;
  unsigned modifiers_ = 0;
  bool filtering_ = false;
  bool down_ = false;  // between a press and its release (auto-repeat sends presses only)
};

}  // namespace qorvane::gtk
