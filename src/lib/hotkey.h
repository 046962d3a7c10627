// The global key combination that shows or hides the overlay window, in the
// form the interface stores ("Ctrl+Shift+F10"): modifiers in the fixed order
// Ctrl, Alt, Shift, Super, then one key, joined by "+".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qorvane {

struct Hotkey {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  // "A"…"Z", "0"…"9", "F1"…"F24", or one of the named keys (Space, Insert,
  // Delete, Home, End, PageUp, PageDown, Up, Down, Left, Right, Pause).
  std::string key;

  bool operator==(const Hotkey&) const = default;
};

// Whether the desktop itself gives the combination a meaning (Ctrl+C, Ctrl+V,
// Alt+F4, Super+L and the like): held while the overlay is on, it would stop
// working in every program.
bool isReservedHotkey(const Hotkey& hotkey);

// Reads a combination written exactly in the stored form. Refused: an unknown
// key, a repeated or misordered modifier, a key other than F1…F24 without
// Ctrl, Alt or Super (a plain letter or arrow would be taken from every program),
// and a reserved combination.
std::optional<Hotkey> parseHotkey(std::string_view text);

// The stored form of a combination.
std::string formatHotkey(const Hotkey& hotkey);

// The combination as Windows' RegisterHotKey takes it: the MOD_ bits (with
// MOD_NOREPEAT, so a held key is one press) and the virtual-key code.
inline constexpr unsigned kWinModAlt = 0x0001;
inline constexpr unsigned kWinModControl = 0x0002;
inline constexpr unsigned kWinModShift = 0x0004;
inline constexpr unsigned kWinModWin = 0x0008;
inline constexpr unsigned kWinModNoRepeat = 0x4000;
struct WindowsHotkey {
  unsigned modifiers = 0;
  unsigned virtualKey = 0;
  bool operator==(const WindowsHotkey&) const = default;
};
// nullopt for a key outside the stored form's keys.
std::optional<WindowsHotkey> windowsHotkey(const Hotkey& hotkey);

// What grabbing the combination came to; the page shows it to the user.
enum class HotkeyStatus { Ok, Off, Taken, Unavailable };

std::string_view hotkeyStatusName(HotkeyStatus status);

}  // namespace qorvane
