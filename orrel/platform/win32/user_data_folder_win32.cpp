#include <cstdlib>

#include "platform.hpp"

namespace orrel::detail {

std::filesystem::path user_data_folder() {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local && *local) return std::filesystem::path(local);
  return std::filesystem::temp_directory_path();
}

}  // namespace orrel::detail
