#include <cstdlib>

#include "platform.hpp"

namespace orrel::detail {

void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
  void* block = nullptr;
  return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

// posix_memalign's blocks go back through free like any other.
void release_aligned(void* block) noexcept {
  std::free(block);
}

void end_process_now() noexcept {
  std::abort();
}

}  // namespace orrel::detail
