#pragma once

// The GTK main loop as the backend uses it: one thread runs it, work from
// other threads reaches it in one hop, and a panic raised in a callback is
// carried out of the loop instead of unwinding through GLib's C frames.

#include <exception>
#include <functional>
#include <utility>

namespace orrel::gtk {

using MainTask = std::move_only_function<void()>;

// Runs the task on the main loop's thread: at once when called there while
// the loop runs, else queued for the loop (one hop). A task queued after the
// loop has ended never runs.
void run_on_main(MainTask task);

// Main thread only. Keeps the first payload and stops the loop; run_loop
// rethrows it.
void carry_panic(std::exception_ptr payload);

// Main thread only. Stops the loop; run_loop then ends the process with code.
void request_exit(int code);

// Runs the loop until a panic or an exit request; rethrows the panic, or
// ends the process with the requested code.
[[noreturn]] void run_loop();

// Runs f, carrying anything it throws. For every callback GLib calls.
template <class F>
void guarded(F&& f) noexcept {
  try {
    std::forward<F>(f)();
  } catch (...) {
    carry_panic(std::current_exception());
  }
}

}  // namespace orrel::gtk
