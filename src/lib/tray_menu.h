// The tray icon's menu as every backend builds it: its entries in order, the
// number each has in an exported menu, and what choosing one asks of the shell.
#pragma once

#include <array>
#include <string_view>

#include "shell_texts.h"

namespace qorvane {

enum class TrayMenuId { Open, Quit, Other };

struct TrayMenuEntry {
  int number;  // in an exported menu, where 0 is the root
  std::string_view label;
  TrayMenuId id;
};

inline constexpr std::array<TrayMenuEntry, 2> kTrayMenu{{
    {1, kTrayOpenText, TrayMenuId::Open},
    {2, kTrayQuitText, TrayMenuId::Quit},
}};

// The entry an exported menu's number stands for; Other for any other number.
constexpr TrayMenuId trayMenuIdOf(int number) {
  for (const auto& entry : kTrayMenu) {
    if (entry.number == number) return entry.id;
  }
  return TrayMenuId::Other;
}

}  // namespace qorvane
