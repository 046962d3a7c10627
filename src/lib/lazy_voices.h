// The decisions behind starting the program with the lazy speech voices first
// in the library search path (the GTK backend's lazy_voices.cpp does the rest):
// reading a library's build ID from its note segment, and whether to start
// again, with which search path.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qorvane::lazy_voices {

// The GNU build ID (note type NT_GNU_BUILD_ID of owner "GNU") among the ELF
// notes of one note segment, as lower-case hex. `align` is the segment's
// alignment (4 or 8; anything else is taken as 4). Empty when the segment holds
// no such note or ends inside one.
std::optional<std::string> gnuBuildId(std::span<const unsigned char> notes, std::size_t align);

// What the program found at its start.
struct Situation {
  // The folder of stand-ins; empty when there is none.
  std::string_view stubDir;
  // The build ID of the web engine library the stand-ins were made for; empty
  // when none were built.
  std::string_view madeFor;
  // The build ID of the web engine library this process runs with, if read.
  std::optional<std::string_view> runningWith;
  // Whether every real voice a stand-in passes its calls on to is there.
  bool realVoicesPresent = false;
  // The library search path as the program was started with it (empty: unset).
  std::string_view searchPath;
};

// The search path to start the program again with, or nothing: no stand-ins,
// stand-ins made for another build of the engine, a real voice missing, or the
// stand-ins already first in the path (the program was started again already).
std::optional<std::string> searchPathToRestartWith(const Situation& found);

}  // namespace qorvane::lazy_voices
