/*
 * Checks two functions over UTF-8 bytes: one puts U+FFFD in place of ill-formed parts and leaves
 * valid text as it is, the other measures the well-formed sequence at the start of a text. Both
 * are driven by tables of byte strings, with overlong and surrogate forms in each table.
 */
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qorvane {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct Utf8Case {
  const char* name;
  std::string input;
  std::string expected;
};

class ReplaceInvalidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ReplaceInvalidUtf8, ReplacesEachMaximalIllFormedPart) {
  EXPECT_EQ(replaceInvalidUtf8(GetParam().input), GetParam().expected);
}

// The number of R expected depends on where a sequence stops being possible. E2 82 is a good start
// cut short, so it yields one R; after E0 the byte 80 is out of range, so E0, 80 and AF yield one
// each. The NUL case passes its length, since a plain literal would end at the NUL, and "A" is a
// separate literal because the hex escape before it would swallow it.
INSTANTIATE_TEST_SUITE_P(Table, ReplaceInvalidUtf8,
                         ::testing::Values(Utf8Case{"Empty", "", ""}, Utf8Case{"Ascii", "index.html", "index.html"},
                                           Utf8Case{"Korean", "\xEC\xA3\xBC", "\xEC\xA3\xBC"},
                                           Utf8Case{"Emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                                           Utf8Case{"NulIsValid", std::string("a\0b", 3), std::string("a\0b", 3)},
                                           Utf8Case{"LoneContinuation", "a\x80z", "a" + R + "z"},
                                           Utf8Case{"TwoContinuations", "\x80\xBF", R + R},
                                           Utf8Case{"OverlongSlash", "\xC0\xAF", R + R},
                                           Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", R + R + R},
                                           Utf8Case{"Surrogate", "\xED\xA0\x80", R + R + R},
                                           Utf8Case{"AboveMaxCodePoint", "\xF4\x90\x80\x80", R + R + R + R},
                                           Utf8Case{"F5NeverStarts", "\xF5\x80", R + R},
                                           Utf8Case{"TruncatedThreeByteAtEnd", "x\xE2\x82", "x" + R},
                                           Utf8Case{"TruncatedFourByteBeforeAscii",
                                                    "\xF0\x9F\x98"
                                                    "A",
                                                    R + "A"},
                                           Utf8Case{"TruncatedThenValid", "\xE2\xEC\xA3\xBC", R + "\xEC\xA3\xBC"},
                                           Utf8Case{"MaxCodePoint", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
                                           Utf8Case{"FF", "\xFF", R}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Utf8SequenceLength, MeasuresOnlyWellFormedSequences) {
  struct Case {
    std::string text;
    // 0 means that no complete well-formed sequence starts the text. Bytes after the first
    // sequence do not count: C3 97 followed by x gives 2.
    std::size_t length;
  } cases[] = {
      {"", 0},     {"a", 1},        {"\xC3\x97x", 2}, {"\xEC\xA3\xBC", 3}, {"\xF0\x9F\x98\x80", 4},
      {"\x80", 0}, {"\xE2\x82", 0}, {"\xC0\xAF", 0},  {"\xED\xA0\x80", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8SequenceLength(c.text), c.length) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace qorvane
