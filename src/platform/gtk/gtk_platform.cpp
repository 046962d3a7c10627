#include "gtk_platform.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

#include "app_info.h"
#include "overlay_hotkey.h"
#include "overlay_stacking.h"
#include "shell.h"
#include "web_rules.h"

namespace qorvane::gtk {

namespace {

GdkRGBA pageBackground() {
  return GdkRGBA{kBackgroundRgb[0] / 255.0, kBackgroundRgb[1] / 255.0, kBackgroundRgb[2] / 255.0, 1.0};
}

// Paints the whole overlay window fully transparent; the page draws on top.
gboolean clearTransparent(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

using MainJob = std::function<void()>;

gboolean runMainJob(gpointer data) {
  (*static_cast<MainJob*>(data))();
  return G_SOURCE_REMOVE;
}

}  // namespace

GtkPlatform::GtkPlatform(GtkApplication* app)
    : app_(app), pool_(std::make_unique<WorkerPool>(std::max(2u, std::thread::hardware_concurrency()))) {}

GtkPlatform::~GtkPlatform() {
  if (minuteTick_) g_source_remove(minuteTick_);
}

// ---- threads and the event loop -------------------------------------------

bool GtkPlatform::postToMain(std::function<void()> fn) {
  if (end_.ending()) return false;
  // Always through the loop, even from the main thread, so a job never runs
  // inside the handler that posted it.
  GSourcePtr source(g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  // The source owns the job: it is dropped with the source, run or not.
  g_source_set_callback(source.get(), runMainJob, CallbackBox<MainJob>::give(std::move(fn)),
                        CallbackBox<MainJob>::drop);
  g_source_attach(source.get(), nullptr);
  return true;
}

void GtkPlatform::runTask(std::function<void()> fn) { pool_->post(std::move(fn)); }

void GtkPlatform::quit(int status) {
  struct Steps : EndSteps {
    GtkPlatform& platform;
    explicit Steps(GtkPlatform& p) : platform(p) {}
    // An open save dialog is cancelled (and its download with it).
    void cancelModalDialogs() override {
      if (platform.activeChooser_) gtk_dialog_response(platform.activeChooser_, GTK_RESPONSE_CANCEL);
    }
    bool windowsExist() override { return platform.mainWindow_ || platform.overlayWindow_; }
    void closeOverlay() override {
      if (platform.overlayWindow_) gtk_widget_destroy(GTK_WIDGET(platform.overlayWindow_));
    }
    void hideMainWindow() override {
      if (platform.mainWindow_) gtk_widget_hide(GTK_WIDGET(platform.mainWindow_));
    }
    void endEventLoopAfter(std::chrono::milliseconds delay) override {
      if (delay.count() <= 0) {
        platform.finishQuit();
        return;
      }
      g_timeout_add(
          static_cast<guint>(delay.count()),
          [](gpointer self) -> gboolean {
            static_cast<GtkPlatform*>(self)->finishQuit();
            return G_SOURCE_REMOVE;
          },
          &platform);
    }
  } steps(*this);
  end_.quit(status, steps);
}

void GtkPlatform::finishQuit() { g_application_quit(G_APPLICATION(app_)); }

// ---- main window ------------------------------------------------------------

bool GtkPlatform::createMainWindow(GdkPixbuf* icon, std::string& error) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) {
    error = "the main window could not be created";
    return false;
  }
  mainWindow_ = GTK_WINDOW(window);
  gtk_application_add_window(app_, mainWindow_);
  gtk_window_set_title(mainWindow_, std::string(kProductName).c_str());
  gtk_window_set_role(mainWindow_, std::string(kMainLabel).c_str());
  gtk_window_set_default_size(mainWindow_, kMainWidth, kMainHeight);
  GdkGeometry hints{};
  hints.min_width = kMainMinWidth;
  hints.min_height = kMainMinHeight;
  gtk_window_set_geometry_hints(mainWindow_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(mainWindow_, TRUE);
  if (icon) gtk_window_set_icon(mainWindow_, icon);

  // The page colour behind everything, so the window is never white before the
  // first paint.
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  const std::string windowCss = "window { background-color: " + pageBackgroundHex() + "; }";
  gtk_css_provider_load_from_data(css.get(), windowCss.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  mainView_ = createView(/*overlay=*/false, nullptr);
  if (!mainView_) {
    error = "the web view could not be created";
    return false;
  }
  GdkRGBA background = pageBackground();
  webkit_web_view_set_background_color(mainView_, &background);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(mainView_));
  g_signal_connect(window, "destroy", G_CALLBACK(onMainDestroyed), this);

  webkit_web_view_load_uri(mainView_, std::string(kStartUrl).c_str());
  if (GdkScreen* screen = gtk_widget_get_screen(window)) {
    g_signal_connect(screen, "monitors-changed", G_CALLBACK(onMonitorsChanged), this);
  }
  if (startHidden_) {
    // Hidden in the tray: the page loads and runs; the window waits to be shown.
    gtk_widget_show(GTK_WIDGET(mainView_));
    return true;
  }
  gtk_widget_show_all(window);
  gtk_window_present(mainWindow_);
  gtk_widget_grab_focus(GTK_WIDGET(mainView_));
  return true;
}

void GtkPlatform::attachCloseHandler() {
  if (!mainWindow_ || closeHandlerAttached_) return;
  g_signal_connect(mainWindow_, "delete-event", G_CALLBACK(onDeleteEvent), this);
  closeHandlerAttached_ = true;
}

gboolean GtkPlatform::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  if (!self->shell_) return FALSE;
  // Hide: the close is cancelled (the shell has hidden the window). Quit: the
  // program is ending and takes the window with it; the window is kept until then
  // so its page's last stored values are written out.
  self->shell_->onMainCloseRequest();
  return TRUE;
}

void GtkPlatform::onMainDestroyed(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  self->mainWindow_ = nullptr;
  self->mainView_ = nullptr;
}

void GtkPlatform::showMainWindow() {
  if (!mainWindow_) return;
  if (!gtk_widget_get_visible(GTK_WIDGET(mainWindow_)) && hiddenPosition_) {
    int w = 0, h = 0;
    gtk_window_get_size(mainWindow_, &w, &h);
    const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(mainWindow_)));
    const Placement hidden{hiddenPosition_->first * scale, hiddenPosition_->second * scale,
                           static_cast<std::uint32_t>(std::max(0, w * scale)),
                           static_cast<std::uint32_t>(std::max(0, h * scale))};
    const Placement shown =
        showAgainAt(hidden, monitors(MonitorSource::MainWindow).value_or(std::vector<Monitor>{}), primaryMonitor());
    gtk_window_move(mainWindow_, physicalToLogicalPosition(shown.x, scale), physicalToLogicalPosition(shown.y, scale));
  }
  hiddenPosition_.reset();
  gtk_widget_show(GTK_WIDGET(mainWindow_));
  gtk_window_deiconify(mainWindow_);
  gtk_window_present(mainWindow_);
}

