// Keeps the overlay window above every window the window manager stacks, a
// focused full-screen game among them. The overlay is an override-redirect
// window (the window manager neither stacks, focuses nor lists it); whenever
// the stacking of the root window's children changes, it is raised again if a
// managed window has come above it.
#pragma once

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include "overlay_window.h"

namespace qorvane::gtk {

class OverlayStacking {
 public:
  // Watches the stacking for `overlay` (an X11 window; elsewhere it does nothing).
  explicit OverlayStacking(GtkWindow* overlay);
  ~OverlayStacking();
  OverlayStacking(const OverlayStacking&) = delete;
  OverlayStacking& operator=(const OverlayStacking&) = delete;

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);
  static gboolean runCheck(gpointer self);  // the pending look, once
  void schedule();
  void check();

  GtkWindow* overlay_;
  Display* display_ = nullptr;
  Window root_ = 0;
  long rootMaskBefore_ = 0;
  guint pending_ = 0;  // the idle check, or the retry once the budget allows
  RaiseBudget budget_;
};

}  // namespace qorvane::gtk
