/*
 * Turns the box reported by the overlay page into the part of the window to show, and decides
 * whether a raise is needed and still allowed. The box goes from JSON text through parsePanelBox
 * into overlayShownPart, whose nullopt (whole window) must be kept apart from an empty Placement
 * (nothing). RaiseBudget alone keeps state between calls; the free functions depend on their
 * arguments only.
 */
#include "overlay_window.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace qorvane {

std::optional<PanelBox> parsePanelBox(std::string_view json) {
  // Malformed text gives a discarded value instead of a throw; that value is not an array, so the
  // next test rejects it.
  const auto parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array() || parsed.size() != 6) return std::nullopt;
  double v[6];
  for (std::size_t i = 0; i < 6; ++i) {
    if (!parsed[i].is_number()) return std::nullopt;
    v[i] = parsed[i].get<double>();
  }
  return PanelBox{v[0], v[1], v[2], v[3], v[4], v[5]};
}

std::optional<Placement> overlayShownPart(bool compositing, const std::optional<PanelBox>& panel) {
  if (compositing) return std::nullopt;
  const Placement nothing{};
  if (!panel) return nothing;
  const PanelBox& p = *panel;
  for (double v : {p.x, p.y, p.width, p.height, p.viewWidth, p.viewHeight}) {
    // NaN would slip through the <= 0 tests below, and converting it to an integer is undefined.
    if (!std::isfinite(v)) return nothing;
  }
  if (p.width <= 0 || p.height <= 0 || p.viewWidth <= 0 || p.viewHeight <= 0) return nothing;
  // Outwards to whole pixels, then cut to the viewport (a panel may reach past
  // the window's edge: its margin at 100 %, or a large scale).
  const double left = std::clamp(std::floor(p.x), 0.0, std::floor(p.viewWidth));
  const double top = std::clamp(std::floor(p.y), 0.0, std::floor(p.viewHeight));
  // Rounds the far edge, not the width: x 10.9 and width 100.2 end at 111.1, so the part spans 10
  // to 112; a rounded-up width of 101 would stop at 111.
  const double right = std::clamp(std::ceil(p.x + p.width), 0.0, std::floor(p.viewWidth));
  const double bottom = std::clamp(std::ceil(p.y + p.height), 0.0, std::floor(p.viewHeight));
  if (right <= left || bottom <= top) return nothing;
  return Placement{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                   static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)};
}

bool overlayNeedsRaise(const std::vector<StackedWindow>& bottomToTop, unsigned long overlay) {
  auto own = std::find_if(bottomToTop.begin(), bottomToTop.end(),
                          [overlay](const StackedWindow& w) { return w.id == overlay; });
  if (own == bottomToTop.end() || !own->viewable) return false;
  return std::any_of(std::next(own), bottomToTop.end(),
                     [](const StackedWindow& w) { return w.viewable && !w.overrideRedirect; });
}

bool RaiseBudget::take(std::chrono::steady_clock::time_point now) {
  const auto since = now - std::chrono::seconds(1);
  std::erase_if(recent_, [since](auto at) { return at <= since; });
  // A refused raise is not recorded, so repeated refusals do not delay the next one allowed.
  if (recent_.size() >= static_cast<std::size_t>(kRaisesPerSecond)) return false;
  recent_.push_back(now);
  return true;
}

}  // namespace qorvane
