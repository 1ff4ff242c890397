#pragma once

// The platform half of the thread services; one implementation per OS, in
// orrel/platform/<os>/.

#include <cstddef>
#include <memory>
#include <optional>
#include <orrel/thread.hpp>
#include <string>

namespace orrel::detail {

// What a new thread is handed: start_thread makes it, the thread's entry
// takes it over through run_thread_start.
struct ThreadStart {
  std::unique_ptr<ThreadBody> body;
  std::optional<std::string> name;
};

// The stack a new thread reserves: the builder's size, or 2 MiB rather than
// the main thread's default (an rlimit or the executable's reservation).
std::size_t thread_stack_size(const ThreadBuilder& builder);

// What every thread entry does with its argument, a ThreadStart it owns
// from here on: runs the body under its name.
void run_thread_start(void* start);

// Gives the calling OS thread the name, as far as the OS keeps names.
void set_os_thread_name(const std::string& name);

// Records the calling thread's full name for reports.
void set_thread_record(std::optional<std::string> name);

// The record as a C string (nullptr for none); safe in a signal handler.
const char* thread_record_c_str() noexcept;

// Lets thread cancellation, which unwinds as an exception where the OS has
// it, go on; returns for any other exception. Call in a catch (...) block.
void rethrow_if_cancellation();

// Installs the process-wide stack-overflow reporter (once) and gives the
// calling thread its alternate signal stack.
void install_overflow_reporter();

// The reporter's lines about the calling thread; allocates nothing, so it is
// safe in a signal handler and on an exhausted stack.
void write_overflow_report() noexcept;

// While alive, the calling thread has its own alternate signal stack for the
// reporter (when the reporter is installed).
class ThreadOverflowStack {
 public:
  ThreadOverflowStack();
  ~ThreadOverflowStack();
  ThreadOverflowStack(const ThreadOverflowStack&) = delete;
  ThreadOverflowStack& operator=(const ThreadOverflowStack&) = delete;

 private:
  void* stack_ = nullptr;
};

}  // namespace orrel::detail
