/*
 * Turns an error kind and its fields into two messages, a readable text and a debug text, and
 * formats uncaught panics for standard error. shell_error calls the private worded switch once, so
 * both texts are fixed when the error is built, and shell_error_text only reads one back. panic
 * throws a Panic that carries the caller's source location. panic_report rethrows a stored
 * exception to recover that location and message, and report_panic adds the thread name and writes
 * the report.
 */
#include <orrel/error.hpp>
#include <orrel/raw_stderr.hpp>
#include <orrel/thread.hpp>

namespace orrel {
namespace {

struct Texts {
  std::string text;
  std::string debug;
};

// Braced initialisers run left to right, so the copy is made before the move leaves `text` empty.
Texts same(std::string text) {
  return {text, std::move(text)};
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string webview_of(const std::string& label) {
  return "failed to create the web view of window `" + label + "`: ";
}

// Each case reads only the fields it names, so a caller need fill just those. Example:
// invalid_window_label with label "a b" gives "invalid window label `a b`: ..." and
// "ShellError::InvalidWindowLabel { label: \"a b\" }".
Texts worded(ShellError::Kind kind, const ShellError::Fields& f) {
  using Kind = ShellError::Kind;
  switch (kind) {
    case Kind::other:
      // The caller's own texts pass through unchanged.
      return {f.cause, f.cause_debug};
    case Kind::missing_invoke_key:
      return {"the application has no invocation key", "ShellError::MissingInvokeKey"};
    case Kind::invalid_window_label:
      return {"invalid window label `" + f.label +
                  "`: only letters, digits and the characters -, /, : and _ are allowed",
              "ShellError::InvalidWindowLabel { label: " + quoted(f.label) + " }"};
    case Kind::invalid_page:
      return {
          "invalid page `" + f.page + "` for window `" + f.label + "`: " + f.cause,
          "ShellError::InvalidPage { page: " + quoted(f.page) + ", error: " + f.cause_debug + " }"};
    case Kind::no_display:
      return {"failed to initialise GTK: cannot open the display",
              "gtk_init_check failed: cannot open the display"};
    case Kind::invalid_label_on_create:
      return same("invalid window label `" + f.label + "`");
    case Kind::duplicate_window_label:
      return same("a window with the label `" + f.label + "` already exists");
    case Kind::missing_parent_window:
      return same("parent window `" + f.label + "` not found");
    case Kind::icon_pixels:
      return {"invalid window icon", "window icon of " + std::to_string(f.width) + "x" +
                                         std::to_string(f.height) + " pixels has " +
                                         std::to_string(f.bytes) + " bytes of RGBA data"};
    case Kind::data_folder: {
      const auto what = "failed to create the web view's data folder " + f.path + ": ";
      return {what + f.cause, what + f.cause_debug};
    }
    case Kind::message_window:
      return {"failed to create the main thread's message window: " + f.cause,
              "ShellError::MessageWindow(" + f.cause_debug + ")"};
    case Kind::window_class:
      return {"failed to register the window class: " + f.cause,
              "ShellError::WindowClass(" + f.cause_debug + ")"};
    case Kind::window:
      return {
          "failed to " + f.step + " for window `" + f.label + "`: " + f.cause,
          "ShellError::Window { label: " + quoted(f.label) + ", error: " + f.cause_debug + " }"};
    case Kind::invalid_icon:
      return {"invalid window icon: " + std::to_string(f.bytes) + " bytes for " +
                  std::to_string(f.width) + "x" + std::to_string(f.height) + " pixels",
              "ShellError::InvalidIcon"};
    case Kind::icon:
      return {"failed to make the window icon: " + f.cause,
              "ShellError::Icon(" + f.cause_debug + ")"};
    case Kind::webview_runtime_missing:
      return {webview_of(f.label) + "the WebView2 runtime could not be found",
              "ShellError::WebviewRuntimeMissing { label: " + quoted(f.label) + " }"};
    case Kind::webview_environment:
      return {webview_of(f.label) + "the WebView2 environment could not be started: " + f.cause,
              "ShellError::WebviewEnvironment { label: " + quoted(f.label) +
                  ", error: " + f.cause_debug + " }"};
    case Kind::webview:
      return {webview_of(f.label) + f.step + ": " + f.cause,
              "ShellError::Webview { label: " + quoted(f.label) + ", step: " + quoted(f.step) +
                  ", error: " + f.cause_debug + " }"};
    case Kind::webview_script:
      return {webview_of(f.label) + "a start-up script could not be added: " + f.cause,
              "ShellError::WebviewScript { label: " + quoted(f.label) + " }"};
  }
  // Reached only for a value outside the enumerators; it falls back to the cause texts, as other
  // does.
  return {f.cause, f.cause_debug};
}

}  // namespace

ShellError shell_error(ShellError::Kind kind, ShellError::Fields fields) {
  // worded reads the fields by reference, so they can still be moved into the error afterwards.
  auto [text, debug] = worded(kind, fields);
  return ShellError{std::move(text), std::move(debug), kind, std::move(fields)};
}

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
    // An empty pointer throws nothing, so both defaults end up in the report.
    if (payload) std::rethrow_exception(payload);
  } catch (const Panic& caught) {
    // Only a Panic carries a source location; any other exception keeps "<unknown location>".
    location = std::string(caught.where().file_name()) + ":" +
               std::to_string(caught.where().line()) + ":" +
               std::to_string(caught.where().column());
    message = caught.message();
  } catch (const std::exception& caught) {
    message = caught.what();
  } catch (...) {
  }
  // Example: thread "main", a Panic at app.cpp:10:5 with message "boom" gives "panic in thread
  // 'main' at app.cpp:10:5:\nboom\n" followed by the gdb note.
  return "panic in thread '" + std::string(thread_name) + "' at " + location + ":\n" + message +
         "\nnote: run the program under gdb with `catch throw` to stop where the panic is "
         "raised\n";
}

// Being noexcept, it can be called from destructors such as CommandResponder::Slot's; an exception
// from naming the thread or formatting is swallowed.
void report_panic(const std::exception_ptr& payload) noexcept {
  try {
    const auto name = current_thread_name();
    // A thread without a name is reported as "<unnamed>".
    detail::write_stderr_ignoring_errors(panic_report(name ? *name : "<unnamed>", payload));
  } catch (...) {
    // Out of memory while formatting; the exit code still tells.
  }
}

}  // namespace orrel
