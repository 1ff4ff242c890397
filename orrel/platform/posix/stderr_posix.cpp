/*
 * Makes a single write to standard error and returns its byte count, which may be short of the
 * text, or -1.
 */
#include <unistd.h>

#include "platform.hpp"

namespace orrel::detail {

long write_stderr_once(std::string_view text) noexcept {
  return static_cast<long>(::write(STDERR_FILENO, text.data(), text.size()));
}

}  // namespace orrel::detail
