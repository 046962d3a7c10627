#include "tray.h"

#include <libayatana-appindicator/app-indicator.h>

#include "app_info.h"
#include "icon.h"

namespace qorvane::gtk {

namespace {

constexpr char kOpenText[] = "열기";
constexpr char kQuitText[] = "종료";
constexpr char kMenuIdKey[] = "qorvane-menu-id";

// Whether a StatusNotifierItem host is registered on the session bus. Never
// starts a service and waits at most half a second.
bool statusNotifierHostPresent() {
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return false;
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr));
  if (!reply) return false;
  GVariant* rawInner = nullptr;
  g_variant_get(reply.get(), "(v)", &rawInner);
  GVariantPtr inner(rawInner);
  return inner && g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(inner.get());
}

GtkWidget* menuItem(const char* text, TrayMenuId id) {
  GtkWidget* item = gtk_menu_item_new_with_label(text);
  g_object_set_data(G_OBJECT(item), kMenuIdKey, GINT_TO_POINTER(static_cast<int>(id) + 1));
  gtk_widget_show(item);
  return item;
}

}  // namespace

std::unique_ptr<Tray> Tray::create(Shell& shell, GdkPixbuf* icon, std::string& error) {
  std::unique_ptr<Tray> tray(new Tray(shell));
  tray->openItem_ = menuItem(kOpenText, TrayMenuId::Open);
  tray->quitItem_ = menuItem(kQuitText, TrayMenuId::Quit);
  tray->menu_ = ownWidget(gtk_menu_new());
  if (!tray->menu_ || !tray->openItem_ || !tray->quitItem_) {
    error = "the tray menu could not be created";
    return nullptr;
  }
  gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_.get()), tray->openItem_);
  gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_.get()), tray->quitItem_);
  g_signal_connect(tray->openItem_, "activate", G_CALLBACK(onMenuActivate), tray.get());
  g_signal_connect(tray->quitItem_, "activate", G_CALLBACK(onMenuActivate), tray.get());

  const std::string title(kProductName);
  if (statusNotifierHostPresent()) {
    // The host asks for the icon by name; give it a theme folder with our image.
    const std::string iconDir = std::string(g_get_user_cache_dir()) + "/qorvane/tray-icons";
    const bool iconWritten = writeAppIconPng(icon, iconDir, "qorvane-tray");
    AppIndicator* indicator = app_indicator_new("qorvane", iconWritten ? "qorvane-tray" : "application-x-executable",
                                                APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (indicator) {
      if (iconWritten) app_indicator_set_icon_theme_path(indicator, iconDir.c_str());
      app_indicator_set_title(indicator, title.c_str());
      tray->indicator_.reset(G_OBJECT(indicator));
      app_indicator_set_menu(indicator, GTK_MENU(tray->menu_.get()));
      app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
      tray->kind_ = Kind::StatusNotifier;
      return tray;
    }
  }

  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  tray->statusIcon_.reset(icon ? gtk_status_icon_new_from_pixbuf(icon) : gtk_status_icon_new());
  GtkStatusIcon* statusIcon = tray->statusIcon_.get();
  if (!statusIcon) {
    error = "the tray icon could not be created";
    return nullptr;
  }
  gtk_status_icon_set_tooltip_text(statusIcon, title.c_str());
  gtk_status_icon_set_title(statusIcon, title.c_str());
  gtk_status_icon_set_name(statusIcon, "qorvane");
  gtk_status_icon_set_visible(statusIcon, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_signal_connect(statusIcon, "button-release-event", G_CALLBACK(onButtonRelease), tray.get());
  g_signal_connect(statusIcon, "popup-menu", G_CALLBACK(onPopupMenu), tray.get());
  tray->kind_ = Kind::StatusIcon;
  return tray;
}

std::vector<std::string> Tray::menuLabels() const {
  std::vector<std::string> labels;
  GListPtr children(gtk_container_get_children(GTK_CONTAINER(menu_.get())));
  for (GList* it = children.get(); it; it = it->next) {
    if (GTK_IS_MENU_ITEM(it->data)) labels.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(it->data)));
  }
  return labels;
}

std::string Tray::tooltip() const {
  if (statusIcon_) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GCharPtr text(gtk_status_icon_get_tooltip_text(statusIcon_.get()));
    G_GNUC_END_IGNORE_DEPRECATIONS
    return text ? text.get() : "";
  }
  const char* title = indicator_ ? app_indicator_get_title(APP_INDICATOR(indicator_.get())) : nullptr;
  return title ? title : "";
}

void Tray::onMenuActivate(GtkMenuItem* item, gpointer data) {
  auto* self = static_cast<Tray*>(data);
  const int raw = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kMenuIdKey)) - 1;
  TrayMenuId id = TrayMenuId::Other;
  if (raw == static_cast<int>(TrayMenuId::Open)) id = TrayMenuId::Open;
  if (raw == static_cast<int>(TrayMenuId::Quit)) id = TrayMenuId::Quit;
  self->shell_.onTrayMenu(id);
}

gboolean Tray::onButtonRelease(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<Tray*>(data);
  // Only the left button's release counts; a double click brings two releases,
  // and showing a shown window again changes nothing.
  const bool left = event && event->type == GDK_BUTTON_RELEASE && event->button == GDK_BUTTON_PRIMARY;
  self->shell_.onTrayEvent(left ? TrayEvent::LeftRelease : TrayEvent::Other);
  return left ? TRUE : FALSE;
}

void Tray::onPopupMenu(GtkStatusIcon* icon, guint button, guint time, gpointer data) {
  auto* self = static_cast<Tray*>(data);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_menu_popup(GTK_MENU(self->menu_.get()), nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void Tray::activateMenuEntry(TrayMenuId id) {
  GtkWidget* item = id == TrayMenuId::Open ? openItem_ : id == TrayMenuId::Quit ? quitItem_ : nullptr;
  if (item) gtk_menu_item_activate(GTK_MENU_ITEM(item));
}

void Tray::leftButtonReleased() {
  if (!statusIcon_) {
    shell_.onTrayEvent(TrayEvent::LeftRelease);
    return;
  }
  GdkEventPtr event(gdk_event_new(GDK_BUTTON_RELEASE));
  event->button.button = GDK_BUTTON_PRIMARY;
  event->button.time = GDK_CURRENT_TIME;
  gboolean handled = FALSE;
  g_signal_emit_by_name(statusIcon_.get(), "button-release-event", &event->button, &handled);
}

}  // namespace qorvane::gtk
