/*
 * Reads build IDs out of raw ELF notes and decides whether a restart with another library search
 * path is worthwhile. gnuBuildId checks each size against the bytes left before using it.
 * searchPathToRestartWith compares IDs as plain text, so both sides must be written in the same
 * hex form; it only returns the path and restarts nothing.
 */
#include "lazy_voices.h"

#include <cstdint>
#include <cstring>

namespace qorvane::lazy_voices {
namespace {

constexpr std::uint32_t kNoteGnuBuildId = 3;
// The explicit length keeps the closing NUL, which the name size in a note counts too.
constexpr std::string_view kGnuOwner{"GNU\0", 4};

// memcpy allows any alignment; the caller must make sure four bytes remain at this offset.
std::uint32_t readWord(std::span<const unsigned char> bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

std::size_t roundUp(std::size_t n, std::size_t align) { return (n + align - 1) / align * align; }

}  // namespace

std::optional<std::string> gnuBuildId(std::span<const unsigned char> notes, std::size_t align) {
  if (align != 8) align = 4;
  constexpr std::size_t kHeader = 12;  // name size, description size, type
  std::size_t at = 0;
  while (notes.size() - at >= kHeader) {
    const std::size_t nameSize = readWord(notes, at);
    const std::size_t descSize = readWord(notes, at + 4);
    const std::uint32_t type = readWord(notes, at + 8);
    const std::size_t name = at + kHeader;
    if (nameSize > notes.size() - name) return std::nullopt;
    // With a 4-byte name at offset 12 the description starts at 16; a 20-byte ID then ends at 36,
    // and the next note starts at 36, or at 40 when align is 8.
    const std::size_t desc = roundUp(name + nameSize, align);
    if (desc > notes.size() || descSize > notes.size() - desc) return std::nullopt;
    const std::string_view owner(reinterpret_cast<const char*>(notes.data() + name), nameSize);
    if (type == kNoteGnuBuildId && owner == kGnuOwner && descSize > 0) {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string hex;
      hex.reserve(descSize * 2);
      for (const unsigned char byte : notes.subspan(desc, descSize)) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xf];
      }
      return hex;
    }
    at = roundUp(desc + descSize, align);
    // Keeps at within the segment, so the subtraction in the loop condition cannot wrap around.
    if (at > notes.size()) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> searchPathToRestartWith(const Situation& found) {
  if (found.stubDir.empty() || found.madeFor.empty() || !found.realVoicesPresent) return std::nullopt;
  for (const LibraryBuild& made : found.madeFor) {
    // Stays false for a library that is not loaded, and an empty expected ID never matches.
    bool same = false;
    for (const LibraryBuild& running : found.runningWith)
      if (running.library == made.library) same = running.buildId == made.buildId && !made.buildId.empty();
    if (!same) return std::nullopt;
  }
  const std::string_view first = found.searchPath.substr(0, found.searchPath.find(':'));
  if (first == found.stubDir) return std::nullopt;
  std::string path(found.stubDir);
  // With no earlier path the colon is left out, since the loader reads an empty entry as the
  // current directory.
  if (!found.searchPath.empty()) {
    path += ':';
    path += found.searchPath;
  }
  return path;
}

}  // namespace qorvane::lazy_voices
