// The tray icon as a StatusNotifierItem on the session bus (org.kde.StatusNotifierItem),
// with its menu served by libdbusmenu-glib (com.canonical.dbusmenu) at the path
// the item's Menu property names. The item is not a menu: a host sends a left
// click as Activate and opens the served menu on the right button, so the two
// buttons do what they do on the legacy tray.
//
// The item registers with org.kde.StatusNotifierWatcher whenever a watcher owns
// that name (again after a panel restarts) and tells its owner whether a host
// shows it, so the owner can fall back to the XEmbed icon while none does.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gobject_ptr.h"

namespace qorvane::gtk {

class StatusNotifierItem {
 public:
  struct MenuEntry {
    int id;             // the entry's number in the served menu, above 0 (0 is the root)
    std::string label;  // shown as given; an underscore in it is doubled
  };
  struct Handlers {
    std::function<void()> activate;                 // left click (Activate)
    std::function<void(int id)> menuEntry;          // a menu entry was clicked
    std::function<void(int x, int y)> contextMenu;  // a host without dbusmenu asks for the menu
    std::function<void(bool shown)> hostChanged;    // whether a host now shows the item
  };

  // Exports the item and serves its menu on the session bus and starts watching
  // for a watcher. nullptr when there is no session bus or the item cannot be
  // exported; the caller then uses another icon.
  static std::unique_ptr<StatusNotifierItem> create(GdkPixbuf* icon, const std::string& title,
                                                    std::vector<MenuEntry> entries, Handlers handlers);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Whether a watcher with a registered host has accepted the item.
  bool shown() const { return shown_; }
  const std::string& busName() const { return busName_; }
  const std::string& title() const { return title_; }

  // The icon as the item's IconPixmap: (width, height, ARGB32 bytes in network
  // byte order). Exposed for the tests of the conversion.
  static GVariantPtr iconPixmaps(GdkPixbuf* icon);

 private:
  StatusNotifierItem() = default;
  bool exportObjects(std::string& error);
  void serveMenu(const std::vector<MenuEntry>& entries);
  void registerWith(const char* watcherOwner);
  void checkHost();
  void setShown(bool shown);

  static void onWatcherAppeared(GDBusConnection*, const char* name, const char* owner, gpointer self);
  static void onWatcherVanished(GDBusConnection*, const char* name, gpointer self);
  static void onWatcherSignal(GDBusConnection*, const char*, const char*, const char*, const char* signal, GVariant*,
                              gpointer self);
  static void onItemCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
                         GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onItemProperty(GDBusConnection*, const char*, const char*, const char*, const char* property,
                                  GError**, gpointer self);
  static void onMenuEntryActivated(DbusmenuMenuitem* entry, guint timestamp, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> cancellable_;
  std::string busName_;
  std::string title_;
  Handlers handlers_;
  GVariantPtr pixmaps_;
  GObjectPtr<DbusmenuServer> menu_;
  std::vector<GObjectPtr<DbusmenuMenuitem>> menuEntries_;  // the root's children, in order
  guint ownId_ = 0;
  guint watchId_ = 0;
  guint itemObjectId_ = 0;
  guint hostSignalId_ = 0;
  std::string watcherOwner_;  // unique name of the watcher the item is registered with
  bool shown_ = false;
};

}  // namespace qorvane::gtk
