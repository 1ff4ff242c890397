#pragma once

// clang-format off
#include <windows.h>
// clang-format on

#include <functional>

namespace standin {

// The thread that created the environment is the one every engine call must
// come from, as with the real engine (whose objects live in that thread's
// apartment).
void adopt_ui_thread();

// RPC_E_WRONG_THREAD, after an "off_thread" line, when called from another
// thread than the UI thread; S_OK otherwise (and before there is one).
HRESULT on_ui_thread(const char* object, const char* method);

// Runs the task later on the UI thread, from its message loop.
void post_task(std::function<void()> task);
void post_task_after(unsigned milliseconds, std::function<void()> task);

}  // namespace standin
