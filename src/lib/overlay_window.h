// What the overlay window shows of itself and where it stays in the stacking:
// pure decisions, carried out by the desktop backend.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "displays.h"

namespace qorvane {

// The widget's panel as the overlay page lays it out: its box and the page's
// viewport, in the page's pixels (the window's logical pixels).
struct PanelBox {
  double x = 0, y = 0, width = 0, height = 0;
  double viewWidth = 0, viewHeight = 0;
};

// The script the overlay page runs to tell its panel's box: a JSON text
// [x, y, width, height, viewWidth, viewHeight], or "" while it has no panel.
inline constexpr std::string_view kPanelBoxScript =
    "(() => { const p = document.querySelector('.ov'); if (!p) return '';"
    " const r = p.getBoundingClientRect();"
    " return JSON.stringify([r.left, r.top, r.width, r.height, innerWidth, innerHeight]); })()";

// Reads the answer of kPanelBoxScript; nullopt for anything but six numbers.
std::optional<PanelBox> parsePanelBox(std::string_view json);

// The part of the overlay window that is shown. With a compositor the whole
// window (nullopt): its transparent pixels show what lies beneath. Without one
// they would draw black over the game, so only the panel's box is shown, rounded
// outwards to whole pixels and cut to the viewport; nothing at all (an empty
// box) while the page has no panel or reports nonsense.
std::optional<Placement> overlayShownPart(bool compositing, const std::optional<PanelBox>& panel);

// How often the panel's box is read again while no compositor runs (it moves
// and grows with the player's settings and the figures it shows).
inline constexpr std::chrono::milliseconds kPanelReadInterval{500};

// One window directly below the root, as the stacking lists it (bottom first).
struct StackedWindow {
  unsigned long id = 0;
  bool overrideRedirect = false;  // menus, tooltips, popups: not the window manager's
  bool viewable = false;
};

// Whether the overlay has to be raised: it is shown, and some window the window
// manager stacks (a full-screen game among them) is shown above it. Menus and
// popups of other programs may stay above it: they come and go by themselves,
// and two programs that each keep above the other would raise without end.
bool overlayNeedsRaise(const std::vector<StackedWindow>& bottomToTop, unsigned long overlay);

// At most kRaisesPerSecond raises in any second: should a window manager insist
// on stacking something above the overlay, the two do not fight at full speed.
inline constexpr int kRaisesPerSecond = 10;
class RaiseBudget {
 public:
  bool take(std::chrono::steady_clock::time_point now);

 private:
  std::vector<std::chrono::steady_clock::time_point> recent_;
};

// How often a taken overlay key is tried again while the overlay is on.
inline constexpr std::chrono::seconds kHotkeyRetryInterval{60};

}  // namespace qorvane
