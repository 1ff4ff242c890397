#include <windows.h>

#include <atomic>
#include <mutex>

#include "thread_platform.hpp"

namespace orrel::detail {
namespace {

// The reporter runs on the overflowing thread's own stack; Windows keeps
// this much of it back for exception handlers.
constexpr ULONG reporter_stack_size = 20480;

std::atomic<bool> g_installed{false};

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
    write_overflow_report();
  }
  // Windows then ends the process the way it ends any stack overflow.
  return EXCEPTION_CONTINUE_SEARCH;
}

void guarantee_reporter_stack() {
  ULONG size = reporter_stack_size;
  SetThreadStackGuarantee(&size);
}

}  // namespace

void install_overflow_reporter() {
  static std::once_flag once;
  std::call_once(once, [] {
    AddVectoredExceptionHandler(0, on_exception);
    g_installed.store(true);
  });
  guarantee_reporter_stack();
  // run_main records the main thread's name just before this. On Windows the
  // OS gets the name too, as the thread's description: unlike a Linux thread
  // name it does not rename the process.
  if (const char* name = thread_record_c_str()) set_os_thread_name(name);
}

ThreadOverflowStack::ThreadOverflowStack() {
  if (g_installed.load()) guarantee_reporter_stack();
}

ThreadOverflowStack::~ThreadOverflowStack() = default;

}  // namespace orrel::detail
