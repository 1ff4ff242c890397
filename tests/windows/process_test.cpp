// How a Windows process of the shell ends: exit codes, the allocation
// failure's fail-fast, the stack-overflow report, a missing stderr.

#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <orrel/error.hpp>
#include <orrel/thread.hpp>

#include "thread_platform.hpp"
#include "under_wine.hpp"

namespace orrel {
namespace {

// What Windows reports for a process ended by __fastfail, and by an overflow.
constexpr DWORD fail_fast_status = 0xC0000409;
constexpr DWORD stack_overflow_status = 0xC00000FD;

::testing::ExitedWithCode ended_with(DWORD status) {
  return ::testing::ExitedWithCode(static_cast<int>(status));
}

// Deeper than any stack; the frame's array keeps it from becoming a loop.
volatile int g_depth_limit = 1 << 30;
int descend(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth >= g_depth_limit) return frame[0];
  return descend(depth + 1) + frame[0];
}

TEST(WindowsProcessDeathTest, AllocationFailureFailsFastNamingTheSize) {
  EXPECT_EXIT(
      {
        volatile std::size_t huge = std::size_t{1} << 62;
        void* block = ::operator new(huge);
        (void)block;
      },
      ended_with(fail_fast_status),
      "^out of memory: failed to allocate 4611686018427387904 bytes\n$");
}

// Windows ends the process after an unhandled overflow; wine ends only the
// thread, so there the test's own main thread ends the process the same way.
TEST(WindowsProcessDeathTest, StackOverflowIsReportedForTheThread) {
  EXPECT_EXIT(
      {
        detail::install_overflow_reporter();
        auto deep = spawn_thread<int>(set_thread_name({}, "deep"), [] { return descend(0); });
        (void)join_thread(std::move(*deep));
        if (testing::under_wine()) std::_Exit(static_cast<int>(stack_overflow_status));
      },
      ended_with(stack_overflow_status),
      "^\nthread 'deep' overflowed its stack\nfatal error: stack overflow\n");
}

TEST(WindowsProcessDeathTest, PanicLeavingMainEndsWith101) {
  EXPECT_EXIT(std::exit(run_main([] { panic("boom"); })), ::testing::ExitedWithCode(101),
              "^panic in thread 'main' at .*process_test\\.cpp:\\d+:\\d+:\nboom\nnote: ");
}

TEST(WindowsProcessDeathTest, ExitProcessEndsWithTheCode) {
  EXPECT_EXIT(exit_process(101), ::testing::ExitedWithCode(101), "");
}

// A program of the graphical subsystem started the usual way has no stderr;
// what it prints is dropped, and the run goes on.
TEST(WindowsProcessDeathTest, MissingStderrSwallowsTheText) {
  EXPECT_EXIT(
      {
        _close(2);
        print_stderr("the generated orrel context (AppContext) failed during its creation\n");
        exit_process(7);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace orrel
