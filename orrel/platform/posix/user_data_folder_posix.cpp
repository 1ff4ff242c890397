/*
 * Picks the per-user data folder for an identifier. It tries, in turn, an absolute XDG_DATA_HOME,
 * then HOME, then the home from the password database, then the root; every choice but the first
 * is followed by .local/share and the identifier.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform.hpp"

namespace orrel::detail {
namespace {

std::optional<std::filesystem::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset, so an empty HOME falls through to the password database.
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

std::filesystem::path user_data_folder(std::string_view identifier) {
  // Relative values are to be ignored, as the XDG base-directory rules say.
  if (auto xdg = env_path("XDG_DATA_HOME"); xdg && xdg->is_absolute())
    return *xdg / std::string(identifier);
  std::optional<std::filesystem::path> home = env_path("HOME");
  if (!home) {
    passwd entry{};
    passwd* found = nullptr;
    // If the entry does not fit this buffer, the lookup fails and the path falls back to the root.
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_dir) {
      home = std::filesystem::path(found->pw_dir);
    }
  }
  // Example: with HOME=/home/u and identifier app, the result is /home/u/.local/share/app.
  return home.value_or(std::filesystem::path("/")) / ".local" / "share" / std::string(identifier);
}

}  // namespace orrel::detail
