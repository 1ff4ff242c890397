/*
 * Loads the WebView2 loader library from the executable's folder, looks up the two entries the
 * shell calls through, and asks it for the installed runtime's version. HRESULT failures become
 * text that pairs the system's message with the code in hex. The module handle lives in a
 * function-local static, so after one successful load each later call only looks the entries up
 * again.
 */
#include "webview2_loader.hpp"

#include <cstdio>
#include <filesystem>

#include "com_handler.hpp"
#include "os_error_win32.hpp"
#include "webview_engine.hpp"

namespace orrel::win32 {
namespace {

template <class Fn>
Fn entry(HMODULE module, const char* name) {
  // GetProcAddress gives an untyped pointer; the cast through void* turns it into the typed entry,
  // and a missing name stays null for load_webview_loader to check.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

std::string hresult_text(HRESULT result) {
  char code[16];
  // The HRESULT is cast to unsigned long so a failure code prints as eight hex digits; sixteen
  // chars hold "0x", the digits and the terminator.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  const OsError error = detail::os_error_from_system_code(static_cast<unsigned long>(result));
  return error.message + " (HRESULT " + code + ")";
}

std::expected<WebviewLoader, std::string> load_webview_loader() {
  static HMODULE module = nullptr;
  // A failed load leaves the static null, so the next call tries the file again.
  if (module == nullptr) {
    const std::filesystem::path path = executable_folder() / webview_loader_file;
    // Only the file beside the executable: never one found on the search path.
    module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
      return std::unexpected("the WebView2 loader could not be loaded: " +
                             os_error_text(detail::last_os_error()));
    }
  }
  WebviewLoader loader{
      entry<WebviewLoader::CreateEnvironmentFn>(module, "CreateCoreWebView2EnvironmentWithOptions"),
      entry<WebviewLoader::BrowserVersionFn>(module,
                                             "GetAvailableCoreWebView2BrowserVersionString")};
  if (!loader.create_environment || !loader.browser_version) {
    return std::unexpected(std::string("the WebView2 loader lacks its entry points"));
  }
  return loader;
}

std::expected<std::wstring, std::string> webview_runtime_version(const WebviewLoader& loader) {
  CoText version;
  const HRESULT result = loader.browser_version(nullptr, version.put());
  if (FAILED(result)) return std::unexpected(hresult_text(result));
  // A call that succeeds but yields an empty version still means no runtime.
  if (version.empty()) return std::unexpected(std::string("no WebView2 runtime is installed"));
  return std::wstring(version.get());
}

}  // namespace orrel::win32
