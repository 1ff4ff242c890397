// The allocation-failure handler: every failing allocation through operator
// new ends the process at once with one line naming the requested size.
// Replacing operator new is what makes the size known; nothing unwinds.

#include <charconv>
#include <cstdlib>
#include <new>
#include <orrel/raw_stderr.hpp>

#include "platform.hpp"

namespace orrel::detail {
namespace {

// Builds the line in a stack buffer, since the heap has just failed.
[[noreturn]] void allocation_failed(std::size_t size) noexcept {
  char line[96] = "out of memory: failed to allocate ";
  constexpr std::size_t prefix = sizeof "out of memory: failed to allocate " - 1;
  // The end limit keeps 8 bytes free for " bytes\n" (7 chars). 34 prefix chars, plus up to 20
  // digits, plus 7 fit easily in 96. Example: 4096 gives "out of memory: failed to allocate 4096
  // bytes".
  char* end = std::to_chars(line + prefix, line + sizeof line - 8, size).ptr;
  for (const char c : std::string_view(" bytes\n")) *end++ = c;
  write_stderr_ignoring_errors(std::string_view(line, static_cast<std::size_t>(end - line)));
  end_process_now();
}

void* try_allocate(std::size_t size, std::size_t alignment) noexcept {
  // malloc(0) may return null, which would look like a failure, so 1 byte is requested.
  if (size == 0) size = 1;
  // malloc already meets alignments up to max_align_t.
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  return allocate_aligned(size, alignment);
}

void release(void* block, std::size_t alignment) noexcept {
  // Must take the same path as try_allocate did, so each delete has to receive the alignment its
  // new got.
  if (alignment > alignof(std::max_align_t)) {
    release_aligned(block);
    return;
  }
  std::free(block);
}

void* allocate(std::size_t size, std::size_t alignment) {
  // Loops until an allocation succeeds. The handler may free memory, throw, or never return.
  for (;;) {
    if (void* block = try_allocate(size, alignment)) return block;
    // A new-handler someone installed gets its chance first, as the
    // standard asks; without one the process ends here.
    std::new_handler handler = std::get_new_handler();
    if (!handler) allocation_failed(size);
    handler();
  }
}

void* allocate_nothrow(std::size_t size, std::size_t alignment) noexcept {
  // An exception from a handler becomes nullptr, since the nothrow forms must not throw.
  try {
    for (;;) {
      if (void* block = try_allocate(size, alignment)) return block;
      std::new_handler handler = std::get_new_handler();
      if (!handler) return nullptr;
      handler();
    }
  } catch (...) {
    return nullptr;
  }
}

constexpr std::size_t plain = alignof(std::max_align_t);

}  // namespace
}  // namespace orrel::detail

using orrel::detail::allocate;
using orrel::detail::allocate_nothrow;
using orrel::detail::plain;
using orrel::detail::release;

// Every new form below routes through allocate or allocate_nothrow with plain or the requested
// alignment.
void* operator new(std::size_t size) {
  return allocate(size, plain);
}
void* operator new[](std::size_t size) {
  return allocate(size, plain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_nothrow(size, plain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_nothrow(size, plain);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_nothrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_nothrow(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept {
  release(block, plain);
}
void operator delete[](void* block) noexcept {
  release(block, plain);
}
// The size is not needed, so sized deletes behave like unsized ones.
void operator delete(void* block, std::size_t) noexcept {
  release(block, plain);
}
void operator delete[](void* block, std::size_t) noexcept {
  release(block, plain);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  release(block, plain);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  release(block, plain);
}
void operator delete(void* block, std::align_val_t alignment) noexcept {
  release(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::align_val_t alignment) noexcept {
  release(block, static_cast<std::size_t>(alignment));
}
void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
  release(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept {
  release(block, static_cast<std::size_t>(alignment));
}
void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  release(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  release(block, static_cast<std::size_t>(alignment));
}
