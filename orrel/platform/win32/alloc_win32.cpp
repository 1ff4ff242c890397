#include <malloc.h>

#include "platform.hpp"

namespace orrel::detail {

void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
  return _aligned_malloc(size, alignment);
}

void release_aligned(void* block) noexcept {
  _aligned_free(block);
}

void end_process_now() noexcept {
  // __fastfail(FAST_FAIL_FATAL_APP_EXIT): ends the process on the spot, past
  // every exception handler and without the C run time's abort dialog.
  __asm__ volatile("int $0x29" : : "c"(7) : "memory");
  __builtin_unreachable();
}

}  // namespace orrel::detail
