// The tray icon as a StatusNotifierItem on the session bus (org.kde.StatusNotifierItem),
// with its menu exported through dbusmenu (com.canonical.dbusmenu). The item is
// not a menu: a host sends a left click as Activate and opens the exported menu
// on the right button, so the two buttons do what they do on the legacy tray.
//
// The item registers with org.kde.StatusNotifierWatcher whenever a watcher owns
// that name (again after a panel restarts) and tells its owner whether a host
// shows it, so the owner can fall back to the XEmbed icon while none does.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gobject_ptr.h"

namespace qorvane::gtk {

class StatusNotifierItem {
 public:
  struct MenuEntry {
    int id;             // dbusmenu id, above 0 (0 is the root)
    std::string label;  // shown as given; an underscore in it is doubled
  };
  struct Handlers {
    std::function<void()> activate;                 // left click (Activate)
    std::function<void(int id)> menuEntry;          // a menu entry was clicked
    std::function<void(int x, int y)> contextMenu;  // a host without dbusmenu asks for the menu
    std::function<void(bool shown)> hostChanged;    // whether a host now shows the item
  };

  // Exports the item and its menu on the session bus and starts watching for a
  // watcher. nullptr when there is no session bus or the objects cannot be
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
  std::vector<std::string> menuLabels() const;

  // The icon as the item's IconPixmap: (width, height, ARGB32 bytes in network
  // byte order). Exposed for the tests of the conversion.
  static GVariantPtr iconPixmaps(GdkPixbuf* icon);

 private:
  StatusNotifierItem() = default;
  bool exportObjects(std::string& error);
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
  static void onMenuCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
                         GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onMenuProperty(GDBusConnection*, const char*, const char*, const char*, const char* property,
                                  GError**, gpointer self);
  GVariant* menuItemProperties(int id, GVariant* wanted) const;  // a{sv}, floating

  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> cancellable_;
  std::string busName_;
  std::string title_;
  std::vector<MenuEntry> entries_;
  Handlers handlers_;
  GVariantPtr pixmaps_;
  guint ownId_ = 0;
  guint watchId_ = 0;
  guint itemObjectId_ = 0;
  guint menuObjectId_ = 0;
  guint hostSignalId_ = 0;
  std::string watcherOwner_;  // unique name of the watcher the item is registered with
  bool shown_ = false;
};

}  // namespace qorvane::gtk
