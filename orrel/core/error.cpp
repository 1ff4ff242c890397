#include <orrel/error.hpp>
#include <orrel/raw_stderr.hpp>
#include <orrel/thread.hpp>

namespace orrel {

std::string shell_error_text(const ShellError& error) {
  return error.text;
}

Panic::Panic(std::string message, std::source_location where)
    : message_(std::move(message)), where_(where) {}

void panic(std::string message, std::source_location where) {
  throw Panic(std::move(message), where);
}

std::string panic_report(std::string_view thread_name, const std::exception_ptr& payload) {
  std::string location = "<unknown location>";
  std::string message = "panic with a payload of unknown type";
  try {
    if (payload) std::rethrow_exception(payload);
  } catch (const Panic& caught) {
    location = std::string(caught.where().file_name()) + ":" +
               std::to_string(caught.where().line()) + ":" +
               std::to_string(caught.where().column());
    message = caught.message();
  } catch (const std::exception& caught) {
    message = caught.what();
  } catch (...) {
  }
  return "panic in thread '" + std::string(thread_name) + "' at " + location + ":\n" + message +
         "\nnote: run the program under gdb with `catch throw` to stop where the panic is "
         "raised\n";
}

void report_panic(const std::exception_ptr& payload) noexcept {
  try {
    const auto name = current_thread_name();
    detail::write_stderr_ignoring_errors(panic_report(name ? *name : "<unnamed>", payload));
  } catch (...) {
    // Out of memory while formatting; the exit code still tells.
  }
}

}  // namespace orrel
