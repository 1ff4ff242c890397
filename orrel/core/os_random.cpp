/*
 * Fills a buffer from the platform's random source: getrandom on Linux, rand_s on Windows, and an
 * ENOSYS error elsewhere. _CRT_RAND_S must be defined before any standard header, or rand_s is not
 * declared.
 */
#if defined(_WIN32)
#define _CRT_RAND_S
#endif

#include "os_random.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/random.h>
#endif

namespace orrel::detail {

std::expected<void, OsError> os_random_bytes(std::span<std::uint8_t> bytes) {
#if defined(__linux__)
  while (!bytes.empty()) {
    // getrandom may return fewer bytes than asked or be interrupted; the loop retries after EINTR
    // and keeps asking for the rest.
    const ssize_t got = getrandom(bytes.data(), bytes.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_from_code(errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(got));
  }
  return {};
#elif defined(_WIN32)
  // rand_s draws from the system's cryptographic generator.
  while (!bytes.empty()) {
    unsigned int value = 0;
    if (const errno_t rc = rand_s(&value); rc != 0) return std::unexpected(os_error_from_code(rc));
    const std::size_t take = bytes.size() < sizeof value ? bytes.size() : sizeof value;
    std::memcpy(bytes.data(), &value, take);
    bytes = bytes.subspan(take);
  }
  return {};
#else
  return std::unexpected(OsError{ENOSYS, "no random generator on this platform"});
#endif
}

}  // namespace orrel::detail
