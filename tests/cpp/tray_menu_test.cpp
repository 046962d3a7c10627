/*
 * Pins the order, labels and ids of the tray menu, and checks that its entry numbers lead back to
 * the same ids.
 */
#include "tray_menu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qorvane {
namespace {

TEST(TrayMenu, OpenThenQuitAndEachNumberStandsForItsEntry) {
  ASSERT_EQ(kTrayMenu.size(), 2u);
  EXPECT_EQ(kTrayMenu[0].label, "열기");
  EXPECT_EQ(kTrayMenu[0].id, TrayMenuId::Open);
  EXPECT_EQ(kTrayMenu[1].label, "종료");
  EXPECT_EQ(kTrayMenu[1].id, TrayMenuId::Quit);
  std::set<int> numbers;
  for (const auto& entry : kTrayMenu) {
    EXPECT_NE(entry.number, 0) << entry.label;  // 0 is the exported menu's root
    // insert reports false for a number already in the set, so two entries sharing one fail here.
    EXPECT_TRUE(numbers.insert(entry.number).second) << entry.label;
    EXPECT_EQ(trayMenuIdOf(entry.number), entry.id) << entry.label;
  }
  for (int other : {0, -1, 3, 1000}) EXPECT_EQ(trayMenuIdOf(other), TrayMenuId::Other) << other;
}

}  // namespace
}  // namespace qorvane
