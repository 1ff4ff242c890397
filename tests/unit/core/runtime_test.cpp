/*
 * Tests the command runtime. spawn_command_task runs tasks on a pool of threads named
 * orrel-worker, with one standing worker per logical processor; extra threads appear while tasks
 * wait and go away once idle. Tasks answer calls through resolve_command and a CommandResponder
 * drawn from Answers. The tests check that answers come in completion order and that each call is
 * answered once even when threads race. They also check that a panicking task neither stops its
 * worker nor leaves its call unsettled, and that a responder armed with reject_if_unanswered
 * rejects when its last copy goes away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <orrel/json_string.hpp>
#include <orrel/runtime.hpp>
#include <orrel/thread.hpp>
#include <set>
#include <thread>

#include "answers.hpp"

namespace orrel {
namespace {

using testing::Answers;

// The upper bound on every wait, so a broken pool fails a test rather than hanging it.
constexpr auto patience = std::chrono::seconds(60);

TEST(CommandRuntime, OneWorkerPerLogicalProcessor) {
  // hardware_concurrency may return 0, and the max with 1 keeps the expected count at one or more.
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(command_worker_count(), processors);

  // Every worker can hold a task at once: all of them meet at the latch.
  std::latch all_running(static_cast<std::ptrdiff_t>(processors));
  std::mutex lock;
  std::set<std::thread::id> threads;
  std::atomic<std::size_t> met{0};
  for (std::size_t i = 0; i < processors; ++i) {
    spawn_command_task([&] {
      {
        std::lock_guard guard(lock);
        threads.insert(std::this_thread::get_id());
      }
      all_running.arrive_and_wait();
      ++met;
    });
  }
  // Bounded, so a missing worker fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (met.load() < processors && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(met.load(), processors);
  std::lock_guard guard(lock);
  // As many distinct thread ids as tasks shows that each task ran on a thread of its own. None of
  // them ran on the test thread.
  EXPECT_EQ(threads.size(), processors);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

// The slow task blocks until the fast one has answered, so with two workers the answers arrive as
// fast, then slow; Answers keeps arrival order.
TEST(CommandRuntime, SlowFirstCallIsAnsweredSecond) {
  if (command_worker_count() < 2) GTEST_SKIP() << "needs two workers";
  Answers answers;
  std::mutex lock;
  std::condition_variable changed;
  bool second_answered = false;

  auto slow = answers.responder();
  spawn_command_task([&, slow] {
    // Slow until the second call has been answered.
    {
      std::unique_lock guard(lock);
      changed.wait_for(guard, patience, [&] { return second_answered; });
    }
    resolve_command(nullptr, slow, *encode_json_string("first"), "slow", 1, 2);
  });
  auto fast = answers.responder();
  spawn_command_task([&, fast] {
    resolve_command(nullptr, fast, *encode_json_string("second"), "fast", 3, 4);
    std::lock_guard guard(lock);
    second_answered = true;
    changed.notify_all();
  });

  ASSERT_TRUE(answers.wait_for(2));
  const auto all = answers.all();
  EXPECT_EQ(all[0].command, "fast");
  EXPECT_EQ(all[0].body(), "\"second\"");
  EXPECT_EQ(all[1].command, "slow");
  EXPECT_EQ(all[1].callback, 1u);
}

// Task id answers with its id as body and callback and id+calls as error. Each answer must match
// itself, and 2000 distinct callbacks show none was lost or duplicated.
TEST(CommandRuntime, ManyCallsInFlightAreEachAnsweredOnce) {
  constexpr std::uint32_t calls = 2000;
  Answers answers;
  for (std::uint32_t id = 0; id < calls; ++id) {
    auto responder = answers.responder();
    spawn_command_task([responder, id] {
      resolve_command(nullptr, responder, *encode_json_string(std::to_string(id)), "echo", id,
                      id + calls);
    });
  }
  ASSERT_TRUE(answers.wait_for(calls));
  const auto all = answers.all();
  ASSERT_EQ(all.size(), calls);
  std::set<std::uint32_t> ids;
  for (const auto& answer : all) {
    EXPECT_EQ(answer.body(), "\"" + std::to_string(answer.callback) + "\"");
    EXPECT_EQ(answer.error, answer.callback + calls);
    ids.insert(answer.callback);
  }
  EXPECT_EQ(ids.size(), calls);
}

// Every worker is first given a task that panics. The 2*workers answering tasks behind them can
// finish only if workers keep serving after a panic.
TEST(CommandRuntime, PanickingTaskLeavesItsWorkerServing) {
  const std::size_t workers = command_worker_count();
  ::testing::internal::CaptureStderr();
  for (std::size_t i = 0; i < workers; ++i) {
    spawn_command_task([] { panic("task failed"); });
  }
  Answers answers;
  for (std::size_t i = 0; i < 2 * workers; ++i) {
    auto responder = answers.responder();
    spawn_command_task(
        [responder] { resolve_command(nullptr, responder, CommandError{1}, "x", 0, 0); });
  }
  const bool all_answered = answers.wait_for(2 * workers);
  const std::string report = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(all_answered);
  EXPECT_NE(report.find("panic in thread 'orrel-worker' at "), std::string::npos) << report;
  EXPECT_NE(report.find("\ntask failed\n"), std::string::npos) << report;
}

// The responder is armed to reject, then moved into the task. When the panic unwinds the task, the
// lambda and the responder are destroyed, which settles the call with ids 5 and 6.
TEST(CommandRuntime, PanickingTaskStillSettlesItsCall) {
  Answers answers;
  auto responder = answers.responder();
  responder.reject_if_unanswered(nullptr, "fetch_api", 5, 6);
  ::testing::internal::CaptureStderr();
  spawn_command_task([responder = std::move(responder)] { panic("the exchange blew up"); });
  const bool answered = answers.wait_for(1);
  // The report is written once the task has unwound; give it the time it needs.
  std::string report;
  // Capture restarts each round so that text written after the answer is still caught; 600 rounds
  // of 100 ms match patience.
  for (int i = 0; i < 600 && report.find("the exchange blew up") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    report += ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
  }
  report += ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answered);
  const auto all = answers.all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].rejection(), nlohmann::json("Command fetch_api ended without an answer"));
  EXPECT_EQ(all[0].command, "fetch_api");
  EXPECT_EQ(all[0].callback, 5u);
  EXPECT_EQ(all[0].error, 6u);
  EXPECT_NE(report.find("panic in thread 'orrel-worker' at "), std::string::npos) << report;
  EXPECT_NE(report.find("\nthe exchange blew up\n"), std::string::npos) << report;
}

// The run time's threads, as the system lists them.
std::size_t worker_threads() {
  // Reads /proc/self/task, so it works only on Linux. It counts threads whose comm name is
  // orrel-worker.
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "orrel-worker") ++count;
  }
  return count;
}

// Tasks that wait (as an HTTP exchange waits on a server that never answers)
// keep a worker each, and a call behind them still gets one of its own.
TEST(CommandRuntime, WaitingTasksNeverHoldUpAnotherCall) {
  // 50 tasks block until released, and each takes a thread. The quick task spawned after them must
  // still be answered first.
  const std::size_t standing = command_worker_count();
  constexpr std::size_t waiting = 50;
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  std::atomic<std::size_t> started{0};
  Answers answers;
  for (std::size_t i = 0; i < waiting; ++i) {
    auto responder = answers.responder();
    spawn_command_task([&, responder] {
      ++started;
      {
        std::unique_lock guard(lock);
        changed.wait_for(guard, patience, [&] { return released; });
      }
      resolve_command(nullptr, responder, *encode_json_string("late"), "hung", 0, 0);
    });
  }
  auto quick = answers.responder();
  spawn_command_task(
      [quick] { resolve_command(nullptr, quick, *encode_json_string("quick"), "quick", 0, 0); });

  ASSERT_TRUE(answers.wait_for(1));
  EXPECT_EQ(answers.all()[0].command, "quick");
  EXPECT_EQ(answers.size(), 1u) << "the waiting tasks were answered before they were released";
  // Every waiting task got a worker of its own.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (started.load() < waiting && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(started.load(), waiting);
  // At least one thread beyond the 50 blocked ones.
  EXPECT_GE(worker_threads(), waiting + 1);

  {
    std::lock_guard guard(lock);
    released = true;
  }
  changed.notify_all();
  ASSERT_TRUE(answers.wait_for(waiting + 1));
  // Idle again, the pool shrinks back to its standing workers.
  while (worker_threads() > standing && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(worker_threads(), standing);
  EXPECT_EQ(command_worker_count(), standing);
}

// Resolving an armed responder before it is dropped leaves only the "ok" answer; no rejection
// follows.
TEST(CommandResponder, RejectsOnlyWhenTheLastHolderLetsGoUnanswered) {
  Answers answers;
  {
    auto answered = answers.responder();
    answered.reject_if_unanswered(nullptr, "a", 1, 2);
    EXPECT_TRUE(resolve_command(nullptr, answered, *encode_json_string("ok"), "a", 1, 2));
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers.all()[0].body(), "\"ok\"");

  {
    auto first = answers.responder();
    first.reject_if_unanswered(nullptr, "b", 3, 4);
    // Copies share one call. Destroying first's moved-to holder leaves second alive, so the
    // rejection waits until second leaves the block.
    auto second = first;
    { auto gone = std::move(first); }
    EXPECT_EQ(answers.size(), 1u) << "rejected while a holder was left";
  }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers.all()[1].rejection(), nlohmann::json("Command b ended without an answer"));
  EXPECT_EQ(answers.all()[1].callback, 3u);

  // Not set: the answer function is just let go of.
  { auto plain = answers.responder(); }
  EXPECT_EQ(answers.size(), 2u);
}

// Eight threads resolve one shared responder, and exactly one resolve_command returns true. After
// that, a further resolve returns false, and so does one with a default-constructed responder.
TEST(ResolveCommand, AnswersACallOnceWhoeverRacesForIt) {
  Answers answers;
  const CommandResponder responder = answers.responder();
  std::atomic<int> answered{0};
  std::vector<std::thread> racers;
  for (int i = 0; i < 8; ++i) {
    racers.emplace_back([&, i] {
      if (resolve_command(nullptr, responder, CommandError{i}, "x", 1, 2)) ++answered;
    });
  }
  for (auto& racer : racers) racer.join();
  EXPECT_EQ(answered.load(), 1);
  EXPECT_EQ(answers.size(), 1u);
  EXPECT_FALSE(resolve_command(nullptr, responder, CommandError{"again"}, "x", 1, 2));
  EXPECT_FALSE(resolve_command(nullptr, CommandResponder(), CommandError{"none"}, "x", 1, 2));
}

// spawn_command_task accepts a move-only callable; here the lambda owns a unique_ptr.
TEST(CommandRuntime, TaskMayOwnMoveOnlyState) {
  Answers answers;
  auto owned = std::make_unique<std::string>("mine");
  auto responder = answers.responder();
  spawn_command_task([owned = std::move(owned), responder] {
    resolve_command(nullptr, responder, *encode_json_string(*owned), "x", 0, 0);
  });
  ASSERT_TRUE(answers.wait_for(1));
  EXPECT_EQ(answers.all()[0].body(), "\"mine\"");
}

}  // namespace
}  // namespace orrel
