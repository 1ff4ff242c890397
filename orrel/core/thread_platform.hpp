#pragma once

// The platform half of the thread services; one implementation per OS, in
// orrel/platform/<os>/.

#include <optional>
#include <string>

namespace orrel::detail {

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
