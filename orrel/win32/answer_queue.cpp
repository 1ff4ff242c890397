/*
 * Moves callables from any thread onto the thread that opened the queue. push appends under the
 * mutex and posts a message to a hidden message-only window, and that window's procedure drains
 * the whole batch on its own thread. open must run first: it makes the window and stores the
 * queue's address in the window's user data, which procedure reads back to find the queue.
 */
#include "answer_queue.hpp"

namespace orrel::win32 {
namespace {

constexpr wchar_t queue_class[] = L"OrrelMainThreadQueue";
constexpr UINT run_message = WM_APP + 1;

}  // namespace

bool MainThreadQueue::open() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = queue_class;
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }
  window_ = CreateWindowExW(0, queue_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) return false;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

void MainThreadQueue::push(std::function<void()> task) {
  bool was_empty = false;
  {
    std::lock_guard hold(lock_);
    was_empty = tasks_.empty();
    tasks_.push_back(std::move(task));
  }
  // One message stands for everything queued until it is handled.
  if (was_empty) PostMessageW(window_, run_message, 0, 0);
}

void MainThreadQueue::run_queued() {
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard hold(lock_);
    // Swapping the tasks out under the lock lets them run unlocked, so a task may push again; such
    // a push finds the queue empty and posts a fresh message.
    ready.swap(tasks_);
  }
  for (auto& task : ready) task();
}

LRESULT CALLBACK MainThreadQueue::procedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  if (message == run_message) {
    auto* queue = reinterpret_cast<MainThreadQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (queue != nullptr) queue->run_queued();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace orrel::win32
