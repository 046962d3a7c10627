// Holds one key combination on the X server's root window, as another program
// with a global shortcut does: `hold_key <keysym> <modifier mask>` grabs it,
// prints "held" (or "taken" and exits 1), and keeps it until killed.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

static int failed = 0;
static int onError(Display*, XErrorEvent*) {
  failed = 1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold_key <keysym> <modifier mask>\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  XSetErrorHandler(onError);
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
  if (!code) return 2;
  XGrabKey(display, code, static_cast<unsigned>(std::strtoul(argv[2], nullptr, 0)), DefaultRootWindow(display), False,
           GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  std::printf(failed ? "taken\n" : "held\n");
  std::fflush(stdout);
  if (failed) return 1;
  for (;;) pause();
}
