// The decisions behind starting the program with the lazy speech voices first
// in the library search path (the GTK backend's lazy_voices_restart.cpp does
// the rest): reading a library's build ID from its note segment, and whether to
// start again, with which search path.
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

// One library by its file name (as loaded: its soname) and its build ID.
struct LibraryBuild {
  std::string_view library;
  std::string_view buildId;
};

// What the program found at its start.
struct Situation {
  // The folder of stand-ins; empty when there is none.
  std::string_view stubDir;
  // The libraries the stand-ins were made for, which load them or stay loaded
  // beside them: the web engine and the speech synthesiser's core. Empty when
  // no stand-ins were built.
  std::span<const LibraryBuild> madeFor;
  // The libraries this process runs with, as read from the loaded ones.
  std::span<const LibraryBuild> runningWith;
  // Whether every real voice a stand-in passes its calls on to is there.
  bool realVoicesPresent = false;
  // The library search path as the program was started with it (empty: unset).
  std::string_view searchPath;
};

// The search path to start the program again with, or nothing: no stand-ins,
// stand-ins made for another build of any of those libraries (or one of them
// not loaded), a real voice missing, or the stand-ins already first in the path
// (the program was started again already).
std::optional<std::string> searchPathToRestartWith(const Situation& found);

}  // namespace qorvane::lazy_voices
