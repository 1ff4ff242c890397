/*
 * lumra::run_with is driven through a Startup whose spawn_thread, join_thread and run_app are
 * wrapped by watched, which records into the global Seen. The expected order is to spawn the
 * context thread with its name and an 8 MiB stack, join it, then call run_app once with the
 * dispatcher installed. The death tests run the same road under orrel::run_main in a child
 * process, so exit codes and stderr reports can be matched.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

#include "lib.hpp"

namespace {

// What the start-up road handed to the platform.
struct Seen {
  // These hold what the builder asked for, next to what the thread itself reports from inside.
  std::optional<std::string> thread_name;
  std::optional<std::size_t> stack_size;
  std::optional<std::string> name_inside;
  std::size_t stack_inside = 0;
  int run_app_calls = 0;
  bool joined_before_run_app = false;
  bool dispatcher_installed = false;
  bool context_has_window = false;
};

// These are globals because the wrappers capture no record, so each test must point seen at a live
// Seen before the road runs. The join wrapper sets joined and the run_app wrapper reads it.
Seen* seen = nullptr;
bool joined = false;

// Reads the calling thread's actual attributes with a GNU extension and returns its stack size in
// bytes.
std::size_t own_stack_size() {
  pthread_attr_t attr;
  pthread_getattr_np(pthread_self(), &attr);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

// The production road with every call watched; run_app answers `run_result`.
lumra::Startup watched(std::expected<void, orrel::ShellError> run_result) {
  lumra::Startup startup = lumra::production_startup();
  auto spawn = startup.spawn_thread;
  startup.spawn_thread = [spawn](orrel::ThreadBuilder builder,
                                 std::function<orrel::AppContext()> body) {
    seen->thread_name = builder.name;
    seen->stack_size = builder.stack_size;
    // The body is wrapped so the name and the stack are read on the new thread before the context
    // is built.
    return spawn(std::move(builder), [body] {
      seen->name_inside = orrel::current_thread_name();
      seen->stack_inside = own_stack_size();
      return body();
    });
  };
  auto join = startup.join_thread;
  startup.join_thread = [join](lumra::Startup::ContextThread handle) {
    auto result = join(std::move(handle));
    joined = true;
    return result;
  };
  startup.run_app = [run_result](orrel::AppBuilder builder, orrel::AppContext context) {
    ++seen->run_app_calls;
    seen->joined_before_run_app = joined;
    using Handler = bool (*)(orrel::CommandRequest);
    // target yields a pointer only when the function holds a plain function pointer of exactly
    // this type, and that pointer must then be the dispatcher itself.
    auto* target = builder.command_handler.target<Handler>();
    seen->dispatcher_installed = target && *target == &lumra::command_dispatcher;
    seen->context_has_window = context.config.app.windows.size() == 1;
    // The death tests look for this line on stderr.
    std::fputs("run_app called\n", stderr);
    return run_result;
  };
  return startup;
}

TEST(Startup, NormalRoadBuildsTheContextOnItsThreadThenRunsTheApp) {
  Seen record;
  seen = &record;
  joined = false;
  lumra::run_with(watched({}));

  EXPECT_EQ(record.thread_name, "generated orrel context creation");
  EXPECT_EQ(record.stack_size, 8u * 1024 * 1024);
  EXPECT_EQ(record.name_inside, "generated orrel context creation");
  EXPECT_EQ(record.stack_inside, 8u * 1024 * 1024);
  EXPECT_EQ(record.run_app_calls, 1);
  EXPECT_TRUE(record.joined_before_run_app);
  EXPECT_TRUE(record.dispatcher_installed);
  EXPECT_TRUE(record.context_has_window);
  seen = nullptr;
}

// The death tests run the road under the real run-time entry, so the exit
// codes are the process's own.
lumra::Startup* road = nullptr;
void road_main() { lumra::run_with(*road); }

int run_road(lumra::Startup startup) {
  // The record is static so it outlives this frame; road points at the parameter, which lives
  // until run_main returns.
  static Seen record;
  seen = &record;
  road = &startup;
  return orrel::run_main(road_main);
}

TEST(StartupDeathTest, SuccessfulRunAppEndsWithZero) {
  // The child exits with run_main's result, so ExitedWithCode checks the code the run-time entry
  // chose.
  EXPECT_EXIT(std::exit(run_road(watched({}))), testing::ExitedWithCode(0), "run_app called");
}

TEST(StartupDeathTest, RunAppErrorPanicsWithItsDebugText) {
  auto startup = watched(std::unexpected(orrel::ShellError{"no window", "WindowCreation(\"no\")"}));
  // A run_app error panics on main with exit code 101, and the report carries the error's debug
  // text after run_app's line.
  EXPECT_EXIT(std::exit(run_road(std::move(startup))), testing::ExitedWithCode(101),
              "run_app called\n(.|\n)*'main'(.|\n)*error while running orrel application: "
              "WindowCreation\\(\"no\"\\)");
}

TEST(StartupDeathTest, SpawnFailurePanicsAndNeverBuildsOrRuns) {
  auto startup = watched({});
  // Spawning fails with EAGAIN. The anchored pattern allows just three lines, so the context
  // body's line and run_app's line must both be absent.
  startup.spawn_thread = [](orrel::ThreadBuilder, std::function<orrel::AppContext()>) {
    return std::expected<lumra::Startup::ContextThread, orrel::OsError>(
        std::unexpected(orrel::os_error_from_code(EAGAIN)));
  };
  startup.context_body = [] {
    std::fputs("context built\n", stderr);
    return orrel::AppContext{};
  };
  // Nothing but the panic report: neither the context nor run_app was reached.
  EXPECT_EXIT(std::exit(run_road(std::move(startup))), testing::ExitedWithCode(101),
              "^[^\n]*'main'[^\n]*\nunable to create thread with 8MiB stack: [^\n]*\n[^\n]*\n$");
}

TEST(StartupDeathTest, FailedContextBuildReportsThenOneLineThenExits101) {
  auto startup = watched({});
  // The panic happens on the context thread, so its report names that thread rather than main.
  startup.context_body = []() -> orrel::AppContext { orrel::panic("version did not parse"); };
  // The thread's own three-line report, then exactly the one fixed line.
  EXPECT_EXIT(std::exit(run_road(std::move(startup))), testing::ExitedWithCode(101),
              "^[^\n]*'generated orrel context creation'[^\n]*\nversion did not parse\n[^\n]*\n"
              "[^\n]*failed during its creation\n$");
}

TEST(StartupDeathTest, ClosedStderrStillEndsWith101) {
  auto startup = watched({});
  startup.context_body = []() -> orrel::AppContext { orrel::panic("no context"); };
  // With stderr closed no report can be written, yet the exit code is still 101; the empty pattern
  // accepts any output.
  EXPECT_EXIT(
      {
        close(STDERR_FILENO);
        std::exit(run_road(std::move(startup)));
      },
      testing::ExitedWithCode(101), "");
}

}  // namespace