void GtkPlatform::hideMainWindow() {
  if (!mainWindow_) return;
  if (gtk_widget_get_visible(GTK_WIDGET(mainWindow_))) {
    int x = 0, y = 0;
    gtk_window_get_position(mainWindow_, &x, &y);
    hiddenPosition_ = std::make_pair(x, y);
  }
  gtk_widget_hide(GTK_WIDGET(mainWindow_));
  // Hand the heap pages the hidden window freed back to the system.
  malloc_trim(0);
}

bool GtkPlatform::mainWindowExists() { return mainWindow_ != nullptr; }

void GtkPlatform::destroyWindows() {
  // Each reply destroyed unanswered tells its page that the program ended.
  pendingReplies_.clear();
  if (overlayWindow_) gtk_widget_destroy(GTK_WIDGET(overlayWindow_));
  if (mainWindow_) gtk_widget_destroy(GTK_WIDGET(mainWindow_));
}

// ---- monitors -----------------------------------------------------------------

namespace {

Monitor toMonitor(GdkMonitor* monitor) {
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  Monitor m;
  m.x = geometry.x * scale;
  m.y = geometry.y * scale;
  m.width = static_cast<std::uint32_t>(std::max(0, geometry.width)) * static_cast<std::uint32_t>(scale);
  m.height = static_cast<std::uint32_t>(std::max(0, geometry.height)) * static_cast<std::uint32_t>(scale);
  if (const char* model = gdk_monitor_get_model(monitor)) m.name = model;
  return m;
}

}  // namespace

