#if defined(_WIN32)

#include <cerrno>
#include <orrel/thread.hpp>

#include "thread_platform.hpp"

// Stand-ins until the Windows forms of the thread services (thread
// description, stack guarantee) exist: starting a thread reports an error.

namespace orrel::detail {

NativeThread& NativeThread::operator=(NativeThread&& other) noexcept {
  handle_ = std::exchange(other.handle_, nullptr);
  return *this;
}

NativeThread::~NativeThread() = default;

void NativeThread::join() {}

std::expected<NativeThread, OsError> start_thread(ThreadBuilder, std::unique_ptr<ThreadBody>) {
  return std::unexpected(OsError{ENOSYS, "thread creation is not available on this platform yet"});
}

void set_os_thread_name(const std::string&) {}

void install_overflow_reporter() {}

ThreadOverflowStack::ThreadOverflowStack() = default;
ThreadOverflowStack::~ThreadOverflowStack() = default;

}  // namespace orrel::detail

#endif
