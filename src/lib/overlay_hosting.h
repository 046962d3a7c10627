// How the overlay's web view is hosted in its window, and what the window must be
// for it. Both hostings keep the page's per-pixel alpha (the panel's translucent
// background blends with the game, the rest of the monitor shows the game
// unchanged) and let every click through to the window beneath.
//
// - Visual: the engine draws into a composition visual of ours that is the root
//   of the window's DirectComposition target; the window has no redirection
//   bitmap, so the desktop compositor shows the visual's pixels with their alpha
//   and nothing else.
// - Windowed: the engine's own child window; the window's redirection surface is
//   composed with its alpha (blur behind with an empty region, the way general
//   windowing libraries make transparent windows) and is never painted.
//
// In both the window is layered with a constant alpha of 255 and no colour key
// (a colour key applies to GDI drawing only and never to the engine's content):
// layered and WS_EX_TRANSPARENT together make the window transparent to the mouse
// across processes.
#pragma once

#include <string_view>
#include <vector>

namespace qorvane {

enum class OverlayHosting { Visual, Windowed };

// "visual" / "windowed": as the report and the test state name it.
std::string_view overlayHostingName(OverlayHosting hosting);

// The hostings to try, best first: visual hosting when the engine has a
// composition controller and the system has DirectComposition, windowed last
// always (a visual view that cannot be made falls back to it).
std::vector<OverlayHosting> overlayHostingsToTry(bool compositionController, bool directComposition);

struct OverlayWindowRecipe {
  bool noRedirectionBitmap = false;  // WS_EX_NOREDIRECTIONBITMAP, fixed at creation
  bool blurBehindEmpty = false;      // DwmEnableBlurBehindWindow with an empty region
};
OverlayWindowRecipe overlayWindowRecipe(OverlayHosting hosting);

// The layered window's constant alpha: opaque, the pixels' own alpha does the rest.
inline constexpr unsigned kOverlayWindowAlpha = 255;

}  // namespace qorvane
