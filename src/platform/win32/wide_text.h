// UTF-8 (the core's texts) to and from UTF-16 (the Win32 "W" calls).
#pragma once

#include <string>
#include <string_view>

namespace qorvane::win32 {

// Ill-formed input becomes U+FFFD, never an error.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// At most `limit` UTF-16 units of `text`, never ending inside a surrogate pair
// (for the fixed-size text fields of Win32 structures, room for the NUL excluded).
std::wstring truncated(std::wstring_view text, std::size_t limit);

}  // namespace qorvane::win32
