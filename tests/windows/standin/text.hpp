#pragma once

// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

std::string utf8(std::wstring_view text);
std::wstring wide(std::string_view text);

// A copy the caller frees with CoTaskMemFree, as every string the engine
// hands out.
HRESULT hand_out(std::wstring_view text, LPWSTR* out);

// The text, or null for a null pointer.
nlohmann::json text_or_null(const wchar_t* text);

// Takes over a string the caller's object allocated with CoTaskMemAlloc.
std::optional<std::wstring> take_co_task_string(LPWSTR text);

std::optional<std::wstring> environment_value(const wchar_t* name);

// A JSON line must never throw on text that is not UTF-8.
std::string dump(const nlohmann::json& value);

bool equal_ignoring_case(std::wstring_view a, std::wstring_view b);

}  // namespace standin
