// Starting with the desktop session: the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/com.qet.homework.desktop. The file is the truth;
// nothing about it is kept anywhere else.
#include <glib/gstdio.h>

#include "autostart.h"
#include "gtk_platform.h"
#include "own_paths.h"

namespace qorvane::gtk {

namespace {

std::string entryPath() { return autostartPath(g_get_user_config_dir()); }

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
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) return;
  // Written whole (a temporary file renamed into place): never half an entry.
  g_file_set_contents(path.c_str(), text->c_str(), static_cast<gssize>(text->size()), nullptr);
}

}  // namespace qorvane::gtk
