/*
 * Converts a global key combination between its stored text, the Hotkey struct and the numbers
 * Windows takes, and refuses combinations the desktop uses. parseHotkey checks the key first, then
 * the modifiers, and asks isReservedHotkey last, so a combination it returns is never a reserved
 * one. windowsHotkey accepts the same keys but does not repeat the reserved check, so a Hotkey
 * filled in by hand can pass it. The functions share no state.
 */
#include "hotkey.h"

#include <array>
#include <vector>

namespace qorvane {

namespace {

// windowsHotkey has its own table of these twelve names; a name added only here would parse but
// get no virtual-key code.
constexpr std::array<std::string_view, 12> kNamedKeys{
    "Space", "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "Up", "Down", "Left", "Right", "Pause",
};

// The length limit keeps n at 99 or less, so it cannot overflow: "F24" gives 2 * 10 + 4 = 24 and
// passes, "F25" fails the range.
bool isFunctionKey(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return false;
  int n = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (key[1] == '0') return false;  // "F01"
  return n >= 1 && n <= 24;
}

bool isKnownKey(std::string_view key) {
  if (key.size() == 1) return (key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9');
  if (isFunctionKey(key)) return true;
  for (auto named : kNamedKeys) {
    if (named == key) return true;
  }
  return false;
}

bool isArrow(std::string_view key) { return key == "Up" || key == "Down" || key == "Left" || key == "Right"; }

}  // namespace

bool isReservedHotkey(const Hotkey& hotkey) {
  const std::string_view key = hotkey.key;
  // Relies on a key that isKnownKey accepts, where a single character can only be a letter or
  // digit.
  const bool letterOrDigit = key.size() == 1;
  // Super with a letter, digit, arrow or Space, Shift or not: the desktop's own keys.
  if (hotkey.super && !hotkey.ctrl && !hotkey.alt) return letterOrDigit || isArrow(key) || key == "Space";
  // Ctrl or Alt is held as well here, and such Super combinations are left free.
  if (hotkey.super) return false;
  if (hotkey.ctrl && !hotkey.alt && !hotkey.shift) {
    // Select all, copy, find, new, open, print, save, new tab, paste, close, cut, redo, undo.
    constexpr std::string_view kCtrlKeys = "ACFNOPSTVWXYZ";
    if (letterOrDigit && key[0] >= 'A' && kCtrlKeys.find(key[0]) != std::string_view::npos) return true;
    return key == "Insert" || key == "F4";
  }
  if (hotkey.ctrl && !hotkey.alt && hotkey.shift) return key == "Z" || key == "T";
  if (hotkey.ctrl && hotkey.alt && !hotkey.shift) return key == "Delete";
  if (!hotkey.ctrl && hotkey.alt && !hotkey.shift) return key == "F4" || key == "Space" || isArrow(key);
  return false;
}

std::optional<Hotkey> parseHotkey(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Yields at least one part, so parts.back() below is valid even for empty text. A trailing "+"
  // leaves an empty last part, which isKnownKey refuses.
  for (;;) {
    const std::size_t plus = text.find('+', start);
    parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  Hotkey hotkey;
  const std::string_view key = parts.back();
  if (!isKnownKey(key)) return std::nullopt;
  hotkey.key = std::string(key);
  // Modifiers in the fixed order, each at most once.
  constexpr std::array<std::string_view, 4> kOrder{"Ctrl", "Alt", "Shift", "Super"};
  // next only moves forward, which enforces the order. "Ctrl+Shift" matches at 0, then skips Alt
  // to 2; in "Shift+Ctrl" the search for Ctrl starts at 3 and runs off the end, as it does for a
  // repeated modifier.
  std::size_t next = 0;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    while (next < kOrder.size() && kOrder[next] != parts[i]) ++next;
    if (next == kOrder.size()) return std::nullopt;
    switch (next) {
      case 0: hotkey.ctrl = true; break;
      case 1: hotkey.alt = true; break;
      case 2: hotkey.shift = true; break;
      case 3: hotkey.super = true; break;
    }
    ++next;
  }
  // Shift alone is not enough: "Shift+A" is refused, while "Shift+F5" and a bare "F5" pass.
  if (!hotkey.ctrl && !hotkey.alt && !hotkey.super && !isFunctionKey(hotkey.key)) return std::nullopt;
  if (isReservedHotkey(hotkey)) return std::nullopt;
  return hotkey;
}

// Appends the modifiers in the order parseHotkey demands, so parsed text comes back unchanged.
std::string formatHotkey(const Hotkey& hotkey) {
  std::string out;
  if (hotkey.ctrl) out += "Ctrl+";
  if (hotkey.alt) out += "Alt+";
  if (hotkey.shift) out += "Shift+";
  if (hotkey.super) out += "Super+";
  return out + hotkey.key;
}

std::optional<WindowsHotkey> windowsHotkey(const Hotkey& hotkey) {
  // Virtual-key codes of the named keys (VK_SPACE … VK_PAUSE).
  struct Named {
    std::string_view key;
    unsigned code;
  };
  constexpr std::array<Named, 12> kNamedCodes{{
      {"Space", 0x20},
      {"Insert", 0x2D},
      {"Delete", 0x2E},
      {"Home", 0x24},
      {"End", 0x23},
      {"PageUp", 0x21},
      {"PageDown", 0x22},
      {"Up", 0x26},
      {"Down", 0x28},
      {"Left", 0x25},
      {"Right", 0x27},
      {"Pause", 0x13},
  }};
  const std::string_view key = hotkey.key;
  WindowsHotkey out;
  if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'))) {
    out.virtualKey = static_cast<unsigned char>(key[0]);  // letters and digits are their own codes
  } else if (isFunctionKey(key)) {
    // isFunctionKey has already checked the digits, so stoi cannot throw; F10 gives 0x70 + 10 - 1
    // = 0x79.
    out.virtualKey = 0x70 + static_cast<unsigned>(std::stoi(std::string(key.substr(1)))) - 1;  // VK_F1 …
  } else {
    for (const auto& named : kNamedCodes) {
      if (named.key == key) out.virtualKey = named.code;
    }
    // Zero can mean "not found" because no entry in the table has that code.
    if (out.virtualKey == 0) return std::nullopt;
  }
  out.modifiers = kWinModNoRepeat;
  if (hotkey.ctrl) out.modifiers |= kWinModControl;
  if (hotkey.alt) out.modifiers |= kWinModAlt;
  if (hotkey.shift) out.modifiers |= kWinModShift;
  if (hotkey.super) out.modifiers |= kWinModWin;
  return out;
}

std::string_view hotkeyStatusName(HotkeyStatus status) {
  switch (status) {
    case HotkeyStatus::Ok: return "ok";
    case HotkeyStatus::Off: return "off";
    case HotkeyStatus::Taken: return "taken";
    case HotkeyStatus::Unavailable: return "unavailable";
  }
  return "unavailable";
}

}  // namespace qorvane
