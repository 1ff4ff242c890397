#pragma once

#include <windows.h>

#include <functional>
#include <mutex>
#include <vector>

namespace orrel::win32 {

// Carries work from any thread to the main thread: a locked queue and a
// message posted to a window of its own, so the engine is only ever called
// from the thread that runs the event loop.
class MainThreadQueue {
 public:
  // Main thread, before the first push.
  bool open();
  // Any thread. Dropped once the queue's window is gone (the process ends).
  void push(std::function<void()> task);

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run_queued();

  HWND window_ = nullptr;
  std::mutex lock_;
  std::vector<std::function<void()>> tasks_;
};

}  // namespace orrel::win32
