// Counts heap use per thread by standing in for glibc's malloc family and passing every call
// on. It sees our client's allocations and libcurl's alike, and not the server thread's.

#include "heap_counter.hpp"

#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);
}

namespace {
// Constant-initialised, so touching it never allocates.
thread_local http_bench::HeapUse counted;
}  // namespace

namespace http_bench {
HeapUse heap_use() {
  return counted;
}
}  // namespace http_bench

extern "C" {

void* malloc(std::size_t size) {
  ++counted.allocations;
  counted.bytes += size;
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  ++counted.allocations;
  counted.bytes += count * size;
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
  ++counted.allocations;
  counted.bytes += size;
  return __libc_realloc(pointer, size);
}

void free(void* pointer) {
  __libc_free(pointer);
}

}  // extern "C"
