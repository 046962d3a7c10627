/*
 * Checks how monitors are listed and how windows are placed on them, using plain values so that no
 * real screen is needed. Listing turns the monitors and the primary one into labelled entries,
 * which are then written as JSON. Placing starts from the same monitor values and yields
 * rectangles: one that covers a chosen monitor, one centred on a monitor, and the place where a
 * hidden window comes back. Most cases share two monitors that touch at x = 0, the left one with
 * negative coordinates.
 */
#include "displays.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qorvane {
namespace {

// Pass std::nullopt as the name for a monitor the platform gives no name; that is a different case
// from any given name.
Monitor mon(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h, std::optional<std::string> name) {
  return Monitor{x, y, w, h, std::move(name)};
}

// One row of the table: labels holds one text per monitor, in the same order. The name becomes
// part of the test's name, so it may hold letters and digits but no spaces.
struct LabelCase {
  const char* name;
  std::vector<Monitor> monitors;
  // The primary comes as a separate monitor value, not as a position, so listDisplays has to find
  // it in the list. Empty means that no primary is known, and then no label is marked.
  std::optional<Monitor> primary;
  std::vector<std::string> labels;
};

class ListDisplays : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ListDisplays, LabelsInPlatformOrder) {
  const auto& c = GetParam();
  auto list = listDisplays(c.monitors, c.primary);
  // The loop indexes c.labels by the list's size, so a difference in size has to stop the test
  // here.
  ASSERT_EQ(list.size(), c.labels.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].index, i);
    EXPECT_EQ(list[i].label, c.labels[i]) << "entry " << i;
  }
}

const Monitor kLeft = mon(-1920, 0, 1920, 1080, "DP-1");
const Monitor kMain = mon(0, 0, 2560, 1440, "HDMI-1");

