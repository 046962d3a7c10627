// The application icon (32×32 RGBA), drawn in code so the program carries no
// image files. Used for the windows and the tray.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

namespace qorvane::gtk {

inline constexpr int kIconSize = 32;

// A new reference to the icon; the caller owns it.
GdkPixbuf* createAppIcon();

// Writes the icon as a PNG into `dir` (created if missing) under `name`.png.
// Returns false on failure.
bool writeAppIconPng(GdkPixbuf* icon, const std::string& dir, const std::string& name);

}  // namespace qorvane::gtk
