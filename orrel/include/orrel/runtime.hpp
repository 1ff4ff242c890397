#pragma once

#include <cstddef>
#include <functional>

namespace orrel {

using CommandTask = std::move_only_function<void()>;

// Starts the task detached on the shell's async run time and returns at
// once. The run time, a pool of one standing worker per logical processor, is
// made on first use. A task runs once, from start to end, on one worker and
// may block it (an HTTP exchange waits for the network): a task that no idle
// worker takes gets one more worker, so no task waits on another, and workers
// beyond the standing ones end once idle for a while. Tasks are independent
// and finish in any order.
void spawn_command_task(CommandTask task);

// The run time's number of standing workers (makes the run time if need be).
std::size_t command_worker_count();

}  // namespace orrel
