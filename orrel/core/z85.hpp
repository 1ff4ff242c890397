#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orrel::detail {

// Z85 text of `bytes`, whose length must be a multiple of 4: five
// characters for every four bytes, read big-endian.
std::string z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace orrel::detail
