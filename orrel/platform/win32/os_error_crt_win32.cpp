#include <cstring>

#include "platform.hpp"

namespace orrel::detail {

std::string system_message(int code) {
  char buffer[256] = {};
  if (strerror_s(buffer, sizeof buffer, code) != 0) return "Unknown error " + std::to_string(code);
  return buffer;
}

// The Windows C run time has no names for its errno values.
std::string error_kind(int) {
  return "Uncategorized";
}

}  // namespace orrel::detail
