// run_on_main with GLib's real default context; no display needed.

#include "main_loop.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace orrel::gtk {
namespace {

void run_pending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(RunOnMain, AWorkerNeverRunsTheTaskItself) {
  // No loop runs, as before the first window and after the last: the task
  // must wait for the loop's thread, not run on the caller.
  std::thread::id ran_on;
  std::thread worker([&] { run_on_main([&] { ran_on = std::this_thread::get_id(); }); });
  worker.join();
  EXPECT_EQ(ran_on, std::thread::id());

  ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
  run_pending();
  g_main_context_release(g_main_context_default());
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(RunOnMain, TheLoopsThreadRunsTheTaskAtOnce) {
  ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
  bool ran = false;
  run_on_main([&] { ran = true; });
  EXPECT_TRUE(ran);
  g_main_context_release(g_main_context_default());
}

TEST(RunOnMain, TasksFromManyWorkersAllRunEachInItsOrder) {
  constexpr int workers = 4;
  constexpr int per_worker = 500;
  std::vector<std::vector<int>> seen(workers);  // the loop's thread alone touches it
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&seen, w] {
      for (int i = 0; i < per_worker; ++i) run_on_main([&seen, w, i] { seen[w].push_back(i); });
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
  run_pending();
  g_main_context_release(g_main_context_default());
  std::vector<int> in_order(per_worker);
  for (int i = 0; i < per_worker; ++i) in_order[i] = i;
  for (const auto& one : seen) EXPECT_EQ(one, in_order);
}

TEST(RunOnMain, WhatATaskHoldsGoesOnceItRan) {
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  bool gone_before_next = false;
  std::thread worker([&, held = std::move(held)]() mutable {
    run_on_main([held = std::move(held)] {});
    run_on_main([&] { gone_before_next = watch.expired(); });
  });
  worker.join();
  ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
  run_pending();
  g_main_context_release(g_main_context_default());
  EXPECT_TRUE(gone_before_next);
}

}  // namespace
}  // namespace orrel::gtk
