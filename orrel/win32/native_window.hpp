#pragma once

#include <windows.h>

#include <cstddef>
#include <expected>
#include <orrel/error.hpp>
#include <orrel/window.hpp>

namespace orrel::win32 {

// What a window tells the web view it holds. Main thread only.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The client area changed size (a resize or a new DPI).
  virtual void resized() = 0;
  virtual void moved() = 0;
  virtual void shown(bool visible) = 0;
  virtual void focused() = 0;
  // The window is being destroyed; no event follows.
  virtual void destroyed() = 0;
};

// Routes the window's events to `events` (null: to nobody).
void set_window_events(HWND window, WindowEvents* events);

// Registers the class of the shell's windows; once per process.
std::expected<void, ShellError> register_window_class();

// Creates the window of `window_spec`, hidden: its title, a client area of the
// window_spec's logical size at the DPI of the monitor it opens on, the frame around
// that, and `icon` (may be null) as its icon. Once the last of these windows
// is destroyed, the thread's event loop is told to quit with code 0.
std::expected<HWND, ShellError> create_native_window(const WindowSpec& window_spec, HICON icon);

// How many of the shell's windows exist.
std::size_t open_window_count();

}  // namespace orrel::win32
