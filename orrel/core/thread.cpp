#include <cstring>
#include <orrel/error.hpp>
#include <orrel/thread.hpp>

#include "thread_platform.hpp"

namespace orrel {
namespace {

thread_local std::optional<std::string> t_thread_name;

}  // namespace

namespace detail {

void set_thread_record(std::optional<std::string> name) {
  t_thread_name = std::move(name);
}

const char* thread_record_c_str() noexcept {
  return t_thread_name ? t_thread_name->c_str() : nullptr;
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
  detail::set_thread_record(std::move(name));
  detail::ThreadOverflowStack overflow_stack;
  try {
    body->call_consuming();
  } catch (...) {
    detail::rethrow_if_cancellation();
    report_panic(std::current_exception());
    body->store_failure(std::current_exception());
  }
}

}  // namespace orrel
