#pragma once

// UTF-8 and the UTF-16 of the Windows API.

#include <string>
#include <string_view>

namespace orrel::detail {

// Invalid UTF-8 turns into replacement characters.
std::wstring to_wide(std::string_view text);
// Unpaired surrogates turn into replacement characters.
std::string from_wide(std::wstring_view text);

}  // namespace orrel::detail
