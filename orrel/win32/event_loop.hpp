#pragma once

#include <functional>

namespace orrel::win32 {

// Runs `on_start` once the calling thread's message queue exists, then
// dispatches messages until the quit message, and ends the process with the
// quit message's code. A panic from `on_start` leaves the loop and this
// function as it is.
[[noreturn]] void run_event_loop(const std::function<void()>& on_start);

}  // namespace orrel::win32
