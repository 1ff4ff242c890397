#pragma once

#include <common/os_error.hpp>
#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace orrel {

// The error record and its texts are shared with the HTTP client.
using OsError = common::OsError;
using common::os_error_debug_text;
using common::os_error_from_code;
using common::os_error_text;

struct ThreadBuilder {
  std::optional<std::string> name{};
  std::optional<std::size_t> stack_size{};
};

ThreadBuilder set_thread_name(ThreadBuilder builder, std::string name);
ThreadBuilder set_thread_stack_size(ThreadBuilder builder, std::size_t size);

// "failed": the body ended with a panic, whose payload this carries.
struct ThreadFailed {
  std::exception_ptr payload{};
};

// What a new thread runs, once. Destroying a body that never ran releases
// what it captured (the thread could not be created).
class ThreadBody {
 public:
  virtual ~ThreadBody() = default;
  virtual void call_consuming() = 0;
  virtual void store_failure(std::exception_ptr payload) = 0;
};

// Runs on the new thread: names it (the OS keeps what it can, the full name
// stays in current_thread_name()), installs the stack-overflow reporter, and
// runs the body under a panic catcher that writes the report and stores
// "failed".
void run_thread_body(std::unique_ptr<ThreadBody> body, std::optional<std::string> name);

// The calling thread's full name, as set by run_thread_body or run_main.
std::optional<std::string> current_thread_name();

namespace detail {

class NativeThread {
 public:
  NativeThread() = default;
  explicit NativeThread(void* handle) : handle_(handle) {}
  NativeThread(NativeThread&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  // The thread held before is let go (detached) as the destructor does.
  NativeThread& operator=(NativeThread&& other) noexcept {
    if (this != &other) {
      NativeThread replaced(std::move(*this));
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  NativeThread(const NativeThread&) = delete;
  NativeThread& operator=(const NativeThread&) = delete;
  // A handle dropped without a join detaches the thread.
  ~NativeThread();

  void join();

 private:
  void* handle_ = nullptr;
};

std::expected<NativeThread, OsError> start_thread(ThreadBuilder builder,
                                                  std::unique_ptr<ThreadBody> body);

template <class T>
struct ResultSlot {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;
  Stored value{};
  std::exception_ptr failure{};
};

template <class T>
class TypedBody final : public ThreadBody {
 public:
  TypedBody(std::function<T()> body, std::shared_ptr<ResultSlot<T>> slot)
      : body_(std::move(body)), slot_(std::move(slot)) {}

  void call_consuming() override {
    auto body = std::move(body_);
    if constexpr (std::is_void_v<T>) {
      body();
      slot_->value = true;
    } else {
      slot_->value.emplace(body());
    }
  }
  void store_failure(std::exception_ptr payload) override { slot_->failure = std::move(payload); }

 private:
  std::function<T()> body_;
  std::shared_ptr<ResultSlot<T>> slot_;
};

}  // namespace detail

template <class T>
class ThreadHandle {
 public:
  ThreadHandle(detail::NativeThread thread, std::shared_ptr<detail::ResultSlot<T>> slot)
      : thread_(std::move(thread)), slot_(std::move(slot)) {}

  detail::NativeThread& native() { return thread_; }
  std::shared_ptr<detail::ResultSlot<T>>& slot() { return slot_; }

 private:
  detail::NativeThread thread_;
  std::shared_ptr<detail::ResultSlot<T>> slot_;
};

// Starts a thread with the builder's name and exactly its stack size (the
// platform default without one). An error of the OS is returned, and the
// body, never run, is released.
template <class T>
std::expected<ThreadHandle<T>, OsError> spawn_thread(ThreadBuilder builder,
                                                     std::function<T()> body) {
  auto slot = std::make_shared<detail::ResultSlot<T>>();
  auto started = detail::start_thread(
      std::move(builder), std::make_unique<detail::TypedBody<T>>(std::move(body), slot));
  if (!started) return std::unexpected(std::move(started.error()));
  return ThreadHandle<T>(std::move(*started), std::move(slot));
}

// Waits without a time limit for the thread to end; its value, or "failed".
template <class T>
std::expected<T, ThreadFailed> join_thread(ThreadHandle<T> handle) {
  handle.native().join();
  auto slot = std::move(handle.slot());
  if (slot->failure) return std::unexpected(ThreadFailed{std::move(slot->failure)});
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*slot->value);
  }
}

// Writes to the standard error stream. A missing stream swallows the text;
// any other write failure is the panic "failed printing to stderr: <error>".
void print_stderr(std::string_view text);

// Runs the exit clean-up of the C run time and ends the process.
[[noreturn]] void exit_process(int code);

// The run-time entry: records the main thread as "main", installs the
// stack-overflow reporter, and runs `program_main` under a panic catcher.
// Returns 0 when it returns, 101 after a panic (its report written first).
int run_main(void (*program_main)());

}  // namespace orrel
