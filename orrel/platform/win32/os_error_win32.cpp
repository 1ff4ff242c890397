#include "os_error_win32.hpp"

#include <windows.h>

#include <string_view>

#include "wide_text_win32.hpp"

namespace orrel::detail {

OsError os_error_from_system_code(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer),
      0, nullptr);
  // The code keeps its bits: Winsock and HRESULT-style codes above INT_MAX
  // come back as the same DWORD.
  OsError error{static_cast<int>(code), {}};
  if (length == 0 || buffer == nullptr) {
    error.message = "Unknown error " + std::to_string(code);
    return error;
  }
  std::wstring_view text(buffer, length);
  // System messages end in a line break, sometimes after a blank.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.remove_suffix(1);
  error.message = from_wide(text);
  LocalFree(buffer);
  return error;
}

OsError last_os_error() {
  return os_error_from_system_code(GetLastError());
}

}  // namespace orrel::detail
