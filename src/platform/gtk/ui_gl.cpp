#include "ui_gl.h"

#include <glib.h>

namespace qorvane::gtk {
namespace {

// GDK's GL switch: "disable" keeps GDK from opening GLX.
constexpr const char* kGdkGl = "GDK_GL";
// glvnd's list of EGL vendor files. A list naming no file that exists leaves
// EGL with no vendor in this process, so nothing loads a GL driver for it.
constexpr const char* kEglVendorFiles = "__EGL_VENDOR_LIBRARY_FILENAMES";
constexpr const char* kEglVendorDirs = "__EGL_VENDOR_LIBRARY_DIRS";
constexpr const char* kNoEglVendor = "/nonexistent/qorvane-no-egl-vendor.json";

bool gdkGlSet = false;
bool eglVendorsHidden = false;

}  // namespace

// Both are set, and taken away again, before the program starts a thread of its
// own (the only other thread then is the memory scavenger that WebKit's script
// engine starts as its library loads).
void keepGlOutOfUiProcess() {
  if (!g_getenv(kGdkGl)) gdkGlSet = g_setenv(kGdkGl, "disable", TRUE);
  if (!g_getenv(kEglVendorFiles) && !g_getenv(kEglVendorDirs))
    eglVendorsHidden = g_setenv(kEglVendorFiles, kNoEglVendor, TRUE);
}

void restoreGlForWebProcesses() {
  // GDK read its switch when it opened the display.
  if (gdkGlSet) g_unsetenv(kGdkGl);
  if (eglVendorsHidden) g_unsetenv(kEglVendorFiles);
  gdkGlSet = false;
  eglVendorsHidden = false;
}

}  // namespace qorvane::gtk
