/*
 * Death tests for how the process starts, fails and ends. They cover run_main's exit code and
 * stderr report when main returns, panics, throws or overflows its stack, and a panic or overflow
 * on a named spawned thread. They also cover print_stderr when stderr is closed or full, and a
 * thread's exact stack size. Each EXPECT_EXIT body runs in a child started by re-running the
 * binary in the fixture's threadsafe style, and the parent checks the child's exit code or signal
 * against the regex for its stderr.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <orrel/error.hpp>
#include <orrel/thread.hpp>

// The allocation-failure death test needs the sanitizers' allocators to
// return null for a huge request instead of reporting it themselves.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace orrel {
namespace {

class Process : public ::testing::Test {
 protected:
  // Forks and re-runs the binary for the child, so threads of other tests
  // cannot leave locks held in it.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void main_that_panics() {
  panic("start-up failed: OsError { code: 11 }");
}
void main_that_returns() {}
void main_that_throws() {
  throw std::runtime_error("not a panic");
}

// run_main turns a panic on the main thread into exit code 101, after a report naming the thread,
// the panic's file, line and column, the message, and one note line.
TEST_F(Process, PanicOnTheMainThreadExits101WithItsReport) {
  EXPECT_EXIT(std::exit(run_main(main_that_panics)), ::testing::ExitedWithCode(101),
              "^panic in thread 'main' at .*process_test.cpp:[0-9]+:[0-9]+:\n"
              "start-up failed: OsError \\{ code: 11 \\}\n"
              "note: [^\n]+\n$");
}

TEST_F(Process, ReturnFromMainExits0) {
  EXPECT_EXIT(std::exit(run_main(main_that_returns)), ::testing::ExitedWithCode(0), "^$");
}

// An exception that is not a Panic is reported the same way, but with <unknown location>, since no
// source position comes with it.
TEST_F(Process, AnyExceptionLeavingMainExits101) {
  EXPECT_EXIT(std::exit(run_main(main_that_throws)), ::testing::ExitedWithCode(101),
              "^panic in thread 'main' at <unknown location>:\nnot a panic\n");
}

// With stderr closed, print_stderr must not throw, and run_main still exits 101 after failing to
// print its report.
TEST_F(Process, MissingStderrStillGivesTheExitCode) {
  EXPECT_EXIT(
      {
        close(STDERR_FILENO);
        print_stderr("dropped silently\n");
        std::exit(run_main(main_that_panics));
      },
      ::testing::ExitedWithCode(101), "");
}

// A panic on a spawned thread prints that thread's report and makes join_thread give an empty
// result, so the child reaches its own line and exit_process(101) instead of exit 1.
TEST_F(Process, FailedContextThreadRoad) {
  // Thread report, then one line of the caller's, then exit 101.
  EXPECT_EXIT(
      {
        auto handle = spawn_thread<int>(set_thread_name({}, "generated orrel context creation"),
                                        []() -> int { panic("called on an error value"); });
        if (!handle || join_thread(std::move(*handle))) std::exit(1);
        print_stderr("the generated application context failed during its creation\n");
        exit_process(101);
      },
      ::testing::ExitedWithCode(101),
      "^panic in thread 'generated orrel context creation' at [^\n]+\n"
      "called on an error value\nnote: [^\n]+\n"
      "the generated application context failed during its creation\n$");
}

// In a fresh process, as at start-up, the first thread gets a stack of
// exactly the size asked for.
TEST_F(Process, ContextThreadGetsExactlyEightMebibytes) {
  EXPECT_EXIT(
      {
        ThreadBuilder builder = set_thread_stack_size(
            set_thread_name({}, "generated orrel context creation"), 8 * 1024 * 1024);
        auto handle = spawn_thread<std::size_t>(std::move(builder), [] {
          pthread_attr_t attributes;
          std::size_t size = 0;
          // pthread_getattr_np reads the running thread's attributes; 8 * 1024 * 1024 = 8388608 is
          // both the printed figure and the size that gives exit 0.
          if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstacksize(&attributes, &size);
            pthread_attr_destroy(&attributes);
          }
          return size;
        });
        if (!handle) std::exit(2);
        const auto size = join_thread(std::move(*handle));
        std::fprintf(stderr, "stack %zu\n", size.value_or(0));
        std::exit(size == 8u * 1024 * 1024 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "stack 8388608\n");
}

TEST(PrintStderr, WriteFailureIsAPanic) {
  // Saves stderr, points it at /dev/full so every write fails, and restores it before any
  // expectation, so a failure can still be printed.
  const int saved = dup(STDERR_FILENO);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ASSERT_GE(dup2(full, STDERR_FILENO), 0);
  std::string message;
  try {
    print_stderr("x");
  } catch (const Panic& panic) {
    message = panic.message();
  }
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(full);
  EXPECT_EQ(message, "failed printing to stderr: No space left on device (os error 28)");
}

TEST(PrintStderr, WritesTheTextUnchanged) {
  ::testing::internal::CaptureStderr();
  print_stderr("one line\n");
  // A 100000-byte text must arrive whole and directly after the first line.
  print_stderr(std::string(100000, 'x'));
  const std::string captured = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(captured, "one line\n" + std::string(100000, 'x'));
}

// Keeps the allocation from being optimised away.
void* volatile g_sink = nullptr;

TEST_F(Process, AllocationFailureEndsTheProcessAtOnce) {
  // 1 << 60 is the 1152921504606846976 bytes the report must name. The child must die by SIGABRT
  // with that line, reaching neither the catch (exit 3) nor the line after it (exit 4).
  constexpr std::size_t huge = std::size_t{1} << 60;
  EXPECT_EXIT(
      {
        try {
          g_sink = new char[huge];
        } catch (...) {
          std::exit(3);  // unwinding would be the wrong road
        }
        std::exit(4);
      },
      ::testing::KilledBySignal(SIGABRT),
      "out of memory: failed to allocate 1152921504606846976 bytes\n");
}

TEST(Allocation, NothrowFormReportsNull) {
  constexpr std::size_t huge = std::size_t{1} << 60;
  // The nothrow form returns null instead of ending the process, and the aligned form returns
  // memory on a 64-byte boundary, freed with the matching aligned delete.
  g_sink = new (std::nothrow) char[huge];
  EXPECT_EQ(g_sink, nullptr);
  g_sink = new (std::align_val_t{64}) char[100];
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(g_sink) % 64, 0u);
  ::operator delete[](g_sink, std::align_val_t{64});
}

int recurse(int depth) {
  // Each level keeps a 512-byte volatile frame and reads it after the recursive call returns, so
  // every level holds its own stack space until the stack runs out.
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth == -1) return 0;
  return recurse(depth + 1) + frame[0];
}

void main_that_overflows() {
  std::exit(recurse(0));
}

TEST_F(Process, StackOverflowIsReported) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer reports stack overflows itself";
#endif
  // The overflow report names the thread and the process dies by SIGSEGV; sanitizer builds skip
  // the test.
  EXPECT_EXIT(run_main(main_that_overflows), ::testing::KilledBySignal(SIGSEGV),
              "\nthread 'main' overflowed its stack\nfatal error: stack overflow\n");
}

void overflow_on_a_thread() {
  // The spawned thread is named deep, and the overflow report must name it instead of main.
  auto handle = spawn_thread<int>(set_thread_name({}, "deep"), [] { return recurse(0); });
  if (handle) (void)join_thread(std::move(*handle));
}

TEST_F(Process, StackOverflowOnASpawnedThreadNamesIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer reports stack overflows itself";
#endif
  EXPECT_EXIT(run_main(overflow_on_a_thread), ::testing::KilledBySignal(SIGSEGV),
              "\nthread 'deep' overflowed its stack\nfatal error: stack overflow\n");
}

}  // namespace
}  // namespace orrel
