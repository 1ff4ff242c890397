/*
 * Fills a buffer with random bytes from the Linux kernel, retrying interrupted calls and short
 * reads; every other platform gets an ENOSYS error. An empty span succeeds at once.
 */
#include <cerrno>

#include "os_random.hpp"

#if defined(__linux__)
#include <sys/random.h>
#endif

namespace orrel::detail {

std::expected<void, OsError> os_random_bytes(std::span<std::uint8_t> bytes) {
#if defined(__linux__)
  while (!bytes.empty()) {
    // getrandom may return fewer bytes than asked, so the span advances by the count and the loop
    // asks again for the rest.
    const ssize_t got = getrandom(bytes.data(), bytes.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_from_code(errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(got));
  }
  return {};
#else
  return std::unexpected(OsError{ENOSYS, "no random generator on this platform"});
#endif
}

}  // namespace orrel::detail
