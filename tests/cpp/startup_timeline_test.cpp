/*
 * Checks that a timeline keeps one entry per step, holding the time first given for it, and that
 * it lists entries in the order they were first marked, not by time.
 */
#include "startup_timeline.h"

#include <gtest/gtest.h>

namespace qorvane {
namespace {

TEST(StartupTimeline, KeepsEachStepsFirstTimeInTheOrderFirstNoted) {
  StartupTimeline timeline;
  timeline.mark("gtk", 20);
  timeline.mark("process", 10);
  // A page reloaded after a crash asks again: the start-up's own request stays.
  timeline.mark("first request", 40);
  timeline.mark("first request", 900);
  // A smaller time does not win either: gtk stays at 20.
  timeline.mark("gtk", 5);

  EXPECT_EQ(timeline.at("first request"), 40);
  EXPECT_EQ(timeline.at("gtk"), 20);
  EXPECT_EQ(timeline.at("first frame"), std::nullopt);
  EXPECT_EQ(timeline.toJson(), nlohmann::json::parse(R"([{"step":"gtk","at":20},{"step":"process","at":10},
                                                          {"step":"first request","at":40}])"));
}

TEST(StartupTimeline, EmptyBeforeAnyStep) { EXPECT_EQ(StartupTimeline().toJson(), nlohmann::json::array()); }

}  // namespace
}  // namespace qorvane
