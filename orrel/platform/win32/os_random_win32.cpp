// rand_s is declared only with this set before the C run time's headers.
#define _CRT_RAND_S

#include <cstdlib>
#include <cstring>

#include "os_random.hpp"

namespace orrel::detail {

std::expected<void, OsError> os_random_bytes(std::span<std::uint8_t> bytes) {
  // rand_s draws from the system's cryptographic generator.
  while (!bytes.empty()) {
    unsigned int value = 0;
    if (const errno_t rc = rand_s(&value); rc != 0) return std::unexpected(os_error_from_code(rc));
    const std::size_t take = bytes.size() < sizeof value ? bytes.size() : sizeof value;
    std::memcpy(bytes.data(), &value, take);
    bytes = bytes.subspan(take);
  }
  return {};
}

}  // namespace orrel::detail
