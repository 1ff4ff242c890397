#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "thread_platform.hpp"

namespace orrel::detail {
namespace {

// The reporter needs this much stack of its own, beyond what the OS asks.
constexpr std::size_t reporter_stack_size = 20480;

std::atomic<bool> g_installed{false};

// The addresses whose fault means this thread ran off its stack.
thread_local std::uintptr_t t_guard_low = 0;
thread_local std::uintptr_t t_guard_high = 0;

std::size_t page_size() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t alternate_stack_size() {
  long minimum = SIGSTKSZ;
#if defined(_SC_SIGSTKSZ)
  minimum = std::max(minimum, sysconf(_SC_SIGSTKSZ));
#endif
  return std::max<std::size_t>(reporter_stack_size, static_cast<std::size_t>(minimum));
}

void record_guard_range() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* address = nullptr;
  std::size_t size = 0;
  std::size_t guard = 0;
  pthread_attr_getstack(&attributes, &address, &size);
  pthread_attr_getguardsize(&attributes, &guard);
  pthread_attr_destroy(&attributes);
  // Below the lowest usable byte lies the guard (the kernel's gap for the
  // main thread); a frame may land a little past its first page.
  const auto low = reinterpret_cast<std::uintptr_t>(address);
  const std::size_t window = std::max(guard, 16 * page_size());
  t_guard_low = low > window ? low - window : 0;
  t_guard_high = low + page_size();
}

extern "C" void on_fault(int signal_number, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (address >= t_guard_low && address < t_guard_high) {
    write_overflow_report();
  }
  // Back to the default action: the faulting access repeats on return and
  // ends the process the way the OS ends it.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

void* make_alternate_stack() {
  const std::size_t guard = page_size();
  const std::size_t size = alternate_stack_size();
  void* block =
      mmap(nullptr, guard + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  // A guard page under the alternate stack too, so the reporter cannot
  // overflow into other memory unnoticed.
  mprotect(block, guard, PROT_NONE);
  stack_t stack;
  std::memset(&stack, 0, sizeof stack);
  stack.ss_sp = static_cast<char*>(block) + guard;
  stack.ss_size = size;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(block, guard + size);
    return nullptr;
  }
  record_guard_range();
  return block;
}

void drop_alternate_stack(void* block) {
  if (!block) return;
  stack_t stack;
  std::memset(&stack, 0, sizeof stack);
  stack.ss_flags = SS_DISABLE;
  sigaltstack(&stack, nullptr);
  munmap(block, page_size() + alternate_stack_size());
}

}  // namespace

void install_overflow_reporter() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGSEGV, SIGBUS}) {
      struct sigaction previous;
      sigaction(signal_number, nullptr, &previous);
      // Leave a handler someone else installed (a sanitizer, a debugger aid).
      if (previous.sa_handler != SIG_DFL) continue;
      sigaction(signal_number, &action, nullptr);
    }
    g_installed.store(true);
    // The main thread's alternate stack lives as long as the process.
    (void)make_alternate_stack();
  });
}

ThreadOverflowStack::ThreadOverflowStack() {
  if (g_installed.load()) stack_ = make_alternate_stack();
}

ThreadOverflowStack::~ThreadOverflowStack() {
  drop_alternate_stack(stack_);
}

}  // namespace orrel::detail
