#include "utf8.h"

namespace qorvane {

namespace {

// Length of the longest prefix of `text` that is either a complete well-formed
// sequence (complete = true) or the start of one cut short.
std::size_t scan(std::string_view text, bool& complete) {
  complete = false;
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) {
    complete = true;
    return 1;
  }
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;       // no overlong forms
    else if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;       // no overlong forms
    else if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;  // continuation byte, C0, C1 or F5..FF: never starts a sequence
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= text.size()) return i;
    const auto b = static_cast<unsigned char>(text[i]);
    const unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    if (b < l || b > h) return i;
  }
  complete = true;
  return i;
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view text) {
  bool complete;
  std::size_t n = scan(text, complete);
  return complete ? n : 0;
}

std::string replaceInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    bool complete;
    std::size_t n = scan(text.substr(pos), complete);
    if (complete) {
      out.append(text.substr(pos, n));
      pos += n;
    } else {
      out.append("\xEF\xBF\xBD");
      pos += n == 0 ? 1 : n;
    }
  }
  return out;
}

}  // namespace qorvane
