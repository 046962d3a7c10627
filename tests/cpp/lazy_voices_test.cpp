/*
 * Checks two functions: gnuBuildId, which walks the ELF notes of a segment and returns the build
 * ID as lower-case hex, and searchPathToRestartWith, which gives the library search path to start
 * again with, or nothing when no restart is due. addNote writes well-formed notes byte by byte,
 * and most of the damaged segments are made by cutting or overwriting its output.
 */
#include "lazy_voices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qorvane::lazy_voices {
namespace {

// One ELF note as a linker lays it out: header, owner and description, each
// padded to `align`.
void addNote(std::vector<unsigned char>& out, std::string_view owner, std::uint32_t type,
             const std::vector<unsigned char>& desc, std::size_t align) {
  // Writes the lowest byte first whatever the host's byte order: 5 goes out as 05 00 00 00.
  const auto word = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  // Pads by the size of the whole buffer, not of this note, so all notes in one buffer must use
  // the same `align`.
  const auto pad = [&out, align] {
    while (out.size() % align != 0) out.push_back(0);
  };
  // The sizes leave the padding out; a reader has to round them up itself to find the next field.
  word(static_cast<std::uint32_t>(owner.size()));
  word(static_cast<std::uint32_t>(desc.size()));
  word(type);
  out.insert(out.end(), owner.begin(), owner.end());
  pad();
  out.insert(out.end(), desc.begin(), desc.end());
  pad();
}

// The explicit length keeps the closing zero, which ELF counts in the owner's size. Built from the
// literal alone, the view would end after three characters.
constexpr std::string_view kGnu{"GNU\0", 4};
// The bytes would show a dropped leading digit (0a), a sign-extended byte (ff) or a stop at a zero
// byte (00).
const std::vector<unsigned char> kId = {0x0a, 0xb1, 0xff, 0x00, 0x42};

TEST(LazyVoices, BuildIdIsFoundAmongTheNotesOfASegment) {
  struct Case {
    const char* name;
    std::size_t align;
    std::vector<unsigned char> notes;
    std::optional<std::string> id;
  };
  std::vector<Case> cases;
  {
    Case c{"alone, 4-aligned", 4, {}, "0ab1ff0042"};
    addNote(c.notes, kGnu, 3, kId, 4);
    cases.push_back(c);
  }
  {
    // The property note of x86-64 objects comes first, in an 8-aligned segment.
    Case c{"after a property note, 8-aligned", 8, {}, "0ab1ff0042"};
    // Header, owner and description take 12 + 4 + 12 = 28 bytes, padded to 32. A reader that
    // assumed an alignment of 4 would look for the next note at 28.
    addNote(c.notes, kGnu, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 8);
    addNote(c.notes, kGnu, 3, kId, 8);
    cases.push_back(c);
  }
  {
    Case c{"an ABI tag and another owner's type 3 are passed over", 4, {}, "0ab1ff0042"};
    // This note has the right owner but another type, the next the right type but another owner:
    // both must match.
    addNote(c.notes, kGnu, 1, {0, 0, 0, 0, 3, 0, 0, 0}, 4);
    addNote(c.notes, std::string_view{"Go\0\0", 4}, 3, {9, 9, 9}, 4);
    addNote(c.notes, kGnu, 3, kId, 4);
    cases.push_back(c);
  }
  {
    Case c{"no build ID", 4, {}, std::nullopt};
    addNote(c.notes, kGnu, 1, {0, 0, 0, 0}, 4);
    cases.push_back(c);
  }
  {
    Case c{"description runs past the end", 4, {}, std::nullopt};
    addNote(c.notes, kGnu, 3, kId, 4);
    // The note is 24 bytes: 16 of header and owner, 5 of ID, 3 of padding. Cutting 4 leaves 20, so
    // the ID's last byte is gone, not just padding.
    c.notes.resize(c.notes.size() - 4);
    cases.push_back(c);
  }
  {
    Case c{"owner size past the end", 4, {}, std::nullopt};
    addNote(c.notes, kGnu, 3, kId, 4);
    // Bytes 0 and 3 are the lowest and highest of the owner size, which becomes 0xff0000ff.
    c.notes[0] = 0xff;
    c.notes[3] = 0xff;
    cases.push_back(c);
  }
  {
    Case c{"description size near the largest word", 4, {}, std::nullopt};
    addNote(c.notes, kGnu, 3, kId, 4);
    // The description size becomes 0xffffffff. Rounded up to a multiple of 4 in 32 bits it would
    // wrap to 0 and pass a bounds check.
    for (int i = 4; i < 8; ++i) c.notes[i] = 0xff;
    cases.push_back(c);
  }
  cases.push_back({"empty segment", 4, {}, std::nullopt});
  cases.push_back({"shorter than a header", 4, {4, 0, 0, 0, 5}, std::nullopt});
  for (const Case& c : cases) {
    EXPECT_EQ(gnuBuildId(c.notes, c.align), c.id) << c.name;
  }
}

TEST(LazyVoices, RestartsOnlyWithStandInsMadeForTheLibrariesRunning) {
  const std::vector<LibraryBuild> madeFor = {{"libwebkit.so.0", "ab12"}, {"libflite.so.1", "cd34"}};
  // Another order and an extra library: the match has to go by name, not by position.
  const std::vector<LibraryBuild> same = {{"libc.so.6", "99"}, {"libflite.so.1", "cd34"}, {"libwebkit.so.0", "ab12"}};
  const std::vector<LibraryBuild> otherEngine = {{"libwebkit.so.0", "ab13"}, {"libflite.so.1", "cd34"}};
  const std::vector<LibraryBuild> otherFlite = {{"libwebkit.so.0", "ab12"}, {"libflite.so.1", "cd35"}};
  const std::vector<LibraryBuild> fliteNotLoaded = {{"libwebkit.so.0", "ab12"}};
  const std::vector<LibraryBuild> noIds = {{"libwebkit.so.0", ""}, {"libflite.so.1", ""}};
  const std::vector<LibraryBuild> madeWithoutIds = noIds;
  const std::string_view dir = "/opt/q/lazy-voices";
  struct Case {
    const char* name;
    Situation found;
    std::optional<std::string> path;
  } cases[] = {
      {"unset search path", {dir, madeFor, same, true, ""}, "/opt/q/lazy-voices"},
      {"the user's path is kept after it",
       {dir, madeFor, same, true, "/home/u/lib:/opt/x"},
       "/opt/q/lazy-voices:/home/u/lib:/opt/x"},
      {"already first: started again already",
       {dir, madeFor, same, true, "/opt/q/lazy-voices:/home/u/lib"},
       std::nullopt},
      {"already first and alone", {dir, madeFor, same, true, "/opt/q/lazy-voices"}, std::nullopt},
      {"present further on: put first as well",
       {dir, madeFor, same, true, "/home/u/lib:/opt/q/lazy-voices"},
       "/opt/q/lazy-voices:/home/u/lib:/opt/q/lazy-voices"},
      {"another build of the engine", {dir, madeFor, otherEngine, true, ""}, std::nullopt},
      {"another build of the speech core", {dir, madeFor, otherFlite, true, ""}, std::nullopt},
      {"a library made for is not loaded", {dir, madeFor, fliteNotLoaded, true, ""}, std::nullopt},
      {"build IDs unread on both sides", {dir, madeWithoutIds, noIds, true, ""}, std::nullopt},
      {"no stand-ins built", {dir, {}, same, true, ""}, std::nullopt},
      {"no folder of stand-ins", {"", madeFor, same, true, ""}, std::nullopt},
      {"a real voice is missing", {dir, madeFor, same, false, ""}, std::nullopt},
  };
  // The folder at the front of the path marks a process that was already restarted, which is what
  // ends the cycle. Further back it does not count: it is put in front and the old path follows
  // unchanged, repeated entry included.
  for (const Case& c : cases) {
    EXPECT_EQ(searchPathToRestartWith(c.found), c.path) << c.name;
  }
}

}  // namespace
}  // namespace qorvane::lazy_voices
