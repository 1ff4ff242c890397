#pragma once

#include <string>

namespace common {

// An operating-system error: its number (errno, or the system's own code on
// Windows) and the system's message.
struct OsError {
  int code = 0;
  std::string message{};
  bool operator==(const OsError&) const = default;
};

// "<message> (os error <code>)"
std::string os_error_text(const OsError& error);
// Code, kind and message, for panic reports.
std::string os_error_debug_text(const OsError& error);
// An errno value with the C library's message for it.
OsError os_error_from_code(int code);

}  // namespace common
