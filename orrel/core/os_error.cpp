/*
 * Builds OsError values from a system error code and formats them, with the platform wording taken
 * from detail::system_message and detail::error_kind.
 */
#include <orrel/thread.hpp>

#include "platform.hpp"

namespace orrel {

OsError os_error_from_code(int code) {
  return OsError{code, detail::system_message(code)};
}

std::string os_error_text(const OsError& error) {
  return error.message + " (os error " + std::to_string(error.code) + ")";
}

std::string os_error_debug_text(const OsError& error) {
  return "OsError { code: " + std::to_string(error.code) +
         ", kind: " + detail::error_kind(error.code) + ", message: \"" + error.message + "\" }";
}

}  // namespace orrel
