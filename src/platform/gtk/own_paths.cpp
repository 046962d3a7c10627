/*
 * Builds the program's folder paths from GLib's user folders and finds its own file through the
 * kernel's link; no folder is created here.
 */
#include "own_paths.h"

#include <glib.h>

#include <string_view>

#include "app_info.h"
#include "gobject_ptr.h"

namespace qorvane::gtk {

std::string dataDirectory() { return std::string(g_get_user_data_dir()) + "/" + std::string(kDataDirName); }

std::string cacheDirectory() { return std::string(g_get_user_cache_dir()) + "/" + std::string(kDataDirName); }

std::string ownExecutable() {
  const GCharPtr target(g_file_read_link("/proc/self/exe", nullptr));
  if (!target) return {};
  std::string path(target.get());
  // A program replaced while it runs (a package upgrade) reads as "… (deleted)".
  constexpr std::string_view kDeleted = " (deleted)";
  // "/usr/bin/qorvane (deleted)" becomes "/usr/bin/qorvane"; the path must be longer than the
  // suffix, so it never ends up empty.
  if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    path.resize(path.size() - kDeleted.size());
  }
  return path;
}

}  // namespace qorvane::gtk
