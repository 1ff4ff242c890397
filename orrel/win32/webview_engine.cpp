/*
 * Finds the running executable's folder, points the WebView2 loader at a fixed runtime folder when
 * that install mode is chosen, and names the shell's own origin.
 */
#include "webview_engine.hpp"

#include <windows.h>

#include <orrel/shell.hpp>
#include <string>

namespace orrel::win32 {

std::filesystem::path executable_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A failed lookup gives an empty path.
    if (length == 0) return {};
    // A path that did not fit comes back cut to the buffer's size, so only a shorter length means
    // it is whole; otherwise the buffer doubles (260, 520, ...) and the lookup repeats.
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

void apply_webview_install_mode(const WebviewInstallMode& mode) {
  const auto* fixed = std::get_if<WebviewFixedRuntime>(&mode);
  if (!fixed) return;
  std::filesystem::path folder = fixed->folder;
  if (folder.is_relative()) folder = executable_folder() / folder;
  SetEnvironmentVariableW(browser_folder_variable, folder.make_preferred().c_str());
}

std::string own_origin(const WindowSpec& window) {
  return window.use_https_scheme ? "https://orrel.localhost/" : "http://orrel.localhost/";
}

}  // namespace orrel::win32
