#pragma once

#include <cstdint>
#include <expected>
#include <orrel/thread.hpp>
#include <span>

namespace orrel::detail {

// Fills `bytes` from the operating system's random generator.
std::expected<void, OsError> os_random_bytes(std::span<std::uint8_t> bytes);

}  // namespace orrel::detail
