#pragma once

// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <WebView2.h>
// clang-format on

#include <string>

namespace orrel::win32 {

// What the engine is started with. The SDK's own options class needs a COM
// library mingw-w64 does not have, so the shell carries this small one.
struct EngineOptions {
  std::wstring browser_arguments;
  std::wstring language;
  std::wstring target_version;
};

// A new options object holding one reference.
ICoreWebView2EnvironmentOptions* make_environment_options(EngineOptions options);

}  // namespace orrel::win32
