// A minimal legacy (XEmbed) system tray for the desktop tests: it takes the
// _NET_SYSTEM_TRAY_S0 selection, docks every icon that asks into a small panel
// window at a fixed place (bottom right of the screen), and prints one JSON line
// per docked icon with its position on the screen.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr long kRequestDock = 0;
constexpr long kEmbeddedNotify = 0;
constexpr int kIconSize = 32;

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "fake_xembed_tray: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  // Room for four icons side by side: on a 1920x1080 screen the panel is 128 wide and starts at
  // (1792, 1048).
  const int panelWidth = 4 * kIconSize;
  const int panelX = DisplayWidth(display, screen) - panelWidth;
  const int panelY = DisplayHeight(display, screen) - kIconSize;

  XSetWindowAttributes attributes{};
  // Keeps a window manager from moving or framing the panel, so positions worked out from panelX
  // and panelY hold.
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, screen);
  const Window panel = XCreateWindow(display, root, panelX, panelY, panelWidth, kIconSize, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, panel);

  char selectionName[64];
  std::snprintf(selectionName, sizeof selectionName, "_NET_SYSTEM_TRAY_S%d", screen);
  const Atom selection = XInternAtom(display, selectionName, False);
  const Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
  const Atom manager = XInternAtom(display, "MANAGER", False);
  const Atom xembed = XInternAtom(display, "_XEMBED", False);
  const Atom orientation = XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False);
  // A property of format 32 is passed as an array of long even where long has 64 bits. 0 means a
  // horizontal tray; it is set before the selection is taken, so an icon that finds the tray can
  // read it.
  long horizontal = 0;
  XChangeProperty(display, panel, orientation, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&horizontal), 1);

  // XSetSelectionOwner reports no failure itself, so the owner is read back.
  XSetSelectionOwner(display, selection, panel, CurrentTime);
  if (XGetSelectionOwner(display, selection) != panel) {
    std::fprintf(stderr, "fake_xembed_tray: another tray owns the selection\n");
    return 1;
  }
  // Tells programs that already run and wait for a tray that one is here now; they listen on the
  // root window. Those started later can look up the selection's owner.
  XClientMessageEvent announce{};
  announce.type = ClientMessage;
  announce.window = root;
  announce.message_type = manager;
  announce.format = 32;
  announce.data.l[0] = CurrentTime;
  announce.data.l[1] = static_cast<long>(selection);
  announce.data.l[2] = static_cast<long>(panel);
  XSendEvent(display, root, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&announce));
  XFlush(display);
  std::printf("{\"event\":\"ready\"}\n");
  std::fflush(stdout);

  int docked = 0;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != ClientMessage || event.xclient.message_type != opcode) continue;
    // Other opcodes, such as balloon messages, share this message type and are passed over.
    if (event.xclient.data.l[1] != kRequestDock) continue;
    const Window icon = static_cast<Window>(event.xclient.data.l[2]);
    // Slots are handed out in order and not reused: the first icon gets x 0, the second 32, which
    // is printed as 1824 on a screen 1920 wide.
    const int x = docked++ * kIconSize;
    XReparentWindow(display, icon, panel, x, 0);
    XResizeWindow(display, icon, kIconSize, kIconSize);
    XMapRaised(display, icon);

    // Tells the icon by the XEmbed protocol that the panel has taken it in; l[3] names the
    // embedder, and l[2] stays 0 from the initialiser.
    XClientMessageEvent notify{};
    notify.type = ClientMessage;
    notify.window = icon;
    notify.message_type = xembed;
    notify.format = 32;
    notify.data.l[0] = CurrentTime;
    notify.data.l[1] = kEmbeddedNotify;
    notify.data.l[3] = static_cast<long>(panel);
    notify.data.l[4] = 0;  // protocol version
    XSendEvent(display, icon, False, NoEventMask, reinterpret_cast<XEvent*>(&notify));
    XFlush(display);
    std::printf("{\"event\":\"docked\",\"icon\":%lu,\"x\":%d,\"y\":%d,\"size\":%d}\n", icon, panelX + x, panelY,
                kIconSize);
    std::fflush(stdout);
  }
}
