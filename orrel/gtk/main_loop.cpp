#include "main_loop.hpp"

#include <gtk/gtk.h>

#include <orrel/thread.hpp>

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

gboolean run_task(gpointer data) {
  guarded([data] { (*static_cast<MainTask*>(data))(); });
  return G_SOURCE_REMOVE;
}

void drop_task(gpointer data) {
  delete static_cast<MainTask*>(data);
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
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new MainTask(std::move(task)), drop_task);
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
