/*
 * Keeps a per-thread name record and runs each new thread's body. A thread entry hands its owned
 * ThreadStart to run_thread_start, which passes body and name to run_thread_body. That function
 * names the OS thread, stores the record, and keeps an alternate signal stack alive while the body
 * runs. An exception other than cancellation is reported as a panic and then stored in the body.
 * write_overflow_report reads the same record without allocating. The builder setters take the
 * builder by value and return the changed copy, so calls chain.
 */
#include <cstring>
#include <orrel/error.hpp>
#include <orrel/raw_stderr.hpp>
#include <orrel/thread.hpp>
#include <string_view>

#include "thread_platform.hpp"

namespace orrel {
namespace {

// Empty for an unnamed thread; current_thread_name returns a copy of it, and thread_record_c_str
// points into it.
thread_local std::optional<std::string> t_thread_name;

// Without a size of its own a thread gets this.
constexpr std::size_t default_stack_size = 2 * 1024 * 1024;

}  // namespace

namespace detail {

void set_thread_record(std::optional<std::string> name) {
  t_thread_name = std::move(name);
}

const char* thread_record_c_str() noexcept {
  return t_thread_name ? t_thread_name->c_str() : nullptr;
}

std::size_t thread_stack_size(const ThreadBuilder& builder) {
  return builder.stack_size.value_or(default_stack_size);
}

void run_thread_start(void* start) {
  // Taking ownership first frees the ThreadStart even when run_thread_body throws.
  std::unique_ptr<ThreadStart> owned(static_cast<ThreadStart*>(start));
  run_thread_body(std::move(owned->body), std::move(owned->name));
}

void write_overflow_report() noexcept {
  const char* name = thread_record_c_str();
  write_stderr_ignoring_errors("\nthread '");
  // Only string_views over the record or a literal are used, so nothing is allocated on an
  // exhausted stack.
  write_stderr_ignoring_errors(name ? std::string_view(name) : std::string_view("<unnamed>"));
  write_stderr_ignoring_errors("' overflowed its stack\nfatal error: stack overflow\n");
}

}  // namespace detail

ThreadBuilder set_thread_name(ThreadBuilder builder, std::string name) {
  builder.name = std::move(name);
  return builder;
}

ThreadBuilder set_thread_stack_size(ThreadBuilder builder, std::size_t size) {
  builder.stack_size = size;
  return builder;
}

std::optional<std::string> current_thread_name() {
  return t_thread_name;
}

void run_thread_body(std::unique_ptr<ThreadBody> body, std::optional<std::string> name) {
  if (name) detail::set_os_thread_name(*name);
  // The record is set before the overflow stack exists, so an overflow inside the body can name
  // the thread.
  detail::set_thread_record(std::move(name));
  detail::ThreadOverflowStack overflow_stack;
  try {
    body->call_consuming();
  } catch (...) {
    // Cancellation leaves through here before it could be reported as a panic.
    detail::rethrow_if_cancellation();
    // The panic is reported before the failure is stored, so the report appears even if nothing
    // ever reads the stored failure.
    report_panic(std::current_exception());
    body->store_failure(std::current_exception());
  }
}

}  // namespace orrel
