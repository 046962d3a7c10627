#include "overlay_hosting.h"

namespace qorvane {

std::string_view overlayHostingName(OverlayHosting hosting) {
  return hosting == OverlayHosting::Visual ? "visual" : "windowed";
}

std::vector<OverlayHosting> overlayHostingsToTry(bool compositionController, bool directComposition) {
  if (compositionController && directComposition) return {OverlayHosting::Visual, OverlayHosting::Windowed};
  return {OverlayHosting::Windowed};
}

OverlayWindowRecipe overlayWindowRecipe(OverlayHosting hosting) {
  OverlayWindowRecipe recipe;
  recipe.noRedirectionBitmap = hosting == OverlayHosting::Visual;
  recipe.blurBehindEmpty = hosting == OverlayHosting::Windowed;
  return recipe;
}

}  // namespace qorvane
