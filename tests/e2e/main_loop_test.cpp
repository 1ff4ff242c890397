// run_on_main with GLib's real default context; no display needed.

#include "main_loop.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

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

}  // namespace
}  // namespace orrel::gtk
