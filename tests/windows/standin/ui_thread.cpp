/*
 * Runs tasks on the UI thread through a hidden message-only window. adopt_ui_thread records the
 * calling thread and creates the window. post_task queues a function under the mutex and posts a
 * wake-up message; post_task_after files the function under a fresh timer id and starts a timer.
 * The window procedure takes one task per message, or the task of the timer that fired, and runs
 * it outside the lock, so a task may post more. on_ui_thread compares the caller's thread with the
 * recorded one.
 */
#include "ui_thread.hpp"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "log.hpp"

namespace standin {
namespace {

// In the WM_APP range, apart from system messages; only dispatcher_proc handles it.
constexpr UINT run_task_message = WM_APP + 1;

// The tasks wait in a queue of their own and a message-only window wakes
// them, so they run in the order they were posted.
struct Dispatcher {
  std::atomic<DWORD> ui_thread{0};
  HWND window = nullptr;
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  std::map<UINT_PTR, std::function<void()>> timed;
  // Each post_task_after call takes the next id, starting at 1, and uses it both as the map key
  // and as the window timer id.
  UINT_PTR next_timer = 1;
};

// Never destroyed: its queued tasks hold the host's handlers, which must not
// be released while the DLL detaches at the end of the process.
Dispatcher& dispatcher() {
  static Dispatcher* instance = new Dispatcher;
  return *instance;
}

LRESULT CALLBACK dispatcher_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Dispatcher& d = dispatcher();
  if (message == run_task_message) {
    std::function<void()> task;
    {
      const std::lock_guard lock(d.mutex);
      // Each posted message takes exactly one task from the front, so tasks run in posting order;
      // an empty queue is tolerated.
      if (d.tasks.empty()) return 0;
      task = std::move(d.tasks.front());
      d.tasks.pop_front();
    }
    task();
    return 0;
  }
  if (message == WM_TIMER) {
    // Killed first so each timer fires once; an id with no entry in timed is skipped.
    KillTimer(window, wparam);
    std::function<void()> task;
    {
      const std::lock_guard lock(d.mutex);
      const auto found = d.timed.find(wparam);
      if (found == d.timed.end()) return 0;
      task = std::move(found->second);
      d.timed.erase(found);
    }
    task();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Finds the module containing this code from a function's address, so the window class is
// registered to that module rather than to the process executable.
HINSTANCE this_module() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&dispatcher_proc), &module);
  return module;
}

}  // namespace

void adopt_ui_thread() {
  Dispatcher& d = dispatcher();
  // Only the first call takes effect; later calls, from any thread, keep the first thread and
  // window.
  if (d.window) return;
  d.ui_thread = GetCurrentThreadId();
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = dispatcher_proc;
  window_class.hInstance = this_module();
  window_class.lpszClassName = L"LumraStandInDispatcher";
  RegisterClassW(&window_class);
  d.window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                             nullptr, window_class.hInstance, nullptr);
  if (!d.window) log("stand_in_fault", {{"reason", "no dispatcher window"}});
}

HRESULT on_ui_thread(const char* object, const char* method) {
  const DWORD ui = dispatcher().ui_thread;
  const DWORD here = GetCurrentThreadId();
  // Before adopt_ui_thread, ui is 0 and every thread passes.
  if (ui == 0 || ui == here) return S_OK;
  log("off_thread", {{"object", object}, {"method", method}, {"thread", here}, {"ui_thread", ui}});
  return RPC_E_WRONG_THREAD;
}

void post_task(std::function<void()> task) {
  Dispatcher& d = dispatcher();
  {
    const std::lock_guard lock(d.mutex);
    d.tasks.push_back(std::move(task));
  }
  // The task already waits in tasks; the posted message only wakes the window's thread, whichever
  // thread posts it.
  PostMessageW(d.window, run_task_message, 0, 0);
}

void post_task_after(unsigned milliseconds, std::function<void()> task) {
  Dispatcher& d = dispatcher();
  UINT_PTR id = 0;
  {
    const std::lock_guard lock(d.mutex);
    id = d.next_timer++;
    d.timed.emplace(id, std::move(task));
  }
  SetTimer(d.window, id, milliseconds, nullptr);
}

}  // namespace standin
