// The Windows forms of the thread services: the thread description, the
// stack reserved at creation and the reporter's stack guarantee.

#include <gtest/gtest.h>
#include <windows.h>

#include <orrel/error.hpp>
#include <orrel/thread.hpp>

#include "thread_platform.hpp"
#include "wide_text_win32.hpp"

namespace orrel {
namespace {

// Both are newer than the Windows the shell asks for, so they are looked up.
template <class Fn>
Fn kernel_function(const char* name) {
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}
using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
using GetStackLimitsFn = void(WINAPI*)(PULONG_PTR, PULONG_PTR);

std::optional<std::string> os_description() {
  auto get = kernel_function<GetThreadDescriptionFn>("GetThreadDescription");
  if (!get) return std::nullopt;
  PWSTR text = nullptr;
  if (FAILED(get(GetCurrentThread(), &text))) return std::nullopt;
  std::string description = detail::from_wide(text);
  LocalFree(text);
  return description;
}

struct SeenOnThread {
  std::size_t reserved = 0;
  ULONG guarantee = 0;
  std::optional<std::string> description;
  std::optional<std::string> full_name;
};

SeenOnThread look_around() {
  SeenOnThread seen;
  // The whole reservation runs from its allocation base up to the stack's top.
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  kernel_function<GetStackLimitsFn>("GetCurrentThreadStackLimits")(&low, &high);
  MEMORY_BASIC_INFORMATION region{};
  VirtualQuery(&region, &region, sizeof region);
  seen.reserved = high - reinterpret_cast<ULONG_PTR>(region.AllocationBase);
  ULONG query = 0;  // asking for 0 reports the current guarantee
  SetThreadStackGuarantee(&query);
  seen.guarantee = query;
  seen.description = os_description();
  seen.full_name = current_thread_name();
  return seen;
}

class WindowsThreads : public ::testing::Test {
 protected:
  // As run_main does at start-up; after it every new thread gets the guarantee.
  static void SetUpTestSuite() { detail::install_overflow_reporter(); }
};

TEST_F(WindowsThreads, DescribesTheThreadAndReservesItsStack) {
  const struct {
    std::optional<std::string> name;
    std::optional<std::size_t> stack;
    std::size_t reserved;
  } cases[] = {
      {"generated orrel context creation", 8 * 1024 * 1024, 8 * 1024 * 1024},
      {"orrel-worker", std::nullopt, 2 * 1024 * 1024},
      // Reservations come in whole allocation units of 64 KiB.
      {"d\xc3\xa9j\xc3\xa0 vu \xe2\x9c\x93", 1024 * 1024 + 4096, 1024 * 1024 + 64 * 1024},
      {std::nullopt, 3 * 1024 * 1024, 3 * 1024 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.value_or("<unnamed>"));
    ThreadBuilder builder;
    if (c.name) builder = set_thread_name(std::move(builder), *c.name);
    if (c.stack) builder = set_thread_stack_size(std::move(builder), *c.stack);
    auto handle = spawn_thread<SeenOnThread>(std::move(builder), look_around);
    ASSERT_TRUE(handle.has_value()) << os_error_text(handle.error());
    auto seen = join_thread(std::move(*handle));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->reserved, c.reserved);
    EXPECT_EQ(seen->guarantee, 20480u);
    // The whole name, not cut as Linux cuts it; an unnamed thread has none.
    EXPECT_EQ(seen->description, c.name.value_or(""));
    EXPECT_EQ(seen->full_name, c.name);
  }
}

TEST_F(WindowsThreads, RunMainDescribesTheMainThreadAndGuaranteesTheReporterStack) {
  static SeenOnThread seen;
  EXPECT_EQ(run_main([] { seen = look_around(); }), 0);
  EXPECT_EQ(seen.description, "main");
  EXPECT_EQ(seen.full_name, "main");
  EXPECT_EQ(seen.guarantee, 20480u);
}

TEST_F(WindowsThreads, RefusedStackIsAnOsErrorAndTheBodyIsReleased) {
  auto captured = std::make_shared<int>(1);
  bool ran = false;
  auto handle = spawn_thread<void>(set_thread_stack_size({}, std::size_t{1} << 62),
                                   [captured, &ran] { ran = true; });
  ASSERT_FALSE(handle.has_value());
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_FALSE(ran);
  // A Windows error code (not an errno value) with the system's text for it.
  const OsError& error = handle.error();
  EXPECT_TRUE(error.code == ERROR_NOT_ENOUGH_MEMORY || error.code == ERROR_INVALID_PARAMETER ||
              error.code == ERROR_COMMITMENT_LIMIT)
      << error.code;
  EXPECT_FALSE(error.message.empty());
  const std::string debug = os_error_debug_text(error);
  EXPECT_EQ(debug.rfind("OsError { code: " + std::to_string(error.code) + ", kind: ", 0), 0u)
      << debug;
  EXPECT_NE(debug.find("message: \"" + error.message + "\" }"), std::string::npos) << debug;
}

TEST_F(WindowsThreads, PanicOnANamedThreadIsReportedUnderItsName) {
  ::testing::internal::CaptureStderr();
  auto handle = spawn_thread<int>(set_thread_name({}, "generated orrel context creation"),
                                  []() -> int { panic("could not build it"); });
  ASSERT_TRUE(handle.has_value());
  auto result = join_thread(std::move(*handle));
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(report.rfind("panic in thread 'generated orrel context creation' at ", 0), 0u)
      << report;
  EXPECT_NE(report.find("\ncould not build it\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace orrel
