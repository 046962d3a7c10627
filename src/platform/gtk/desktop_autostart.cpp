// Starting with the desktop session: the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/com.qet.homework.desktop. The file is the truth;
// nothing about it is kept anywhere else.
#include <glib/gstdio.h>

#include "autostart.h"
#include "gtk_platform.h"

namespace qorvane::gtk {

namespace {

std::string entryPath() { return autostartPath(g_get_user_config_dir()); }

// This program's own file ("/usr/bin/qorvane"); empty when it cannot be told.
std::string ownExecutable() {
  gchar* target = g_file_read_link("/proc/self/exe", nullptr);
  if (!target) return {};
  std::string path(target);
  g_free(target);
  // A program replaced while it runs (a package upgrade) reads as "… (deleted)".
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    path.resize(path.size() - kDeleted.size());
  }
  return path;
}

}  // namespace

bool GtkPlatform::autostartEnabled() { return g_file_test(entryPath().c_str(), G_FILE_TEST_IS_REGULAR); }

void GtkPlatform::setAutostart(bool enabled) {
  const std::string path = entryPath();
  if (!enabled) {
    g_unlink(path.c_str());
    return;
  }
  auto text = autostartEntry(ownExecutable());
  if (!text) return;
  gchar* folder = g_path_get_dirname(path.c_str());
  const bool made = g_mkdir_with_parents(folder, 0700) == 0;
  g_free(folder);
  if (!made) return;
  // Written whole (a temporary file renamed into place): never half an entry.
  g_file_set_contents(path.c_str(), text->c_str(), static_cast<gssize>(text->size()), nullptr);
}

}  // namespace qorvane::gtk
