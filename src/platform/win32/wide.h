// UTF-8 <-> UTF-16 for the Win32 calls; invalid input gives the replacement
// character, never a failure.
#pragma once

#include <string>
#include <string_view>

namespace qorvane::win32 {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

}  // namespace qorvane::win32
