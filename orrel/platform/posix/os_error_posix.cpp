#include <cstring>

#include "platform.hpp"

namespace orrel::detail {
namespace {

// strerror_r comes in a GNU form (returns the text) and an XSI form (fills
// the buffer); accept either.
[[maybe_unused]] const char* strerror_result(int rc, const char* buffer) {
  return rc == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* strerror_result(const char* text, const char*) {
  return text;
}

}  // namespace

std::string system_message(int code) {
  char buffer[256] = {};
  const char* text = strerror_result(strerror_r(code, buffer, sizeof buffer), buffer);
  return text ? text : "Unknown error " + std::to_string(code);
}

std::string error_kind([[maybe_unused]] int code) {
#if defined(__GLIBC__)
  if (const char* name = strerrorname_np(code)) return name;
#endif
  return "Uncategorized";
}

}  // namespace orrel::detail
