/*
 * Watches the X root window for stacking changes and raises the overlay again when a managed
 * window lies above it; it also cuts the overlay to a shape and asks its page for the panel's box.
 * An event goes from the filter to an idle source and from there to one look at the root's
 * children, whose result decides on a raise. A raise the budget refuses comes back to the same
 * look by a timer. Both kinds of wait share pending_, so at most one source is waiting, and the
 * destructor has one to remove.
 */
#include "overlay_stacking.h"

#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "gtk_platform.h"

namespace qorvane::gtk {

namespace {

// A raise refused by the budget is tried again this much later.
constexpr guint kRaiseRetryMs = 1000;

}  // namespace

OverlayStacking::OverlayStacking(GtkWindow* overlay) : overlay_(overlay) {
  GdkDisplay* gdk = gtk_widget_get_display(GTK_WIDGET(overlay));
  // On a display that is not X11, display_ stays null and no filter is installed, so no other
  // method is ever reached; the destructor tests the same pointer.
  if (!gdk || !GDK_IS_X11_DISPLAY(gdk)) return;
  display_ = GDK_DISPLAY_XDISPLAY(gdk);
  root_ = DefaultRootWindow(display_);
  // Restacking, mapping and circulating of the root's children are told to
  // whoever selects SubstructureNotify on the root; other selections stay.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, root_, &attributes)) rootMaskBefore_ = attributes.your_event_mask;
  // XSelectInput replaces this connection's whole mask on the root, so the bits read before are
  // kept in; without them other code in the process would stop getting its root events.
  XSelectInput(display_, root_, rootMaskBefore_ | SubstructureNotifyMask);
  gdk_window_add_filter(nullptr, filter, this);
}

OverlayStacking::~OverlayStacking() {
  if (!display_) return;
  // The filter and the waiting source hold a bare pointer to this object, so both go before it
  // does.
  gdk_window_remove_filter(nullptr, filter, this);
  if (pending_) g_source_remove(pending_);
  XSelectInput(display_, root_, rootMaskBefore_);
}

GdkFilterReturn OverlayStacking::filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* self = static_cast<OverlayStacking*>(data);
  const auto* event = static_cast<XEvent*>(xevent);
  switch (event->type) {
    case ConfigureNotify:
    case MapNotify:
    case CirculateNotify:
    case ReparentNotify:
      // The same event types also arrive for windows that select their own structure events. Those
      // carry that window here, while a change among the root's children carries the root.
      if (event->xany.window == self->root_) self->schedule();
      break;
    default: break;
  }
  return GDK_FILTER_CONTINUE;
}

gboolean OverlayStacking::runCheck(gpointer data) {
  auto* self = static_cast<OverlayStacking*>(data);
  // Cleared before the look, since check() may store a retry timer here; clearing it afterwards
  // would lose the timer's id.
  self->pending_ = 0;
  self->check();
  return G_SOURCE_REMOVE;
}

// One look at the stacking after a burst of changes (a window manager restacks
// several windows at once).
void OverlayStacking::schedule() {
  // A waiting retry also holds back new looks, so a change during that time is seen when the timer
  // fires.
  if (pending_) return;
  pending_ = g_idle_add(runCheck, this);
}

void OverlayStacking::check() {
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(overlay_));
  if (!own || !gtk_widget_get_mapped(GTK_WIDGET(overlay_))) return;
  const Window overlay = GDK_WINDOW_XID(own);
  GdkDisplay* gdk = gdk_x11_lookup_xdisplay(display_);
  // Other clients' windows can vanish between the query and the attribute calls; without the trap,
  // the resulting X error would end the program.
  gdk_x11_display_error_trap_push(gdk);
  Window rootOut = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<StackedWindow> stack;
  // XQueryTree lists children from bottom to top. With A, overlay, B, the stack becomes overlay,
  // B; if the overlay is not among them, it stays empty.
  if (XQueryTree(display_, root_, &rootOut, &parent, &children, &count)) {
    bool seenOwn = false;
    for (unsigned i = 0; i < count; ++i) {
      seenOwn = seenOwn || children[i] == overlay;
      if (!seenOwn) continue;  // only what lies above the overlay matters
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display_, children[i], &attributes)) continue;  // gone meanwhile
      stack.push_back(
          StackedWindow{children[i], attributes.override_redirect != 0, attributes.map_state == IsViewable});
    }
    if (children) XFree(children);
  }
  gdk_x11_display_error_trap_pop_ignored(gdk);
  if (!overlayNeedsRaise(stack, overlay)) return;
  if (!budget_.take(std::chrono::steady_clock::now())) {
    // The retry looks at the stacking afresh, so nothing is raised if the other window has gone by
    // then.
    pending_ = g_timeout_add(kRaiseRetryMs, runCheck, this);
    return;
  }
  gdk_window_raise(own);
}

// ---- what the overlay shows of itself -------------------------------------------

bool GtkPlatform::compositing() {
  GdkScreen* screen = gdk_screen_get_default();
  return screen && gdk_screen_is_composited(screen);
}

void GtkPlatform::shapeOverlay(const std::optional<Placement>& part) {
  if (!overlayWindow_) return;
  GtkWidget* widget = GTK_WIDGET(overlayWindow_);
  gtk_widget_realize(widget);
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkDisplay* gdk = gtk_widget_get_display(widget);
  if (!window || !gdk || !GDK_IS_X11_DISPLAY(gdk)) return;
  // The bounding shape is set on the X window itself: GDK keeps a shape of its
  // own that it does not always hand on again once it has been unset.
  Display* display = GDK_DISPLAY_XDISPLAY(gdk);
  const Window xid = GDK_WINDOW_XID(window);
  gdk_x11_display_error_trap_push(gdk);
  // No part means the whole window shows again, while a part of zero width or height leaves
  // nothing of it visible.
  if (!part) {
    XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    // X counts device pixels: at scale 2, a part at 10,20 of 100×50 becomes 20,40 of 200×100.
    const int scale = std::max(1, gtk_widget_get_scale_factor(widget));
    XRectangle box{static_cast<short>(part->x * scale), static_cast<short>(part->y * scale),
                   static_cast<unsigned short>(part->width * static_cast<unsigned>(scale)),
                   static_cast<unsigned short>(part->height * static_cast<unsigned>(scale))};
    XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, &box, part->width && part->height ? 1 : 0, ShapeSet,
                            Unsorted);
  }
  gdk_x11_display_error_trap_pop_ignored(gdk);
}

void GtkPlatform::readOverlayPanel(std::function<void(std::optional<PanelBox>)> done) {
  using Done = std::function<void(std::optional<PanelBox>)>;
  if (!overlayView_) {
    // Posted rather than called at once, so the caller gets its answer after this method returns,
    // as it does from the page.
    postToMain([done = std::move(done)] { done(std::nullopt); });
    return;
  }
  webkit_web_view_evaluate_javascript(
      overlayView_, kPanelBoxScript.data(), static_cast<gssize>(kPanelBoxScript.size()), nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto answer = CallbackBox<Done>::take(data);
        std::optional<PanelBox> box;
        // A script that failed gives null here, and the caller then gets nullopt, as for an answer
        // that is not text.
        GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
        if (value && jsc_value_is_string(value.get())) {
          GCharPtr text(jsc_value_to_string(value.get()));
          if (text) box = parsePanelBox(text.get());
        }
        (*answer)(box);
      },
      CallbackBox<Done>::give(std::move(done)));
}

}  // namespace qorvane::gtk
