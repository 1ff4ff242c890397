#include <windows.h>

#include <orrel/thread.hpp>

#include "os_error_win32.hpp"
#include "thread_platform.hpp"
#include "wide_text_win32.hpp"

namespace orrel::detail {
namespace {

DWORD WINAPI thread_entry(void* argument) {
  run_thread_start(argument);
  return 0;
}

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Windows 10 1607 and later; older systems keep no thread names.
SetThreadDescriptionFn thread_description_setter() {
  static const SetThreadDescriptionFn setter = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC found = kernel ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
    return reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(found));
  }();
  return setter;
}

}  // namespace

// Closing the handle detaches: the thread runs on without it.
NativeThread::~NativeThread() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

void NativeThread::join() {
  if (!handle_) return;
  WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

std::expected<NativeThread, OsError> start_thread(ThreadBuilder builder,
                                                  std::unique_ptr<ThreadBody> body) {
  const std::size_t stack_size = thread_stack_size(builder);
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(body), std::move(builder.name)});
  // The size is what the thread reserves, not what it commits up front.
  HANDLE handle = CreateThread(nullptr, stack_size, thread_entry, start.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == nullptr) return std::unexpected(last_os_error());
  start.release();  // the new thread owns it now
  return NativeThread(handle);
}

// Windows keeps the whole name, as the thread's description.
void set_os_thread_name(const std::string& name) {
  if (const SetThreadDescriptionFn setter = thread_description_setter()) {
    setter(GetCurrentThread(), to_wide(name).c_str());
  }
}

// Windows cancels no thread by unwinding it.
void rethrow_if_cancellation() {}

}  // namespace orrel::detail
