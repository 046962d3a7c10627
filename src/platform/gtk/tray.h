// The tray icon with its menu "열기" / "종료". On a session with a
// StatusNotifierItem host the icon goes there (its host opens the menu on a
// click); otherwise it is a GtkStatusIcon in the legacy XEmbed tray, where a
// left-button release shows the window and the right button opens the menu.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "gobject_ptr.h"
#include "shell.h"

namespace qorvane::gtk {

class Tray {
 public:
  enum class Kind { StatusNotifier, StatusIcon };

  // Creates the menu and the icon; nullptr with `error` set on failure.
  static std::unique_ptr<Tray> create(Shell& shell, GdkPixbuf* icon, std::string& error);

  Kind kind() const { return kind_; }
  std::vector<std::string> menuLabels() const;
  std::string tooltip() const;

  // The same paths the desktop takes: activate a menu entry, or a left-button
  // release on the icon.
  void activateMenuEntry(TrayMenuId id);
  void leftButtonReleased();

 private:
  explicit Tray(Shell& shell) : shell_(shell) {}
  static void onMenuActivate(GtkMenuItem*, gpointer);
  static gboolean onButtonRelease(GtkStatusIcon*, GdkEventButton*, gpointer);
  static void onPopupMenu(GtkStatusIcon*, guint button, guint time, gpointer);

  Shell& shell_;
  Kind kind_ = Kind::StatusIcon;
  OwnedWidgetPtr menu_;
  GtkWidget* openItem_ = nullptr;  // owned by the menu
  GtkWidget* quitItem_ = nullptr;
  GObjectPtr<GtkStatusIcon> statusIcon_;
  GObjectPtr<GObject> indicator_;
};

}  // namespace qorvane::gtk
