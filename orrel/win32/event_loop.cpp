/*
 * Runs the thread's message loop from queue creation to process exit, turning a failed read into a
 * panic.
 */
#include "event_loop.hpp"

#include <windows.h>

#include <orrel/error.hpp>
#include <orrel/thread.hpp>

#include "os_error_win32.hpp"

namespace orrel::win32 {

void run_event_loop(const std::function<void()>& on_start,
                    const std::function<void()>& before_exit) {
  MSG message;
  // Makes the thread's queue, so nothing posted during start-up is lost.
  PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  on_start();
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW returns -1 on error and 0 for WM_QUIT, so the two are checked apart.
    if (got == -1) {
      panic("the event loop failed to read a message: " + os_error_text(detail::last_os_error()));
    }
    if (got == 0) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (before_exit) before_exit();
  // message holds WM_QUIT here, whose wParam is the code passed to PostQuitMessage.
  exit_process(static_cast<int>(message.wParam));
}

}  // namespace orrel::win32
