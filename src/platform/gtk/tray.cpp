/*
 * Puts up the tray icon with its menu and turns what the user does there into onTrayEvent and
 * onTrayMenu calls on the shell. Tray::create builds a GTK menu and exports the same labels
 * through a StatusNotifierItem; if no host is there to show that item, a GtkStatusIcon is put up.
 * Later the item's hostChanged handler shows or hides the status icon. Signals and handlers hold a
 * plain pointer to the Tray, so it has to stay alive at one address while they can fire.
 */
#include "tray.h"

#include "shell_texts.h"
#include "tray_menu.h"

namespace qorvane::gtk {

namespace {

constexpr char kMenuIdKey[] = "qorvane-menu-id";

// Whether a StatusNotifierItem host is registered on the session bus. Never
// starts a service and waits at most half a second.
bool statusNotifierHostPresent() {
  // A bus that cannot be reached, a missing watcher, a timeout and a value of another type all
  // count as no host, which leads to the status icon.
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return false;
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr));
  if (!reply) return false;
  GVariantPtr boxed(g_variant_get_child_value(reply.get(), 0));
  GVariantPtr inner(g_variant_get_variant(boxed.get()));
  return g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(inner.get());
}

GtkWidget* menuItem(std::string_view text, TrayMenuId id) {
  GtkWidget* item = gtk_menu_item_new_with_label(std::string(text).c_str());
  if (!item) return nullptr;
  // Stored one higher, as missing data reads back as null: an id of 0 is kept as 1, while an item
  // without the key gives -1 in onMenuActivate and so is not mistaken for id 0.
  g_object_set_data(G_OBJECT(item), kMenuIdKey, GINT_TO_POINTER(static_cast<int>(id) + 1));
  gtk_widget_show(item);
  return item;
}

}  // namespace

std::unique_ptr<Tray> Tray::create(Shell& shell, GdkPixbuf* icon, std::string& error) {
  std::unique_ptr<Tray> tray(new Tray(shell));
  // The Tray takes a reference of its own, as showStatusIcon may need the picture long after this
  // call.
  if (icon) tray->icon_.reset(GDK_PIXBUF(g_object_ref(icon)));
  GtkWidget* menu = gtk_menu_new();
  if (!menu) {
    error = "the tray menu could not be created";
    return nullptr;
  }
  tray->menu_ = ownWidget(menu);
  std::vector<StatusNotifierItem::MenuEntry> exported;
  for (const TrayMenuEntry& entry : kTrayMenu) {
    GtkWidget* item = menuItem(entry.label, entry.id);
    if (!item) {
      error = "the tray menu could not be created";
      return nullptr;
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    g_signal_connect(item, "activate", G_CALLBACK(onMenuActivate), tray.get());
    if (entry.id == TrayMenuId::Open) tray->openItem_ = item;
    if (entry.id == TrayMenuId::Quit) tray->quitItem_ = item;
    // The bus item gets numbers and labels only; trayMenuIdOf turns a chosen number back into an
    // id in the handler below.
    exported.push_back({entry.number, std::string(entry.label)});
  }

  // The item on the session bus. It follows the watcher on its own; while no
  // host shows it, the legacy icon stands in (and hides again once one does).
  Tray* self = tray.get();
  StatusNotifierItem::Handlers handlers;
  handlers.activate = [self] { self->shell_.onTrayEvent(TrayEvent::LeftRelease); };
  handlers.menuEntry = [self](int number) { self->shell_.onTrayMenu(trayMenuIdOf(number)); };
  handlers.contextMenu = [self](int x, int y) { self->popupMenuAt(x, y); };
  handlers.hostChanged = [self](bool shown) { self->showStatusIcon(!shown); };
  // A null item is no failure yet: the status icon then stands in, as it does when there is an
  // item but no host. Only if that icon cannot be made either does create fail.
  tray->item_ = StatusNotifierItem::create(icon, std::string(kShellTitle), std::move(exported), std::move(handlers));

  // At start the host is asked directly, so a desktop with one never sees the
  // legacy icon come and go.
  if (!(tray->item_ && statusNotifierHostPresent()) && !tray->showStatusIcon(true)) {
    error = "the tray icon could not be created";
    return nullptr;
  }
  return tray;
}

// Makes the status icon the first time it is wanted and afterwards only shows or hides it. Hiding
// one that was never made succeeds at once; false comes back only when making it fails. A new icon
// starts visible, so the check at the end leaves it alone.
bool Tray::showStatusIcon(bool visible) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (!statusIcon_) {
    if (!visible) return true;
    statusIcon_.reset(icon_ ? gtk_status_icon_new_from_pixbuf(icon_.get()) : gtk_status_icon_new());
    if (!statusIcon_) return false;
    const std::string title(kShellTitle);
    gtk_status_icon_set_tooltip_text(statusIcon_.get(), title.c_str());
    gtk_status_icon_set_title(statusIcon_.get(), title.c_str());
    gtk_status_icon_set_name(statusIcon_.get(), "qorvane");
    g_signal_connect(statusIcon_.get(), "button-release-event", G_CALLBACK(onButtonRelease), this);
    g_signal_connect(statusIcon_.get(), "popup-menu", G_CALLBACK(onPopupMenu), this);
  }
  if (static_cast<bool>(gtk_status_icon_get_visible(statusIcon_.get())) != visible) {
    gtk_status_icon_set_visible(statusIcon_.get(), visible);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  return true;
}

std::vector<std::string> Tray::menuLabels() const {
  std::vector<std::string> labels;
  GListPtr children(gtk_container_get_children(GTK_CONTAINER(menu_.get())));
  for (GList* it = children.get(); it; it = it->next) {
    if (GTK_IS_MENU_ITEM(it->data)) labels.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(it->data)));
  }
  return labels;
}

