// The application icon (32×32 RGBA), drawn in code so the program carries no
// image files. Used for the windows and the tray.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace qorvane::gtk {

inline constexpr int kIconSize = 32;

// A new reference to the icon; the caller owns it.
GdkPixbuf* createAppIcon();

}  // namespace qorvane::gtk
