#include <condition_variable>
#include <deque>
#include <mutex>
#include <orrel/error.hpp>
#include <orrel/runtime.hpp>
#include <orrel/thread.hpp>
#include <thread>

namespace orrel {
namespace {

class CommandPool {
 public:
  CommandPool() {
    const std::size_t wanted = std::max(1u, std::thread::hardware_concurrency());
    for (std::size_t index = 0; index < wanted; ++index) {
      auto started = spawn_thread<void>(set_thread_name({}, "orrel-worker"), [this] { work(); });
      if (!started) {
        if (workers_ > 0) break;  // fewer workers still serve
        panic("failed to start the command run time: " + os_error_text(started.error()));
      }
      ++workers_;  // the handle goes out of scope: the worker runs detached
    }
  }

  void push(CommandTask task) {
    {
      std::lock_guard lock(lock_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

  std::size_t workers() const { return workers_; }

 private:
  [[noreturn]] void work() {
    for (;;) {
      CommandTask task;
      {
        std::unique_lock lock(lock_);
        ready_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      // A panicking task is reported and dropped; the worker goes on.
      try {
        task();
      } catch (...) {
        report_panic(std::current_exception());
      }
    }
  }

  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<CommandTask> tasks_;
  std::size_t workers_ = 0;
};

CommandPool& pool() {
  // Never destroyed: at exit a worker may still be blocked in a task, and
  // joining it would hold the process up.
  static CommandPool* const instance = new CommandPool();
  return *instance;
}

}  // namespace

void spawn_command_task(CommandTask task) {
  pool().push(std::move(task));
}

std::size_t command_worker_count() {
  return pool().workers();
}

}  // namespace orrel