// A named primary is found by name alone: "HDMI-1" is marked despite a wrong rectangle, and
// "eDP-1" marks nothing although its rectangle equals kMain's. An unnamed primary is found by its
// rectangle among the monitors, the first one winning when two are equal. A monitor really named
// "모니터 2" must not be taken for the unnamed second monitor, whose made-up name would read the
// same. Sizes are printed as unsigned numbers, so 4294967295 does not turn into -1.
INSTANTIATE_TEST_SUITE_P(
    Table, ListDisplays,
    ::testing::Values(
        LabelCase{"OneMonitor", {mon(0, 0, 1920, 1080, "screen")}, mon(0, 0, 1920, 1080, "screen"), {"1920×1080 (주)"}},
        LabelCase{"PrimarySecond", {kLeft, kMain}, kMain, {"1920×1080", "2560×1440 (주)"}},
        LabelCase{"PrimaryFirst", {kMain, kLeft}, kMain, {"2560×1440 (주)", "1920×1080"}},
        LabelCase{"UltraHd", {mon(0, 0, 3840, 2160, "DP-2")}, mon(0, 0, 3840, 2160, "DP-2"), {"3840×2160 (주)"}},
        LabelCase{"NoPrimary", {kLeft, kMain}, std::nullopt, {"1920×1080", "2560×1440"}},
        LabelCase{
            "PrimaryMatchedByNameOnly", {kLeft, kMain}, mon(5, 5, 1, 1, "HDMI-1"), {"1920×1080", "2560×1440 (주)"}},
        LabelCase{"PrimaryNameUnknown", {kLeft, kMain}, mon(0, 0, 2560, 1440, "eDP-1"), {"1920×1080", "2560×1440"}},
        LabelCase{"UnnamedPrimaryKnownByItsRectangle",
                  {mon(0, 0, 1280, 1024, std::nullopt), mon(1280, 0, 1024, 768, "VGA")},
                  mon(0, 0, 1280, 1024, std::nullopt),
                  {"1280×1024 (주)", "1024×768"}},
        LabelCase{"SeveralUnnamedOnlyThePrimaryMarked",
                  {mon(0, 0, 1920, 1080, std::nullopt), mon(1920, 0, 1280, 1024, std::nullopt),
                   mon(3200, 0, 1920, 1080, std::nullopt)},
                  mon(1920, 0, 1280, 1024, std::nullopt),
                  {"1920×1080", "1280×1024 (주)", "1920×1080"}},
        LabelCase{"MirroredUnnamedTheFirstMarked",
                  {mon(0, 0, 1920, 1080, std::nullopt), mon(0, 0, 1920, 1080, std::nullopt)},
                  mon(0, 0, 1920, 1080, std::nullopt),
                  {"1920×1080 (주)", "1920×1080"}},
        LabelCase{"UnnamedPrimaryMatchingNoMonitor",
                  {mon(0, 0, 1920, 1080, std::nullopt), mon(1920, 0, 1280, 1024, std::nullopt)},
                  mon(5, 5, 100, 100, std::nullopt),
                  {"1920×1080", "1280×1024"}},
        LabelCase{"GivenNameLikeANumberIsNotTheUnnamedOne",
                  {mon(0, 0, 1920, 1080, "모니터 2"), mon(1920, 0, 1280, 1024, std::nullopt)},
                  mon(1920, 0, 1280, 1024, std::nullopt),
                  {"1920×1080", "1280×1024 (주)"}},
        LabelCase{"NamedPrimaryLikeANumber",
                  {mon(0, 0, 1920, 1080, "모니터 2"), mon(1920, 0, 1280, 1024, std::nullopt)},
                  mon(0, 0, 1920, 1080, "모니터 2"),
                  {"1920×1080 (주)", "1280×1024"}},
        LabelCase{"AbsentAndPresentDiffer",
                  {mon(0, 0, 1280, 1024, std::nullopt), mon(1280, 0, 1024, 768, "VGA")},
                  mon(1280, 0, 1024, 768, "VGA"),
                  {"1280×1024", "1024×768 (주)"}},
        LabelCase{"NoMonitors", {}, kMain, {}},
        LabelCase{"ZeroAndHugeSizes", {mon(0, 0, 0, 4294967295u, "z")}, std::nullopt, {"0×4294967295"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The argument counts from zero and the name from one.
TEST(UnnamedMonitorName, IsTheMonitorsNumberFromOne) {
  EXPECT_EQ(unnamedMonitorName(0), "모니터 1");
  EXPECT_EQ(unnamedMonitorName(1), "모니터 2");
}

TEST(DisplaysToJson, KeysInOrderAndUtf8AsIs) {
  auto json = displaysToJson(listDisplays({kLeft, kMain}, kMain));
  // The raw string needs its own delimiter `j`, because the label ends in `)` followed by a quote,
  // which would close a plain raw string.
  EXPECT_EQ(json, R"j([{"index":0,"label":"1920×1080"},{"index":1,"label":"2560×1440 (주)"}])j");
  EXPECT_EQ(displaysToJson({}), "[]");
}

// Labels are compared after parsing the JSON again, so the test does not depend on which escape
// form is written. The explicit length 11 keeps the NUL and the bytes after it in the second
// label.
TEST(DisplaysToJson, EscapesAndRepairsArbitraryLabels) {
  std::vector<DisplayInfo> displays{
      {0, "quote \" backslash \\ newline \n tab \t"},
      {18446744073709551615ull, std::string("nul \0 ctl \x01", 11)},
      {2, "bad \xFF\xC0 utf8"},
  };
  auto parsed = nlohmann::json::parse(displaysToJson(displays));
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed[0]["label"], displays[0].label);
  // The largest 64-bit index has to survive exactly; passed through a double it would be rounded.
  EXPECT_EQ(parsed[1]["index"].get<std::uint64_t>(), 18446744073709551615ull);
  EXPECT_EQ(parsed[1]["label"], displays[1].label);
  // Each of the two invalid bytes is replaced by one U+FFFD, which is EF BF BD in UTF-8, so the
  // output stays valid.
  EXPECT_EQ(parsed[2]["label"], "bad \xEF\xBF\xBD\xEF\xBF\xBD utf8");
}

struct PlaceCase {
  const char* name;
  std::vector<Monitor> monitors;
  std::uint64_t index;
  std::optional<Placement> expected;
};

class PlacementFor : public ::testing::TestWithParam<PlaceCase> {};

// An index past the end falls back to the first monitor in the list, whichever that is: index 5 of
// {kMain, kLeft} gives kMain's rectangle. There is no placement just when there are no monitors.
TEST_P(PlacementFor, CoversTheChosenMonitor) {
  const auto& c = GetParam();
  auto p = placementFor(c.monitors, c.index);
  ASSERT_EQ(p.has_value(), c.expected.has_value());
  // Both are empty here, since the line above has compared their presence.
  if (!p) return;
  EXPECT_EQ(p->x, c.expected->x);
  EXPECT_EQ(p->y, c.expected->y);
  EXPECT_EQ(p->width, c.expected->width);
  EXPECT_EQ(p->height, c.expected->height);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlacementFor,
    ::testing::Values(
        PlaceCase{"First", {kLeft, kMain}, 0, Placement{-1920, 0, 1920, 1080}},
        PlaceCase{"Second", {kLeft, kMain}, 1, Placement{0, 0, 2560, 1440}},
        PlaceCase{"JustOutOfRange", {kLeft, kMain}, 2, Placement{-1920, 0, 1920, 1080}},
        PlaceCase{"FiveOfTwo", {kMain, kLeft}, 5, Placement{0, 0, 2560, 1440}},
        PlaceCase{"MaxIndex", {kLeft, kMain}, 18446744073709551615ull, Placement{-1920, 0, 1920, 1080}},
        PlaceCase{"AboveAndLeft", {kMain, mon(-3840, -2160, 3840, 2160, "X")}, 1, Placement{-3840, -2160, 3840, 2160}},
        PlaceCase{"Empty", {}, 0, std::nullopt}, PlaceCase{"EmptyOutOfRange", {}, 7, std::nullopt}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A window shown again after its monitor went away: reachable only when a
// grip-sized part of it lies on one monitor.
TEST(ReachableOnMonitors, Table) {
  const std::vector<Monitor> two{kMain, kLeft};  // 0..2560 × 0..1440 and -1920..0 × 0..1080
  // The limit is 64 pixels in both directions: a window at x = 2560 - 63 shows 63 columns and is
  // lost, one at 2560 - 64 is still reachable. A window smaller than that needs to lie wholly on a
  // monitor, but an empty one is not reachable at all. In the straddling row 40 by 20 pixels are
  // on kLeft, too few either way.
  struct Row {
    const char* name;
    Placement window;
    std::vector<Monitor> monitors;
    bool reachable;
  } rows[] = {
      {"inside", {100, 100, 1180, 860}, two, true},
      {"on the left monitor", {-1800, 50, 1180, 860}, two, true},
      {"right of every monitor", {2600, 50, 1180, 860}, two, false},
      {"a sliver of 63 pixels", {2560 - 63, 50, 1180, 860}, two, false},
      {"64 pixels on the edge", {2560 - 64, 50, 1180, 860}, two, true},
      {"64 pixels high at the bottom", {100, 1440 - 64, 1180, 860}, two, true},
      {"below the left monitor, beside the main one", {-1800, 1100, 1000, 300}, two, false},
      {"straddling, 40 pixels on each", {-40, 1100 - 40, 80, 80}, {kLeft}, false},
      {"a small window wholly on", {10, 10, 20, 20}, two, true},
      {"no monitors", {0, 0, 100, 100}, {}, false},
      {"empty window", {10, 10, 0, 0}, two, false},
      {"far away, no overflow", {2147483000, 2147483000, 4294967295u, 4294967295u}, two, false},
  };
  // In the last row the left edge plus the width is beyond 32 bits, so the sums need a wider type;
  // wrapped round, the window could seem to lie on a monitor.
  for (const auto& r : rows) EXPECT_EQ(reachableOnMonitors(r.window, r.monitors), r.reachable) << r.name;
}

// The corner is the monitor's corner plus half of the free space: (1920 - 1180) / 2 = 370 and
// (1080 - 860) / 2 = 110. For a window of 4000 by 3000 on kMain the halves would be -720 and -780;
// they are held at 0 so that the top left corner stays visible.
TEST(CentredOn, KeepsTheCornerOnTheMonitor) {
  auto p = centredOn(kLeft, 1180, 860);
  EXPECT_EQ(std::make_pair(p.x, p.y), std::make_pair(-1920 + 370, 110));
  EXPECT_EQ(std::make_pair(p.width, p.height), std::make_pair(1180u, 860u));
  p = centredOn(kMain, 4000, 3000);  // larger than the monitor
  EXPECT_EQ(std::make_pair(p.x, p.y), std::make_pair(0, 0));
}

// A window that is still reachable keeps its place. Otherwise it moves to the middle of the
// primary, or of the first monitor if there is no primary, and keeps its size: on kMain that is
// (2560 - 1180) / 2 = 690 and (1440 - 860) / 2 = 290. Without monitors there is nothing to measure
// against, so the old place is returned.
TEST(ShowAgainAt, WhereItWasUnlessThatPlaceLeftEveryMonitor) {
  const std::vector<Monitor> two{kMain, kLeft};
  const Placement hiddenLeft{-1800, 50, 1180, 860};
  struct Row {
    const char* name;
    Placement hidden;
    std::vector<Monitor> monitors;
    std::optional<Monitor> primary;
    Placement shown;
  } rows[] = {
      {"still on a monitor", hiddenLeft, two, kMain, hiddenLeft},
      {"its monitor unplugged: the primary's middle", hiddenLeft, {kMain}, kMain, {690, 290, 1180, 860}},
      {"no primary: the first monitor's middle",
       {5000, 50, 1180, 860},
       {kLeft, kMain},
       std::nullopt,
       {-1920 + 370, 110, 1180, 860}},
      {"no monitor known: where it was", {5000, 50, 1180, 860}, {}, std::nullopt, {5000, 50, 1180, 860}},
  };
  for (const Row& r : rows) {
    const Placement p = showAgainAt(r.hidden, r.monitors, r.primary);
    EXPECT_EQ(std::make_tuple(p.x, p.y, p.width, p.height),
              std::make_tuple(r.shown.x, r.shown.y, r.shown.width, r.shown.height))
        << r.name;
  }
}

}  // namespace
}  // namespace qorvane
