/*
 * Creates the shell's top-level windows and turns their messages into WindowEvents calls. A
 * window's WindowEvents pointer lives in its user data, set by set_window_events and cleared on
 * destroy, so the procedure reads it on each message and allows for null. A file-wide count of
 * created windows, raised by create_native_window and lowered on WM_DESTROY, posts the quit
 * message when it reaches zero. register_window_class must succeed before create_native_window,
 * which sizes each new window for its monitor's DPI.
 */
#include "native_window.hpp"

#include "dpi.hpp"
#include "os_error_win32.hpp"
#include "wide_text_win32.hpp"

namespace orrel::win32 {
namespace {

constexpr wchar_t class_name[] = L"OrrelWindow";

// The windows live on the main thread only.
std::size_t g_open_windows = 0;

WindowEvents* events_of(HWND window) {
  return reinterpret_cast<WindowEvents*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowEvents* events = events_of(window);
  switch (message) {
    case WM_SIZE:
      if (events) {
        // Any size change other than a minimize reports the window shown and then resized; a
        // minimize only reports it hidden.
        events->shown(wparam != SIZE_MINIMIZED);
        if (wparam != SIZE_MINIMIZED) events->resized();
      }
      return 0;
    case WM_MOVE:
      if (events) events->moved();
      return 0;
    case WM_SHOWWINDOW:
      if (events) events->shown(wparam != FALSE);
      // Also passed on to the default procedure, unlike the other handled messages.
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_SETFOCUS:
      if (events) events->focused();
      return 0;
    case WM_DPICHANGED: {
      // Windows proposes a frame that keeps the logical size on the new monitor.
      const RECT* proposed = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                   proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      if (events) {
        // Cleared before destroyed() runs, so messages arriving during or after that callback
        // reach no events object.
        set_window_events(window, nullptr);
        events->destroyed();
      }
      // The zero check keeps the unsigned count from wrapping below zero.
      if (g_open_windows > 0 && --g_open_windows == 0) PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// Reads the last OS error on entry, so it must be called straight after the failing call.
ShellError window_error(const WindowSpec& window_spec, const char* step) {
  const OsError error = detail::last_os_error();
  return shell_error(ShellError::Kind::window, {.label = window_spec.label,
                                                .step = step,
                                                .cause = os_error_text(error),
                                                .cause_debug = os_error_debug_text(error)});
}

}  // namespace

void set_window_events(HWND window, WindowEvents* events) {
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(events));
}

std::expected<void, ShellError> register_window_class() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = class_name;
  // A class that is already registered counts as success.
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    const OsError error = detail::last_os_error();
    return std::unexpected(
        shell_error(ShellError::Kind::window_class,
                    {.cause = os_error_text(error), .cause_debug = os_error_debug_text(error)}));
  }
  return {};
}

std::expected<HWND, ShellError> create_native_window(const WindowSpec& window_spec, HICON icon) {
  constexpr DWORD style = WS_OVERLAPPEDWINDOW;
  constexpr DWORD ex_style = 0;
  HWND window = CreateWindowExW(ex_style, class_name, detail::to_wide(window_spec.title).c_str(),
                                style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return std::unexpected(window_error(window_spec, "create the window"));
  // Counted at once, so the DestroyWindow after a failed resize sends a WM_DESTROY that balances
  // the count; if this was the only window, that also posts the quit message.
  ++g_open_windows;

  // The monitor is known only once the window has a place on one.
  const unsigned dpi = dpi_for_window(window);
  // For example, an 800 by 600 spec at 120 DPI asks for a 1000 by 750 client area.
  const SIZE client{scale_for_dpi(window_spec.width, dpi), scale_for_dpi(window_spec.height, dpi)};
  const SIZE frame = frame_size_for_client(client, style, ex_style, dpi);
  if (!SetWindowPos(window, nullptr, 0, 0, frame.cx, frame.cy,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    // Built before DestroyWindow, so it carries the failed resize's OS error.
    ShellError error = window_error(window_spec, "size the window");
    DestroyWindow(window);
    return std::unexpected(std::move(error));
  }
  if (icon) {
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  return window;
}

std::size_t open_window_count() {
  return g_open_windows;
}

}  // namespace orrel::win32
