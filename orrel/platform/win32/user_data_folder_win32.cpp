// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <cstdlib>
#include <optional>
#include <string>

#include "platform.hpp"
#include "wide_text_win32.hpp"

namespace orrel::detail {
namespace {

std::optional<std::filesystem::path> local_app_data_folder() {
  wchar_t* path = nullptr;
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::filesystem::path user_data_folder(std::string_view identifier) {
  if (auto local = local_app_data_folder()) return *local / to_wide(identifier);
  // Without the known folder, from the environment.
  const char* local = std::getenv("LOCALAPPDATA");
  if (local && *local) return std::filesystem::path(local) / std::string(identifier);
  return std::filesystem::temp_directory_path() / std::string(identifier);
}

}  // namespace orrel::detail
