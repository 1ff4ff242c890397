#pragma once

#include <cstdint>

namespace http_bench {

// Heap use of the calling thread since it started, counted by the malloc family below.
struct HeapUse {
  std::uint64_t allocations = 0;
  std::uint64_t bytes = 0;
};

HeapUse heap_use();

}  // namespace http_bench
