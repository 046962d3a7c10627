// Decoding of the shell commands the page may send.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hotkey.h"

namespace qorvane {

enum class CommandKind {
  SetTrayEnabled,
  AppQuit,
  SetOverlayEnabled,
  SetOverlayDisplay,
  GetDisplays,
  // Desktop additions: a reminder notification, start with the session, the overlay key.
  ShowReminder,
  GetAutostart,
  SetAutostart,
  SetOverlayHotkey,
};

enum class ReminderKind { Daily, Weekly };

struct Command {
  CommandKind kind = CommandKind::AppQuit;
  bool enabled = false;       // SetTrayEnabled, SetOverlayEnabled, SetAutostart
  std::uint64_t index = 0;    // SetOverlayDisplay
  ReminderKind reminder = ReminderKind::Daily;  // ShowReminder
  std::string title;          // ShowReminder
  std::string body;           // ShowReminder
  std::optional<Hotkey> hotkey;  // SetOverlayHotkey: nullopt for none ("")
};

// Longest reminder title or body, in bytes of UTF-8.
inline constexpr std::size_t kMaxReminderText = 400;

struct Decoded {
  std::optional<Command> command;  // set on success
  std::string error;               // set on failure: names the command or key and why
};

// Matches `name` exactly against the command names and decodes the argument
// object given as JSON text. `enabled` must be JSON true/false; `index` a whole
// JSON number without fraction or exponent that fits an unsigned 64-bit integer;
// `kind` the text "daily" or "weekly"; `title` and `body` texts of 1 to
// kMaxReminderText bytes without control characters, "<" or "&" (notification
// services may read them as markup); `combo` "" or a combination parseHotkey reads.
// Extra members are ignored; commands without arguments ignore the object.
// Argument text that is not a JSON object is an error for commands with
// arguments, and ignored for those without.
Decoded decodeCommand(std::string_view name, std::string_view argsJson);

// false for the three overlay commands (run as tasks on the worker pool); true for
// every other command (run at once on the receiving, main thread).
bool runsOnMainThread(CommandKind kind);

std::string_view commandName(CommandKind kind);

}  // namespace qorvane