std::optional<std::vector<Monitor>> GtkPlatform::monitors(MonitorSource source) {
  GtkWindow* window = source == MonitorSource::Overlay ? overlayWindow_ : mainWindow_;
  if (!window) return std::nullopt;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!display) return std::nullopt;
  std::vector<Monitor> list;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) list.push_back(toMonitor(monitor));
  }
  return list;
}

// One change of the screen arrives as several signals (an output off, the
// screen's size): the shell hears of them once, after they have settled.
void GtkPlatform::onMonitorsChanged(GdkScreen*, gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  if (self->monitorsChangePending_ || !self->shell_) return;
  self->monitorsChangePending_ = true;
  self->postToMain([self] {
    self->monitorsChangePending_ = false;
    self->shell_->onMonitorsChanged();
  });
}

std::optional<Monitor> GtkPlatform::primaryMonitor() {
  GdkDisplay* display = mainWindow_ ? gtk_widget_get_display(GTK_WIDGET(mainWindow_)) : gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  if (!primary) return std::nullopt;
  return toMonitor(primary);
}

// ---- overlay window -----------------------------------------------------------

namespace {

// An empty input shape on the widget: GTK keeps it when it maps the window (a
// shape set on the GdkWindow directly would be replaced by GTK's own).
void applyEmptyInputShape(GtkWidget* window) {
  CairoRegionPtr empty(cairo_region_create());
  gtk_widget_input_shape_combine_region(window, empty.get());
}

constexpr char kClickThroughKey[] = "qorvane-click-through";

// Window managers that reparent (openbox among them) learn of a client's input
// shape only from the shape events that follow managing it, and until then their
// frame around the window still takes the clicks. Setting the shape once more
// after mapping tells them.
gboolean reapplyInputShapeOnMap(GtkWidget* window, GdkEvent*, gpointer) {
  if (g_object_get_data(G_OBJECT(window), kClickThroughKey)) applyEmptyInputShape(window);
  return FALSE;
}

}  // namespace

bool GtkPlatform::overlayExists() { return overlayWindow_ != nullptr; }

