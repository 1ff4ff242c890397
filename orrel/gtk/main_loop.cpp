#include "main_loop.hpp"

#include <gtk/gtk.h>

#include <mutex>
#include <orrel/thread.hpp>
#include <utility>
#include <vector>

namespace orrel::gtk {
namespace {

// One event loop per process; only its own thread touches this.
struct LoopState {
  std::exception_ptr carried;
  int exit_code = 0;
  bool stopping = false;
};

LoopState& loop_state() {
  static LoopState state;
  return state;
}

void stop_loop() {
  auto& state = loop_state();
  if (!state.stopping) {
    state.stopping = true;
    gtk_main_quit();
  }
}

// Tasks from other threads wait here for the loop. One idle source drains
// all that have come by the time it runs, so a burst of answers costs one
// wakeup of the loop and no source of its own each.
struct TaskQueue {
  std::mutex lock;
  std::vector<MainTask> waiting;  // under lock
  bool scheduled = false;         // under lock: a drain is on its way
  std::vector<MainTask> running;  // the loop's own
};

TaskQueue& task_queue() {
  // Never destroyed, like the loop's own sources: a task queued after the
  // loop has ended never runs, and nothing tears it down at exit.
  static TaskQueue* const queue = new TaskQueue;
  return *queue;
}

gboolean drain_tasks(gpointer) {
  auto& queue = task_queue();
  {
    std::lock_guard lock(queue.lock);
    queue.running.swap(queue.waiting);
    queue.scheduled = false;
  }
  for (auto& task : queue.running) {
    guarded(task);
    task = nullptr;  // what it holds goes now, not with the whole batch
  }
  queue.running.clear();
  return G_SOURCE_REMOVE;
}

}  // namespace

void run_on_main(MainTask task) {
  // Not g_main_context_invoke: from a thread without a context of its own it
  // takes the default context whenever the loop is not holding it (before it
  // starts, after it ends) and runs the task right there, off the main
  // thread. Only the loop's own thread runs a task at once.
  if (g_main_context_is_owner(g_main_context_default())) {
    guarded(task);
    return;
  }
  auto& queue = task_queue();
  bool schedule = false;
  {
    std::lock_guard lock(queue.lock);
    queue.waiting.push_back(std::move(task));
    schedule = !std::exchange(queue.scheduled, true);
  }
  if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, drain_tasks, nullptr, nullptr);
}

void carry_panic(std::exception_ptr payload) {
  auto& state = loop_state();
  if (!state.carried) state.carried = std::move(payload);
  stop_loop();
}

void request_exit(int code) {
  loop_state().exit_code = code;
  stop_loop();
}

void run_loop() {
  gtk_main();
  auto& state = loop_state();
  if (state.carried) std::rethrow_exception(state.carried);
  exit_process(state.exit_code);
}

}  // namespace orrel::gtk
