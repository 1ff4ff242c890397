/*
 * Turns a native error number into an OsError holding the system's message. It formats that error
 * either as user text ending in the code or as a debug record that also names the error's kind. A
 * failed message lookup yields "Unknown error N" instead.
 */
#include <cerrno>
#include <common/os_error.hpp>
#include <cstring>

namespace common {
namespace {

#if !defined(_WIN32)
// strerror_r comes in a GNU form (returns the text) and an XSI form (fills
// the buffer); accept either.
[[maybe_unused]] const char* strerror_result(int rc, const char* buffer) {
  return rc == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* strerror_result(const char* text, const char*) {
  return text;
}
#endif

std::string system_message(int code) {
  char buffer[256] = {};
#if defined(_WIN32)
  if (strerror_s(buffer, sizeof buffer, code) != 0) return "Unknown error " + std::to_string(code);
  return buffer;
#else
  // Overload resolution on strerror_r's return type picks the matching strerror_result, so one
  // line serves both forms.
  const char* text = strerror_result(strerror_r(code, buffer, sizeof buffer), buffer);
  return text ? text : "Unknown error " + std::to_string(code);
#endif
}

std::string error_kind([[maybe_unused]] int code) {
#if defined(__GLIBC__)
  // A null result for an unknown number falls through to "Uncategorized".
  if (const char* name = strerrorname_np(code)) return name;
#endif
  return "Uncategorized";
}

}  // namespace

OsError os_error_from_code(int code) {
  return OsError{code, system_message(code)};
}

std::string os_error_text(const OsError& error) {
  return error.message + " (os error " + std::to_string(error.code) + ")";
}

std::string os_error_debug_text(const OsError& error) {
  return "OsError { code: " + std::to_string(error.code) + ", kind: " + error_kind(error.code) +
         ", message: \"" + error.message + "\" }";
}

}  // namespace common
