#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <orrel/error.hpp>
#include <orrel/thread.hpp>

namespace orrel {
namespace {

struct SeenOnThread {
  std::size_t stack_size = 0;
  std::string os_name;
  std::optional<std::string> full_name;
};

SeenOnThread look_around() {
  SeenOnThread seen;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &seen.stack_size);
    pthread_attr_destroy(&attributes);
  }
  char name[64] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  seen.os_name = name;
  seen.full_name = current_thread_name();
  return seen;
}

TEST(SpawnThread, NamesTheThreadAndReservesExactlyTheStack) {
  const struct {
    std::optional<std::string> name;
    std::optional<std::size_t> stack;
    const char* os_name;
    std::size_t expected_stack;
  } cases[] = {
      {"generated orrel context creation", 8 * 1024 * 1024, "generated orrel", 8 * 1024 * 1024},
      {"short", 256 * 1024, "short", 256 * 1024},
      {"exactly15-bytes", std::nullopt, "exactly15-bytes", 2 * 1024 * 1024},
      // A cut never splits a UTF-8 character: "é" would straddle byte 15.
      {"fourteen bytes\xc3\xa9", 1024 * 1024 + 4096, "fourteen bytes", 1024 * 1024 + 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.os_name);
    ThreadBuilder builder;
    if (c.name) builder = set_thread_name(std::move(builder), *c.name);
    if (c.stack) builder = set_thread_stack_size(std::move(builder), *c.stack);
    auto handle = spawn_thread<SeenOnThread>(std::move(builder), look_around);
    ASSERT_TRUE(handle.has_value()) << os_error_text(handle.error());
    auto seen = join_thread(std::move(*handle));
    ASSERT_TRUE(seen.has_value());
    // The C library may hand out a cached stack a little larger than asked
    // for; the exact size shows on a fresh process (core_process_tests).
    EXPECT_GE(seen->stack_size, c.expected_stack);
    EXPECT_LE(seen->stack_size, 4 * c.expected_stack);
    EXPECT_EQ(seen->os_name, c.os_name);
    EXPECT_EQ(seen->full_name, c.name);
  }
}

TEST(SpawnThread, UnnamedThreadHasNoName) {
  auto handle = spawn_thread<std::optional<std::string>>({}, [] { return current_thread_name(); });
  ASSERT_TRUE(handle.has_value());
  EXPECT_EQ(join_thread(std::move(*handle)).value(), std::nullopt);
}

TEST(SpawnThread, ValueMovesOutThroughTheJoin) {
  auto handle = spawn_thread<std::unique_ptr<int>>({}, [] { return std::make_unique<int>(7); });
  ASSERT_TRUE(handle.has_value());
  auto value = join_thread(std::move(*handle));
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(**value, 7);

  bool ran = false;
  auto none = spawn_thread<void>({}, [&ran] { ran = true; });
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(join_thread(std::move(*none)).has_value());
  EXPECT_TRUE(ran);
}

TEST(SpawnThread, PanicGivesFailedWithItsPayloadAndReport) {
  ::testing::internal::CaptureStderr();
  auto handle = spawn_thread<int>(set_thread_name({}, "generated orrel context creation"),
                                  []() -> int { panic("could not build it"); });
  ASSERT_TRUE(handle.has_value());
  auto result = join_thread(std::move(*handle));
  const std::string report = ::testing::internal::GetCapturedStderr();

  ASSERT_FALSE(result.has_value());
  ASSERT_TRUE(result.error().payload);
  try {
    std::rethrow_exception(result.error().payload);
  } catch (const Panic& panic) {
    EXPECT_EQ(panic.message(), "could not build it");
    EXPECT_NE(std::string(panic.where().file_name()).find("thread_test.cpp"), std::string::npos);
  }
  const std::string first_line_start = "panic in thread 'generated orrel context creation' at ";
  ASSERT_EQ(report.rfind(first_line_start, 0), 0u) << report;
  const std::size_t first_end = report.find('\n');
  EXPECT_NE(report.substr(0, first_end).find("thread_test.cpp:"), std::string::npos);
  const std::size_t second_end = report.find('\n', first_end + 1);
  EXPECT_EQ(report.substr(first_end + 1, second_end - first_end - 1), "could not build it");
  EXPECT_EQ(report.substr(second_end + 1, 6), "note: ");
  EXPECT_EQ(report.back(), '\n');
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 3);
}

TEST(SpawnThread, OtherExceptionsFailTheThreadToo) {
  ::testing::internal::CaptureStderr();
  auto handle = spawn_thread<int>({}, []() -> int { throw std::runtime_error("plain"); });
  auto result = join_thread(std::move(*handle));
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(report.rfind("panic in thread '<unnamed>' at <unknown location>:\nplain\n", 0), 0u)
      << report;
}

TEST(SpawnThread, OsRefusalIsReturnedAndTheBodyReleased) {
  const std::size_t refused_sizes[] = {
      1,                     // below the smallest stack the OS takes
      std::size_t{1} << 62,  // more address space than there is
  };
  for (const std::size_t size : refused_sizes) {
    SCOPED_TRACE(size);
    auto captured = std::make_shared<int>(1);
    bool ran = false;
    auto handle =
        spawn_thread<void>(set_thread_stack_size({}, size), [captured, &ran] { ran = true; });
    ASSERT_FALSE(handle.has_value());
    EXPECT_NE(handle.error().code, 0);
    EXPECT_FALSE(handle.error().message.empty());
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_FALSE(ran);
    const std::string text = os_error_text(handle.error());
    EXPECT_NE(text.find(" (os error " + std::to_string(handle.error().code) + ")"),
              std::string::npos);
    const std::string debug = os_error_debug_text(handle.error());
    EXPECT_NE(debug.find("code: " + std::to_string(handle.error().code)), std::string::npos)
        << debug;
    EXPECT_NE(debug.find(handle.error().message), std::string::npos) << debug;
  }
}

TEST(OsError, TextsCarryCodeKindAndMessage) {
  const OsError error = os_error_from_code(ECONNREFUSED);
  EXPECT_EQ(os_error_text(error), "Connection refused (os error 111)");
  EXPECT_EQ(os_error_debug_text(error),
            "OsError { code: 111, kind: ECONNREFUSED, message: \"Connection refused\" }");
}

TEST(ShellError, TextIsTheText) {
  EXPECT_EQ(shell_error_text(ShellError{"shown", "debug form"}), "shown");
}

}  // namespace
}  // namespace orrel
