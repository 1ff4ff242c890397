#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <orrel/error.hpp>
#include <orrel/runtime.hpp>
#include <orrel/thread.hpp>
#include <thread>

namespace orrel {
namespace {

// How long a worker beyond the standing ones waits for work before it ends.
constexpr auto extra_worker_linger = std::chrono::seconds(2);

class CommandPool {
 public:
  CommandPool() : standing_(std::max(1u, std::thread::hardware_concurrency())) {
    std::size_t started = 0;
    for (; started < standing_; ++started) {
      {
        std::lock_guard lock(lock_);
        ++workers_;
      }
      auto done = start_worker(false);
      if (done) continue;
      {
        std::lock_guard lock(lock_);
        --workers_;
      }
      if (started > 0) break;  // fewer workers still serve
      panic("failed to start the command run time: " + os_error_text(done.error()));
    }
    std::lock_guard lock(lock_);
    standing_ = started;
  }

  void push(CommandTask task) {
    bool grow = false;
    {
      std::lock_guard lock(lock_);
      tasks_.push_back(std::move(task));
      grow = wants_worker();
    }
    ready_.notify_one();
    if (grow) start_extra_worker();
  }

  std::size_t standing() const { return standing_; }

 private:
  // Under the lock. A task may block its worker for as long as the network
  // keeps it waiting, so a queued task that no idle worker will take gets a
  // worker of its own: one more starts, and it looks again once running.
  bool wants_worker() {
    if (starting_ || tasks_.size() <= idle_) return false;
    starting_ = true;
    ++workers_;
    return true;
  }

  void start_extra_worker() {
    if (start_worker(true)) return;
    // No thread to be had: the queue waits for the workers there are.
    std::lock_guard lock(lock_);
    starting_ = false;
    --workers_;
  }

  std::expected<void, OsError> start_worker(bool extra) {
    auto started =
        spawn_thread<void>(set_thread_name({}, "orrel-worker"), [this, extra] { work(extra); });
    if (!started) return std::unexpected(started.error());
    return {};  // the handle goes out of scope: the worker runs detached
  }

  void work(bool extra) {
    std::unique_lock lock(lock_);
    if (extra) starting_ = false;
    for (;;) {
      while (tasks_.empty()) {
        if (!wait_for_task(lock)) {
          --workers_;
          return;
        }
      }
      CommandTask task = std::move(tasks_.front());
      tasks_.pop_front();
      const bool grow = wants_worker();
      lock.unlock();
      if (grow) start_extra_worker();
      run(std::move(task));
      lock.lock();
    }
  }

  // Under the lock. False when a worker beyond the standing ones waited in
  // vain and should end; true does not promise a task.
  bool wait_for_task(std::unique_lock<std::mutex>& lock) {
    ++idle_;
    const auto has_task = [this] { return !tasks_.empty(); };
    if (workers_ > standing_) {
      ready_.wait_for(lock, extra_worker_linger, has_task);
    } else {
      ready_.wait(lock, has_task);
    }
    --idle_;
    return !tasks_.empty() || workers_ <= standing_;
  }

  // Outside the lock: the task, and whatever it holds when it goes, may push
  // tasks of its own.
  static void run(CommandTask task) {
    // A panicking task is reported and dropped; the worker goes on. Its call
    // is still answered: the request's responder rejects it once released.
    try {
      task();
    } catch (...) {
      report_panic(std::current_exception());
    }
  }

  std::size_t standing_;
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<CommandTask> tasks_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;
  bool starting_ = false;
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
  return pool().standing();
}

}  // namespace orrel
