// UTF-8 helpers shared by the page server and the JSON answers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qorvane {

// Copies `text`, replacing each maximal ill-formed subsequence with U+FFFD (the
// usual "replacement of maximal subparts": overlong forms, surrogates, code points
// above U+10FFFF, stray continuation bytes and truncated sequences all count).
std::string replaceInvalidUtf8(std::string_view text);

// Length in bytes of the well-formed UTF-8 sequence at the start of `text`, or 0
// when it starts with an ill-formed one (or is empty).
std::size_t utf8SequenceLength(std::string_view text);

}  // namespace qorvane
