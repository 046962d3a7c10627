/*
 * Checks the decisions about the overlay without opening a window: which part of it to show, how
 * the page's panel box is parsed, when it must be raised and how often it may be. overlayShownPart
 * answers nullopt for the whole window and a default Placement for nothing at all, two results
 * that must not be confused. RaiseBudget gets its time from the caller, so no test has to sleep.
 */
#include "overlay_window.h"

#include <gtest/gtest.h>

#include <limits>

namespace qorvane {
namespace {

// Two empty optionals are equal, one empty and one set are not. After the first line both can be
// dereferenced.
bool samePlacement(const std::optional<Placement>& a, const std::optional<Placement>& b) {
  if (!a || !b) return !a && !b;
  return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

std::string show(const std::optional<Placement>& p) {
  if (!p) return "whole";
  return std::to_string(p->x) + "," + std::to_string(p->y) + " " + std::to_string(p->width) + "x" +
         std::to_string(p->height);
}

TEST(OverlayShownPart, WholeWindowWithACompositorOnlyThePanelWithoutOne) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const Placement nothing{};
  // Rounding works on the edges, not the size: 1435.6 + 244.5 = 1680.1, so the panel spans 1435 to
  // 1681 and is 246 wide. The huge box must be cut to the viewport before it becomes integers,
  // since converting a double out of range is undefined.
  struct Row {
    const char* name;
    bool compositing;
    std::optional<PanelBox> panel;
    std::optional<Placement> shown;
  } rows[] = {
      {"compositor, panel known", true, PanelBox{100, 50, 200, 80, 1920, 1080}, std::nullopt},
      {"compositor, no panel yet", true, std::nullopt, std::nullopt},
      {"no compositor, no panel yet", false, std::nullopt, nothing},
      {"whole pixels kept", false, PanelBox{100, 50, 200, 80, 1920, 1080}, Placement{100, 50, 200, 80}},
      {"fractions rounded outwards", false, PanelBox{1435.6, 43.2, 244.5, 96.1, 1920, 1080},
       Placement{1435, 43, 246, 97}},
      {"past the right and bottom edges: cut", false, PanelBox{1800, 1000, 300, 200, 1920, 1080},
       Placement{1800, 1000, 120, 80}},
      {"past the left and top edges: cut", false, PanelBox{-40, -20, 100, 60, 1920, 1080}, Placement{0, 0, 60, 40}},
      {"wholly outside the window", false, PanelBox{2000, 10, 100, 60, 1920, 1080}, nothing},
      {"empty panel box", false, PanelBox{10, 10, 0, 60, 1920, 1080}, nothing},
      {"no viewport", false, PanelBox{10, 10, 20, 60, 0, 0}, nothing},
      {"not a number", false, PanelBox{nan, 10, 20, 60, 1920, 1080}, nothing},
      {"infinite size", false, PanelBox{10, 10, inf, 60, 1920, 1080}, nothing},
      {"huge but finite", false, PanelBox{-1e300, -1e300, 1e301, 1e301, 1920, 1080}, Placement{0, 0, 1920, 1080}},
  };
  for (const auto& r : rows) {
    const auto shown = overlayShownPart(r.compositing, r.panel);
    EXPECT_TRUE(samePlacement(shown, r.shown)) << r.name << ": got " << show(shown) << ", want " << show(r.shown);
  }
}

TEST(ParsePanelBox, SixNumbersOrNothing) {
  // 1435.5 and 244.25 are exact in binary, so plain equality works below.
  const auto box = parsePanelBox("[1435.5,43,244.25,96,1920,1080]");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->x, 1435.5);
  EXPECT_EQ(box->width, 244.25);
  EXPECT_EQ(box->viewHeight, 1080);
  // One wrong element or a wrong count spoils the whole box; there is no partial result.
  for (const char* bad : {"", "null", "\"\"", "[1,2,3,4,5]", "[1,2,3,4,5,6,7]", "[1,2,3,4,5,\"6\"]", "[1,2,3,4,5,null]",
                          "{\"x\":1}", "[1,2,3,4,5,6", "[[1],2,3,4,5,6]"}) {
    EXPECT_FALSE(parsePanelBox(bad)) << bad;
  }
}

TEST(OverlayNeedsRaise, OnlyWhenAManagedWindowIsShownAboveIt) {
  constexpr unsigned long kOverlay = 7;
  // The second field is true for windows that the window manager leaves alone, such as the overlay
  // and the popup; the third tells whether the window is mapped.
  const StackedWindow overlay{kOverlay, true, true};
  const StackedWindow game{1, false, true};       // a full-screen game's frame
  const StackedWindow menu{2, true, true};        // another program's popup menu
  const StackedWindow unmapped{3, false, false};  // a window withdrawn meanwhile
  const StackedWindow hiddenOverlay{kOverlay, true, false};
  struct Row {
    const char* name;
    std::vector<StackedWindow> stack;  // bottom first
    bool raise;
  } rows[] = {
      {"already on top", {game, overlay}, false},
      {"a game stacked above", {overlay, game}, true},
      {"only a popup above", {game, overlay, menu}, false},
      {"a popup and a game above", {overlay, menu, game}, true},
      {"an unmapped window above", {game, overlay, unmapped}, false},
      {"the overlay hidden by its key", {hiddenOverlay, game}, false},
      {"no overlay in the list", {game, menu}, false},
      {"empty stacking", {}, false},
  };
  // A raise needs the overlay mapped and in the list, with a managed, mapped window above it. In
  // {overlay, menu, game} the menu is passed over and the game decides.
  for (const auto& r : rows) EXPECT_EQ(overlayNeedsRaise(r.stack, kOverlay), r.raise) << r.name;
}

TEST(RaiseBudget, AFewRaisesASecondThenWaitsForTheSecondToPass) {
  using namespace std::chrono_literals;
  RaiseBudget budget;
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  for (int i = 0; i < kRaisesPerSecond; ++i) EXPECT_TRUE(budget.take(t0 + i * 10ms)) << i;
  // A refused take must leave no trace: if those at 500 and 999 ms were counted, the one at 1000
  // ms would fail too.
  EXPECT_FALSE(budget.take(t0 + 500ms));
  EXPECT_FALSE(budget.take(t0 + 999ms));
  // One second after the first raise its place is free again, and only its.
  EXPECT_TRUE(budget.take(t0 + 1000ms));
  // The freed place was taken at 1000 ms, and the raise made at 10 ms counts until 1010 ms.
  EXPECT_FALSE(budget.take(t0 + 1005ms));
  EXPECT_TRUE(budget.take(t0 + 3s));
}

}  // namespace
}  // namespace qorvane
