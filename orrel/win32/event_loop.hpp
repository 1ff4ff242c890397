#pragma once

#include <functional>

namespace orrel::win32 {

// Runs `on_start` once the calling thread's message queue exists, then
// dispatches messages until the quit message; `before_exit` runs then, on
// the loop's own frame (so a panic from it leaves no window procedure
// half-run), and the process ends with the quit message's code. A panic
// from `on_start` leaves the loop and this function as it is.
[[noreturn]] void run_event_loop(const std::function<void()>& on_start,
                                 const std::function<void()>& before_exit = {});

}  // namespace orrel::win32
