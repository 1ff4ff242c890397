/*
 * Writes to standard error through the C run time's low-level file 2.
 */
#include <io.h>

#include "platform.hpp"

namespace orrel::detail {

long write_stderr_once(std::string_view text) noexcept {
  // _write takes an unsigned count; capping it at INT_MAX keeps the int result meaningful, so
  // longer text is written only in part.
  const unsigned chunk = text.size() > 0x7fffffffu ? 0x7fffffffu : unsigned(text.size());
  return _write(2, text.data(), chunk);
}

}  // namespace orrel::detail
