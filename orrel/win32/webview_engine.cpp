#include "webview_engine.hpp"

// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <orrel/shell.hpp>
#include <string>
#include <system_error>

#include "wide_text_win32.hpp"

namespace orrel::win32 {
namespace {

// The runtime's client entry of the Edge updater; its "pv" value is the
// installed version.
constexpr wchar_t runtime_client_key[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::optional<std::wstring> environment_value(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed <= 1) return std::nullopt;  // unset or empty
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
  if (length == 0 || length >= needed) return std::nullopt;
  value.resize(length);
  return value;
}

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

// A version of "0.0.0.0" is what an uninstalled runtime leaves behind.
bool installed_version_at(HKEY root, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, runtime_client_key, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
    return false;
  }
  wchar_t version[64] = {};
  DWORD size = sizeof version;
  const LSTATUS status = RegGetValueW(key, nullptr, L"pv", RRF_RT_REG_SZ, nullptr, version, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return false;
  const std::wstring_view text(version);
  return !text.empty() && text != L"0.0.0.0";
}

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

std::filesystem::path engine_data_folder(const AppConfig& config, const WindowSpec& window) {
  if (window.data_directory) return *window.data_directory;
  if (auto local = local_app_data_folder()) return *local / detail::to_wide(config.identifier);
  // The shell's portable answer, from the environment.
  return web_data_folder(config, window);
}

bool webview_runtime_present() {
  if (const auto folder = environment_value(browser_folder_variable)) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(std::filesystem::path(*folder) / L"msedgewebview2.exe",
                                            ignored);
  }
  // Per machine the updater writes to the 32-bit view of the registry.
  return installed_version_at(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY) ||
         installed_version_at(HKEY_LOCAL_MACHINE, 0) || installed_version_at(HKEY_CURRENT_USER, 0);
}

}  // namespace orrel::win32
