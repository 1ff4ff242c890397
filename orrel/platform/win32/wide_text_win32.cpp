/*
 * Converts between UTF-8 and UTF-16 with the Windows API's count-then-fill pattern: one call sizes
 * the result and a second call writes it.
 */
#include "wide_text_win32.hpp"

#include <windows.h>

#include <climits>

namespace orrel::detail {

std::wstring to_wide(std::string_view text) {
  // The API takes int lengths, so both empty text and text longer than INT_MAX give an empty
  // result.
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  // With no output buffer, this call only counts the units needed; the length is given explicitly,
  // so no terminating null is counted or written.
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), needed);
  return wide;
}

std::string from_wide(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), needed, nullptr, nullptr);
  return narrow;
}

}  // namespace orrel::detail
