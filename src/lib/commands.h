// Decoding of the five shell commands the page may send.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvane {

enum class CommandKind { SetTrayEnabled, AppQuit, SetOverlayEnabled, SetOverlayDisplay, GetDisplays };

struct Command {
  CommandKind kind;
  bool enabled = false;       // SetTrayEnabled, SetOverlayEnabled
  std::uint64_t index = 0;    // SetOverlayDisplay
};

struct Decoded {
  std::optional<Command> command;  // set on success
  std::string error;               // set on failure: names the command or key and why
};

// Matches `name` exactly against the five command names and decodes the argument
// object given as JSON text. `enabled` must be JSON true/false; `index` a whole
// JSON number without fraction or exponent that fits an unsigned 64-bit integer.
// Extra members are ignored; commands without arguments ignore the object.
// Argument text that is not a JSON object is an error for commands with
// arguments, and ignored for those without.
Decoded decodeCommand(std::string_view name, std::string_view argsJson);

// true for set_tray_enabled and app_quit (run at once on the receiving, main thread);
// false for the three overlay commands (run as tasks on the worker pool).
bool runsOnMainThread(CommandKind kind);

std::string_view commandName(CommandKind kind);

}  // namespace qorvane
