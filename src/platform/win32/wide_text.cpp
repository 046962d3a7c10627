/*
 * Converts between UTF-8 and UTF-16 by measuring first and filling second, and cuts UTF-16 text to
 * a limit. Incoming UTF-8 passes through replaceInvalidUtf8 before Windows sees it, so both calls
 * in widen work on the repaired copy.
 */
#include "wide_text.h"

#include <windows.h>

#include "utf8.h"

namespace qorvane::win32 {

std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const std::string valid = replaceInvalidUtf8(text);
  const int size = MultiByteToWideChar(CP_UTF8, 0, valid.data(), static_cast<int>(valid.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, valid.data(), static_cast<int>(valid.size()), out.data(), size);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  // A lone surrogate becomes U+FFFD (the default of WideCharToMultiByte without
  // WC_ERR_INVALID_CHARS).
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring truncated(std::wstring_view text, std::size_t limit) {
  if (text.size() <= limit) return std::wstring(text);
  std::size_t end = limit;
  // With "ab" plus an emoji of two units and a limit of 3, text[2] is a high surrogate, so end
  // drops to 2. The test for 0 keeps the index from wrapping.
  if (end > 0 && IS_HIGH_SURROGATE(text[end - 1])) --end;
  return std::wstring(text.substr(0, end));
}

}  // namespace qorvane::win32
