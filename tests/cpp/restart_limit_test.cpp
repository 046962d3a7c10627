/*
 * Feeds a reload limiter made-up times of death and checks how long it holds back each reload, so
 * that no minute sees more than three.
 */
#include "restart_limit.h"

#include <gtest/gtest.h>

#include <vector>

namespace qorvane {
namespace {

using std::chrono::seconds;

// Deaths at the given seconds; the expected delay of each reload, in seconds.
TEST(RestartLimit, AtMostThreeReloadsInAnyMinute) {
  struct Case {
    const char* name;
    std::vector<int> deaths;
    std::vector<int> delays;
  } cases[] = {
      {"one", {0}, {0}},
      {"three at once", {0, 0, 0}, {0, 0, 0}},
      {"fourth waits for the first to age out", {0, 10, 20, 30}, {0, 0, 0, 30}},
      {"a burst is spread over the minutes", {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 60, 60, 60, 120}},
      {"spaced deaths never wait", {0, 30, 60, 90, 120, 150}, {0, 0, 0, 0, 0, 0}},
      {"a quiet minute starts afresh", {0, 1, 2, 200, 201, 202, 203}, {0, 0, 0, 0, 0, 0, 57}},
  };
  for (const Case& c : cases) {
    // The limiter remembers earlier calls, so each row needs its own.
    RestartLimit limit;
    const RestartLimit::Clock::time_point start{seconds(1000)};
    for (std::size_t i = 0; i < c.deaths.size(); ++i) {
      // Waits build on planned reloads, not on deaths: seven deaths at 0 reload at 0, 0, 0, 60,
      // 60, 60 and 120.
      EXPECT_EQ(limit.delayBeforeRestart(start + seconds(c.deaths[i])),
                RestartLimit::Clock::duration(seconds(c.delays[i])))
          << c.name << ", death " << i;
    }
  }
}

}  // namespace
}  // namespace qorvane
