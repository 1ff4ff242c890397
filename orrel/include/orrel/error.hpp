#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace orrel {

// An error value of the shell: `text` is what a user or page is shown,
// `debug` the fuller form that goes into panic reports.
struct ShellError {
  std::string text{};
  std::string debug{};
};

std::string shell_error_text(const ShellError& error);

// A fatal error on a thread. It unwinds like any exception; the report is
// written where it is caught (thread boundary, run-time entry), never here.
class Panic : public std::exception {
 public:
  Panic(std::string message, std::source_location where);

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }
  const std::source_location& where() const { return where_; }

 private:
  std::string message_;
  std::source_location where_;
};

[[noreturn]] void panic(std::string message,
                        std::source_location where = std::source_location::current());

// The three-line report for a panic that ended a body on `thread_name`:
// the thread and location, the message, and a hint for getting a call trace.
// Any other exception is reported with its what() text and no location.
std::string panic_report(std::string_view thread_name, const std::exception_ptr& payload);

// Writes panic_report for the calling thread to stderr; write errors are
// ignored, since there is nowhere left to report them.
void report_panic(const std::exception_ptr& payload) noexcept;

}  // namespace orrel
