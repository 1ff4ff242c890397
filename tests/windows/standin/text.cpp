#include "text.hpp"

#include <cwctype>

namespace standin {

// Sizes from the view's length, not a null, so embedded nulls survive and no terminator is
// counted. Empty input returns early because the conversion call rejects a zero input length.
std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                      nullptr, nullptr);
  return out;
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

// Allocates size + 1 wide characters and writes the null itself, so L"OK" takes 6 bytes.
HRESULT hand_out(std::wstring_view text, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!*out) return E_OUTOFMEMORY;
  text.copy(*out, text.size());
  (*out)[text.size()] = L'\0';
  return S_OK;
}

nlohmann::json text_or_null(const wchar_t* text) {
  if (!text) return nullptr;
  return utf8(text);
}

std::optional<std::wstring> take_co_task_string(LPWSTR text) {
  if (!text) return std::nullopt;
  std::wstring copy(text);
  CoTaskMemFree(text);
  return copy;
}

// The first call returns the size including the null (0 when the variable is unset), and the
// second returns the length without it. A length of needed or more means the value grew between
// the calls, and nullopt is returned.
std::optional<std::wstring> environment_value(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
  if (length >= needed) return std::nullopt;
  value.resize(length);
  return value;
}

// error_handler_t::replace turns invalid UTF-8 into U+FFFD instead of throwing.
std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Compares one wchar_t at a time after towlower, so strings of different length never match.
bool equal_ignoring_case(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t at = 0; at < a.size(); ++at) {
    if (std::towlower(a[at]) != std::towlower(b[at])) return false;
  }
  return true;
}

}  // namespace standin
