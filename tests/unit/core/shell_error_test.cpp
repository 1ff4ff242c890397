/*
 * Tests shell_error, which builds a ShellError from a kind and fields. Each kind has a fixed user
 * text and a debug form, and the ShellError keeps the kind and fields it was built from. The table
 * worded pins down both texts for every kind, with causes spliced in: cause goes into the text and
 * cause_debug into the debug form. A ShellError built straight from two strings gets Kind::other
 * and keeps both strings as given.
 */
#include <gtest/gtest.h>

#include <orrel/error.hpp>
#include <string>
#include <vector>

namespace orrel {
namespace {

using Kind = ShellError::Kind;

// One row: the kind and fields passed to shell_error, and the text and debug form it must produce.
struct Worded {
  Kind kind;
  ShellError::Fields fields;
  std::string text;
  std::string debug;
};

// Cause texts shared by several rows, to show how each kind wraps the same cause in its text and
// its debug form.
const std::string denied = "Access is denied. (os error 5)";
const std::string denied_debug =
    "OsError { code: 5, kind: PermissionDenied, message: \"Access is denied.\" }";

// Every kind with the exact texts the shell has always shown for it.
const std::vector<Worded> worded = {
    {Kind::other,
     {.cause = "no window", .cause_debug = "WindowCreation(\"no\")"},
     "no window",
     "WindowCreation(\"no\")"},
    {Kind::missing_invoke_key,
     {},
     "the application has no invocation key",
     "ShellError::MissingInvokeKey"},
    {Kind::invalid_window_label,
     {.label = "main window"},
     "invalid window label `main window`: only letters, digits and the characters -, /, : and _ "
     "are allowed",
     "ShellError::InvalidWindowLabel { label: \"main window\" }"},
    {Kind::invalid_page,
     {.label = "main", .page = "a b", .cause = "invalid port number", .cause_debug = "InvalidPort"},
     "invalid page `a b` for window `main`: invalid port number",
     "ShellError::InvalidPage { page: \"a b\", error: InvalidPort }"},
    {Kind::no_display,
     {},
     "failed to initialise GTK: cannot open the display",
     "gtk_init_check failed: cannot open the display"},
    {Kind::invalid_label_on_create,
     {.label = "a b"},
     "invalid window label `a b`",
     "invalid window label `a b`"},
    {Kind::duplicate_window_label,
     {.label = "main"},
     "a window with the label `main` already exists",
     "a window with the label `main` already exists"},
    {Kind::missing_parent_window,
     {.label = "top"},
     "parent window `top` not found",
     "parent window `top` not found"},
    {Kind::icon_pixels,
     {.width = 32, .height = 16, .bytes = 7},
     "invalid window icon",
     "window icon of 32x16 pixels has 7 bytes of RGBA data"},
    {Kind::data_folder,
     {.path = "/home/u/.local/share/com.tolvanic.lumra",
      .cause = "Permission denied (os error 13)",
      .cause_debug = "OsError { code: 13, kind: EACCES, message: \"Permission denied\" }"},
     "failed to create the web view's data folder /home/u/.local/share/com.tolvanic.lumra: "
     "Permission denied (os error 13)",
     "failed to create the web view's data folder /home/u/.local/share/com.tolvanic.lumra: "
     "OsError { code: 13, kind: EACCES, message: \"Permission denied\" }"},
    {Kind::message_window,
     {.cause = denied, .cause_debug = denied_debug},
     "failed to create the main thread's message window: " + denied,
     "ShellError::MessageWindow(" + denied_debug + ")"},
    {Kind::window_class,
     {.cause = denied, .cause_debug = denied_debug},
     "failed to register the window class: " + denied,
     "ShellError::WindowClass(" + denied_debug + ")"},
    {Kind::window,
     {.label = "main", .step = "size the window", .cause = denied, .cause_debug = denied_debug},
     "failed to size the window for window `main`: " + denied,
     "ShellError::Window { label: \"main\", error: " + denied_debug + " }"},
    {Kind::invalid_icon,
     {.width = 32, .height = 16, .bytes = 7},
     "invalid window icon: 7 bytes for 32x16 pixels",
     "ShellError::InvalidIcon"},
    {Kind::icon,
     {.cause = denied, .cause_debug = denied_debug},
     "failed to make the window icon: " + denied,
     "ShellError::Icon(" + denied_debug + ")"},
    {Kind::webview_runtime_missing,
     {.label = "main"},
     "failed to create the web view of window `main`: the WebView2 runtime could not be found",
     "ShellError::WebviewRuntimeMissing { label: \"main\" }"},
    {Kind::webview_environment,
     {.label = "main",
      .cause = "Unspecified error (HRESULT 0x80004005)",
      .cause_debug = "-2147467259"},
     "failed to create the web view of window `main`: the WebView2 environment could not be "
     "started: Unspecified error (HRESULT 0x80004005)",
     "ShellError::WebviewEnvironment { label: \"main\", error: -2147467259 }"},
    {Kind::webview,
     {.label = "main",
      .step = "the WebView2 controller could not be created",
      .cause = "Unspecified error (HRESULT 0x80004005)",
      .cause_debug = "-2147467259"},
     "failed to create the web view of window `main`: the WebView2 controller could not be "
     "created: "
     "Unspecified error (HRESULT 0x80004005)",
     "ShellError::Webview { label: \"main\", step: \"the WebView2 controller could not be "
     "created\", error: "
     "-2147467259 }"},
    {Kind::webview_script,
     {.label = "main", .cause = "Unspecified error (HRESULT 0x80004005)"},
     "failed to create the web view of window `main`: a start-up script could not be added: "
     "Unspecified error (HRESULT 0x80004005)",
     "ShellError::WebviewScript { label: \"main\" }"},
};

// Each row also checks that shell_error_text returns the same text as the text field, and that the
// kind is kept.
TEST(ShellError, EachKindIsWordedAsBefore) {
  for (const Worded& c : worded) {
    SCOPED_TRACE(c.text);
    const ShellError error = shell_error(c.kind, c.fields);
    EXPECT_EQ(error.text, c.text);
    EXPECT_EQ(error.debug, c.debug);
    EXPECT_EQ(shell_error_text(error), c.text);
    EXPECT_EQ(error.kind, c.kind);
  }
}

// The fields are stored on the error as given, not only used to word it.
TEST(ShellError, KeepsTheFieldsItWasWordedFrom) {
  const ShellError error =
      shell_error(Kind::window, {.label = "main", .step = "create the window"});
  EXPECT_EQ(error.fields.label, "main");
  EXPECT_EQ(error.fields.step, "create the window");
}

// Built from two strings, with no kind given: shell_error_text returns the first string, and the
// debug form is the second.
TEST(ShellError, TextsGivenByTheProgramStandAsGiven) {
  const ShellError error{"shown", "debug form"};
  EXPECT_EQ(error.kind, Kind::other);
  EXPECT_EQ(shell_error_text(error), "shown");
  EXPECT_EQ(error.debug, "debug form");
}

}  // namespace
}  // namespace orrel
