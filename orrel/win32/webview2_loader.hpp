#pragma once

// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <WebView2.h>
// clang-format on

#include <expected>
#include <string>

namespace orrel::win32 {

// The loader's two entries the shell uses. The loader is taken at run time
// from the executable's folder, so the executable does not import it: a
// missing loader is reported like a missing runtime instead of stopping the
// process before it starts.
struct WebviewLoader {
  using CreateEnvironmentFn = HRESULT(STDMETHODCALLTYPE*)(
      PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  using BrowserVersionFn = HRESULT(STDMETHODCALLTYPE*)(PCWSTR, LPWSTR*);

  CreateEnvironmentFn create_environment = nullptr;
  BrowserVersionFn browser_version = nullptr;
};

inline constexpr wchar_t webview_loader_file[] = L"WebView2Loader.dll";

// Loads the loader beside the executable once per process; why not, when it
// cannot be used.
std::expected<WebviewLoader, std::string> load_webview_loader();

// An engine result as text: the system's message and the HRESULT in hex.
std::string hresult_text(HRESULT result);

// The version of the runtime the loader finds (it honours
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER), or why there is none.
std::expected<std::wstring, std::string> webview_runtime_version(const WebviewLoader& loader);

}  // namespace orrel::win32
