#include <cerrno>
#include <cstdlib>
#include <orrel/error.hpp>
#include <orrel/raw_stderr.hpp>
#include <orrel/thread.hpp>

#include "platform.hpp"

namespace orrel {
namespace detail {

// C++ streams drop write errors, so this goes straight to the OS and checks
// every call.
std::optional<OsError> write_stderr(std::string_view text) {
  while (!text.empty()) {
    const long written = write_stderr_once(text);
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_error_from_code(errno);
    }
    if (written == 0) return OsError{0, "failed to write whole buffer"};
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

void write_stderr_ignoring_errors(std::string_view text) noexcept {
  while (!text.empty()) {
    const long written = write_stderr_once(text);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool is_missing_stream(const OsError& error) {
  return error.code == EBADF;
}

}  // namespace detail

void print_stderr(std::string_view text) {
  const auto failure = detail::write_stderr(text);
  if (!failure || detail::is_missing_stream(*failure)) return;
  // A zero-length write has no OS error number; its text stands alone.
  const std::string reason = failure->code == 0 ? failure->message : os_error_text(*failure);
  panic("failed printing to stderr: " + reason);
}

void exit_process(int code) {
  std::exit(code);
}

}  // namespace orrel
