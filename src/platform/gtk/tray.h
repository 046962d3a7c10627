// The tray icon with its menu "열기" / "종료". On a session with a
// StatusNotifierItem host the icon is the program's own item on the session bus
// (sni_item.h); while no host shows it, it is a GtkStatusIcon in the legacy
// XEmbed tray. On both a left-button release shows the main window and the right
// button opens the menu.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "gobject_ptr.h"
#include "shell.h"
#include "sni_item.h"

namespace qorvane::gtk {

class Tray {
 public:
  enum class Kind { StatusNotifier, StatusIcon };

  // Creates the menu and the icon; nullptr with `error` set on failure.
  static std::unique_ptr<Tray> create(Shell& shell, GdkPixbuf* icon, std::string& error);

  // Where the icon is now.
  Kind kind() const { return item_ && item_->shown() ? Kind::StatusNotifier : Kind::StatusIcon; }
  std::vector<std::string> menuLabels() const;
  std::string tooltip() const;
  // The item's bus name ("" without a session bus).
  std::string itemBusName() const { return item_ ? item_->busName() : std::string(); }

  // The same paths the desktop takes: activate a menu entry, or a left-button
  // release on the icon.
  void activateMenuEntry(TrayMenuId id);
  void leftButtonReleased();

 private:
  explicit Tray(Shell& shell) : shell_(shell) {}
  bool showStatusIcon(bool visible);
  void popupMenuAt(int x, int y);
  static void onMenuActivate(GtkMenuItem*, gpointer);
  static gboolean onButtonRelease(GtkStatusIcon*, GdkEventButton*, gpointer);
  static void onPopupMenu(GtkStatusIcon*, guint button, guint time, gpointer);

  Shell& shell_;
  GObjectPtr<GdkPixbuf> icon_;
  OwnedWidgetPtr menu_;
  GtkWidget* openItem_ = nullptr;  // owned by the menu
  GtkWidget* quitItem_ = nullptr;
  GObjectPtr<GtkStatusIcon> statusIcon_;
  std::unique_ptr<StatusNotifierItem> item_;  // declared last: gone first
  int popupX_ = 0, popupY_ = 0;
};

}  // namespace qorvane::gtk