// Reads from whichever icon kind() names; "" if no status icon was made or it has no text.
std::string Tray::tooltip() const {
  if (kind() == Kind::StatusNotifier) return item_->title();
  if (!statusIcon_) return "";
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GCharPtr text(gtk_status_icon_get_tooltip_text(statusIcon_.get()));
  G_GNUC_END_IGNORE_DEPRECATIONS
  return text ? text.get() : "";
}

void Tray::onMenuActivate(GtkMenuItem* item, gpointer data) {
  auto* self = static_cast<Tray*>(data);
  const int raw = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kMenuIdKey)) - 1;
  TrayMenuId id = TrayMenuId::Other;
  if (raw == static_cast<int>(TrayMenuId::Open)) id = TrayMenuId::Open;
  if (raw == static_cast<int>(TrayMenuId::Quit)) id = TrayMenuId::Quit;
  self->shell_.onTrayMenu(id);
}

// TRUE ends the signal for a left release; the rest is still reported, as Other, and passed on.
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

// A host that draws no menu of its own asks the item for one at a point of the
// screen: the same menu opens there.
void Tray::popupMenuAt(int x, int y) {
  // Kept in fields because the position function gets a single data pointer and reads them
  // whenever GTK places the menu.
  popupX_ = x;
  popupY_ = y;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_menu_popup(
      GTK_MENU(menu_.get()), nullptr, nullptr,
      [](GtkMenu*, gint* px, gint* py, gboolean* pushIn, gpointer data) {
        auto* self = static_cast<Tray*>(data);
        *px = self->popupX_;
        *py = self->popupY_;
        *pushIn = TRUE;  // kept on the screen
      },
      this, 0, gtk_get_current_event_time());
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// Goes through the item's own activate signal, so onMenuActivate runs as for a click. An id other
// than Open or Quit does nothing.
void Tray::activateMenuEntry(TrayMenuId id) {
  GtkWidget* item = id == TrayMenuId::Open ? openItem_ : id == TrayMenuId::Quit ? quitItem_ : nullptr;
  if (item) gtk_menu_item_activate(GTK_MENU_ITEM(item));
}

// With the status icon hidden or never made, this makes the same shell call as the bus item's
// activate handler; otherwise a made-up event goes through the real signal to onButtonRelease.
void Tray::leftButtonReleased() {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const bool statusIconShown = statusIcon_ && gtk_status_icon_get_visible(statusIcon_.get());
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!statusIconShown) {
    shell_.onTrayEvent(TrayEvent::LeftRelease);
    return;
  }
  GdkEventPtr event(gdk_event_new(GDK_BUTTON_RELEASE));
  // gdk_event_new leaves this field zero, and onButtonRelease would report button 0 as Other.
  event->button.button = GDK_BUTTON_PRIMARY;
  event->button.time = GDK_CURRENT_TIME;
  gboolean handled = FALSE;
  // The handlers run before this call returns, so the event may be freed at the end of the scope.
  g_signal_emit_by_name(statusIcon_.get(), "button-release-event", &event->button, &handled);
}

}  // namespace qorvane::gtk
