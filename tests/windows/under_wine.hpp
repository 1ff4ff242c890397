#pragma once

#include <windows.h>

namespace orrel::testing {

// Wine's own ntdll export; Windows has none.
inline bool under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

}  // namespace orrel::testing
