#pragma once

#include <windows.h>

#include <expected>
#include <memory>
#include <orrel/error.hpp>
#include <orrel/shell.hpp>
#include <vector>

#include "window_icon.hpp"

namespace orrel::win32 {

// The running application on Windows: the shell's state and its windows.
class Win32Shell {
 public:
  explicit Win32Shell(std::unique_ptr<AppState> app, OwnedIcon window_icon);

  // The set-up step: creates each window of the configuration that is to be
  // created, in list order, then runs the application's setup hook.
  std::expected<void, ShellError> set_up();

 private:
  std::expected<void, ShellError> open_window(const WindowSpec& window_spec);

  std::unique_ptr<AppState> app_;
  OwnedIcon window_icon_;
  std::vector<HWND> windows_;
};

}  // namespace orrel::win32
