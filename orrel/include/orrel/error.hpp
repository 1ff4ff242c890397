#pragma once

#include <cstddef>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace orrel {

// An error value of the shell: `text` is what a user or page is shown,
// `debug` the fuller form that goes into panic reports. The shell's own
// errors come from shell_error(), which words both texts from the kind and
// its fields; an error with the kind `other` carries texts its maker chose
// (a program's setup hook, say).
struct ShellError {
  enum class Kind : unsigned char {
    other,  // cause: the text and the debug text as they are
    // Building the application state.
    missing_invoke_key,
    invalid_window_label,  // label
    invalid_page,          // page, label, cause: the URL error
    // GTK backend. It checks a window again as it creates it, in words of
    // its own, and words a bad icon differently from the Win32 backend.
    no_display,
    invalid_label_on_create,  // label
    duplicate_window_label,   // label
    missing_parent_window,    // label: the parent's
    icon_pixels,              // width, height, bytes
    data_folder,              // path, cause: the OS error
    // Win32 backend.
    message_window,           // cause: the OS error
    window_class,             // cause: the OS error
    window,                   // label, step, cause: the OS error
    invalid_icon,             // width, height, bytes
    icon,                     // cause: the OS error
    webview_runtime_missing,  // label
    webview_environment,      // label, cause: the HRESULT's text and number
    webview,                  // label, step, cause: the HRESULT's text and number
    webview_script,           // label, cause: the HRESULT's text
  };
  // What the texts are worded from; each kind uses some of them. An
  // underlying error comes as its text and its debug text.
  struct Fields {
    std::string label{};
    std::string page{};
    std::string path{};
    std::string step{};
    std::string cause{};
    std::string cause_debug{};
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t bytes = 0;
  };

  std::string text{};
  std::string debug{};
  Kind kind = Kind::other;
  Fields fields{};
};

ShellError shell_error(ShellError::Kind kind, ShellError::Fields fields = {});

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
