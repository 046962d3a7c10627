#include "overlay_hotkey.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <array>
#include <string>

#include "gtk_platform.h"
#include "shell.h"

namespace qorvane::gtk {

namespace {

constexpr unsigned kWatchedModifiers = ControlMask | Mod1Mask | ShiftMask | Mod4Mask;

// The X keysym name of a key in the stored form.
std::string keysymName(const std::string& key) {
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return std::string(1, static_cast<char>(key[0] - 'A' + 'a'));
  if (key == "Space") return "space";
  if (key == "PageUp") return "Prior";
  if (key == "PageDown") return "Next";
  return key;  // digits, F1…F24, Insert, Delete, Home, End, Up, Down, Left, Right, Pause
}

// The modifier bit of Num Lock, which the grab must ignore like Caps Lock.
unsigned numLockMask(Display* display) {
  unsigned mask = 0;
  const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (numLock && map->modifiermap[modifier * map->max_keypermod + k] == numLock) mask = 1u << modifier;
    }
  }
  XFreeModifiermap(map);
  return mask;
}

std::array<unsigned, 4> lockVariants(Display* display) {
  const unsigned num = numLockMask(display);
  return {0u, static_cast<unsigned>(LockMask), num, LockMask | num};
}

}  // namespace

OverlayHotkey::~OverlayHotkey() {
  release();
  if (filtering_) gdk_window_remove_filter(nullptr, filter, this);
}

void OverlayHotkey::release() {
  if (!held_ || !display_ || status_ != HotkeyStatus::Ok) {
    held_.reset();
    return;
  }
  GdkDisplay* gdk = gdk_x11_lookup_xdisplay(display_);
  if (gdk) gdk_x11_display_error_trap_push(gdk);
  for (unsigned extra : lockVariants(display_))
    XUngrabKey(display_, code_, modifiers_ | extra, DefaultRootWindow(display_));
  XSync(display_, False);
  if (gdk) gdk_x11_display_error_trap_pop_ignored(gdk);
  held_.reset();
  down_ = false;
}

HotkeyStatus OverlayHotkey::grab(const std::optional<Hotkey>& wanted) {
  // The same combination asked again (the page says it at start and on every
  // change): kept while held, tried again when it was taken before.
  if (wanted && held_ && *wanted == *held_ && status_ == HotkeyStatus::Ok) return status_;
  release();
  if (!wanted) return status_ = HotkeyStatus::Off;

  GdkDisplay* gdk = gdk_display_get_default();
  if (!gdk || !GDK_IS_X11_DISPLAY(gdk)) return status_ = HotkeyStatus::Unavailable;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk);
  const KeySym sym = XStringToKeysym(keysymName(wanted->key).c_str());
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
  if (!code) return status_ = HotkeyStatus::Unavailable;
  unsigned modifiers = 0;
  if (wanted->ctrl) modifiers |= ControlMask;
  if (wanted->alt) modifiers |= Mod1Mask;
  if (wanted->shift) modifiers |= ShiftMask;
  if (wanted->super) modifiers |= Mod4Mask;

  const Window root = DefaultRootWindow(display);
  const auto variants = lockVariants(display);
  gdk_x11_display_error_trap_push(gdk);
  for (unsigned extra : variants) XGrabKey(display, code, modifiers | extra, root, False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  if (gdk_x11_display_error_trap_pop(gdk) != 0) {
    // BadAccess: another client holds the combination. Give back what this one got.
    gdk_x11_display_error_trap_push(gdk);
    for (unsigned extra : variants) XUngrabKey(display, code, modifiers | extra, root);
    XSync(display, False);
    gdk_x11_display_error_trap_pop_ignored(gdk);
    return status_ = HotkeyStatus::Taken;
  }
  if (!filtering_) {
    gdk_window_add_filter(nullptr, filter, this);
    filtering_ = true;
  }
  display_ = display;
  code_ = code;
  modifiers_ = modifiers;
  held_ = wanted;
  down_ = false;
  return status_ = HotkeyStatus::Ok;
}

GdkFilterReturn OverlayHotkey::filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* self = static_cast<OverlayHotkey*>(data);
  auto* event = static_cast<XEvent*>(xevent);
  if (!self->held_ || (event->type != KeyPress && event->type != KeyRelease)) return GDK_FILTER_CONTINUE;
  if (event->xkey.keycode != self->code_) return GDK_FILTER_CONTINUE;
  if (event->type == KeyRelease) {
    // The modifiers may be let go first (the release then carries none): the
    // key's own release ends the press whatever is still held.
    if (!self->down_) return GDK_FILTER_CONTINUE;
    self->down_ = false;
    return GDK_FILTER_REMOVE;
  }
  if ((event->xkey.state & kWatchedModifiers) != self->modifiers_) return GDK_FILTER_CONTINUE;
  if (!self->down_) {
    self->down_ = true;
    self->onPress_();
  }
  return GDK_FILTER_REMOVE;
}

HotkeyStatus GtkPlatform::grabOverlayHotkey(const std::optional<Hotkey>& hotkey) {
  if (!hotkey_) {
    hotkey_ = std::make_unique<OverlayHotkey>([this] {
      if (shell_) shell_->onOverlayHotkey();
    });
  }
  if (!minuteTick_) {
    // A key another program holds is tried again now and then (the shell decides when).
    minuteTick_ = g_timeout_add_seconds(
        static_cast<guint>(kHotkeyRetryInterval.count()),
        [](gpointer self) -> gboolean {
          auto* platform = static_cast<GtkPlatform*>(self);
          if (platform->shell()) platform->shell()->onMinuteTick();
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  return hotkey_->grab(hotkey);
}

}  // namespace qorvane::gtk

namespace qorvane::gtk {

bool GtkPlatform::onXwayland() {
  // The program always draws through X11; a Wayland session's compositor gives
  // its X11 clients XWayland and names its own socket in the environment.
  const char* wayland = g_getenv("WAYLAND_DISPLAY");
  GdkDisplay* display = gdk_display_get_default();
  return wayland && *wayland && display && GDK_IS_X11_DISPLAY(display);
}

}  // namespace qorvane::gtk
