#pragma once

#include <windows.h>

#include <expected>
#include <memory>
#include <optional>
#include <orrel/error.hpp>
#include <orrel/shell.hpp>
#include <vector>

#include "answer_queue.hpp"
#include "webview_host.hpp"
#include "window_icon.hpp"

namespace orrel::win32 {

// The running application on Windows: the shell's state, its windows and
// their web views.
class Win32Shell {
 public:
  explicit Win32Shell(std::unique_ptr<AppState> app, OwnedIcon window_icon);

  // The core's set-up step with this backend's windows, once the main
  // thread's message window exists.
  void set_up();

  // A failure the engine reported after set-up returned: the event loop is
  // told to end, and the failure is raised from there.
  void fail(ShellError error);
  // The failure to raise as the loop ends, if any.
  const std::optional<ShellError>& failure() const { return failure_; }

 private:
  std::expected<void, ShellError> open_window(const WindowSpec& window_spec);

  std::unique_ptr<AppState> app_;
  OwnedIcon window_icon_;
  MainThreadQueue main_thread_;
  std::vector<HWND> windows_;
  std::vector<std::shared_ptr<WebviewHost>> hosts_;
  std::optional<ShellError> failure_;
};

}  // namespace orrel::win32
