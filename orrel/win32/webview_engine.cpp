#include "webview_engine.hpp"

// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <orrel/shell.hpp>
#include <string>

#include "wide_text_win32.hpp"

namespace orrel::win32 {

std::filesystem::path executable_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

namespace {

std::optional<std::filesystem::path> local_app_data_folder() {
  wchar_t* path = nullptr;
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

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

std::filesystem::path engine_data_folder(const AppConfig& config, const WindowSpec& window) {
  if (window.data_directory) return *window.data_directory;
  if (auto local = local_app_data_folder()) return *local / detail::to_wide(config.identifier);
  // The shell's portable answer, from the environment.
  return web_data_folder(config, window);
}

}  // namespace orrel::win32