bool GtkPlatform::createOverlay() {
  if (overlayWindow_) return true;
  if (!mainView_) return false;  // the overlay shares the main view's web process
  // Override-redirect: the window manager neither stacks, frames, focuses nor
  // lists it, so a focused full-screen window cannot be put above it;
  // OverlayStacking raises it again when something comes above.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  if (!window) return false;
  GtkWindow* gw = GTK_WINDOW(window);
  gtk_window_set_role(gw, std::string(kOverlayLabel).c_str());

  GdkScreen* screen = gtk_widget_get_screen(window);
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "draw", G_CALLBACK(clearTransparent), nullptr);
  gtk_widget_add_events(window, GDK_STRUCTURE_MASK);
  g_signal_connect(window, "map-event", G_CALLBACK(reapplyInputShapeOnMap), nullptr);

  gtk_window_set_decorated(gw, FALSE);
  gtk_window_set_keep_above(gw, TRUE);
  gtk_window_set_skip_taskbar_hint(gw, TRUE);
  gtk_window_set_skip_pager_hint(gw, TRUE);
  gtk_window_set_resizable(gw, TRUE);
  gtk_window_set_accept_focus(gw, FALSE);
  gtk_window_set_focus_on_map(gw, FALSE);

  WebKitWebView* view = createView(/*overlay=*/true, mainView_);
  if (!view) {
    gtk_widget_destroy(window);
    return false;
  }
  GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &transparent);
  gtk_widget_set_can_focus(GTK_WIDGET(view), FALSE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));

  overlayWindow_ = gw;
  overlayView_ = view;
  g_signal_connect(window, "destroy", G_CALLBACK(onOverlayDestroyed), this);
  overlayStacking_ = std::make_unique<OverlayStacking>(gw);
  overlayTick_ = g_timeout_add(
      static_cast<guint>(kPanelReadInterval.count()),
      [](gpointer self) -> gboolean {
        auto* platform = static_cast<GtkPlatform*>(self);
        if (platform->shell_) platform->shell_->onOverlayTick();
        return G_SOURCE_CONTINUE;
      },
      this);
  compositedHandler_ = g_signal_connect(screen, "composited-changed", G_CALLBACK(+[](GdkScreen*, gpointer self) {
                                          auto* platform = static_cast<GtkPlatform*>(self);
                                          if (platform->shell_) platform->shell_->onCompositingChanged();
                                        }),
                                        this);
  webkit_web_view_load_uri(view, std::string(kStartUrl).c_str());
  return true;
}

void GtkPlatform::onOverlayDestroyed(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  self->overlayWindow_ = nullptr;
  self->overlayView_ = nullptr;
  self->overlayStacking_.reset();
  if (self->overlayTick_) g_source_remove(self->overlayTick_);
  self->overlayTick_ = 0;
  if (self->compositedHandler_) g_signal_handler_disconnect(gdk_screen_get_default(), self->compositedHandler_);
  self->compositedHandler_ = 0;
}

void GtkPlatform::moveOverlay(std::int32_t x, std::int32_t y) {
  if (!overlayWindow_) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(overlayWindow_));
  gtk_window_move(overlayWindow_, physicalToLogicalPosition(x, scale), physicalToLogicalPosition(y, scale));
}

void GtkPlatform::resizeOverlay(std::uint32_t width, std::uint32_t height) {
  if (!overlayWindow_ || width == 0 || height == 0) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(overlayWindow_));
  const int w = physicalToLogicalSize(width, scale);
  const int h = physicalToLogicalSize(height, scale);
  // The size is fixed by hints rather than by a window that cannot be resized: a
  // window that cannot be resized never gets smaller than its content, and the
  // page drawn without the GPU compositor asks for the size it last had, so the
  // overlay could not move to a smaller monitor. The resize request moves a window
  // that is already shown.
  GdkGeometry hints{};
  hints.min_width = hints.max_width = w;
  hints.min_height = hints.max_height = h;
  gtk_window_set_geometry_hints(overlayWindow_, nullptr, &hints,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_default_size(overlayWindow_, w, h);
  gtk_window_resize(overlayWindow_, w, h);
}

void GtkPlatform::makeOverlayClickThrough() {
  if (!overlayWindow_) return;
  GtkWidget* window = GTK_WIDGET(overlayWindow_);
  g_object_set_data(G_OBJECT(window), kClickThroughKey, GINT_TO_POINTER(1));
  applyEmptyInputShape(window);
}

void GtkPlatform::showOverlay() {
  if (!overlayWindow_) return;
  gtk_widget_show(GTK_WIDGET(overlayWindow_));
}

bool GtkPlatform::overlayVisible() { return overlayWindow_ && gtk_widget_get_visible(GTK_WIDGET(overlayWindow_)); }

void GtkPlatform::hideOverlay() {
  if (!overlayWindow_) return;
  gtk_widget_hide(GTK_WIDGET(overlayWindow_));
}

void GtkPlatform::closeOverlay() {
  if (!overlayWindow_) return;
  gtk_widget_destroy(GTK_WIDGET(overlayWindow_));  // the destroy handler clears the pointers
}

}  // namespace qorvane::gtk
