/*
 * Starts, names, joins and detaches POSIX threads for the portable thread layer. start_thread
 * builds attributes with the chosen stack size and heap-allocates both the pthread_t and a
 * ThreadStart. The ThreadStart goes to thread_entry, which passes it to run_thread_start. The
 * returned NativeThread owns the pthread_t until it is joined or destroyed. set_os_thread_name
 * trims names to the kernel's limit on a character boundary, and rethrow_if_cancellation lets
 * glibc's cancellation unwinding pass a catch-all.
 */
#include <pthread.h>

#include <orrel/thread.hpp>

#include "thread_platform.hpp"

#if defined(__GLIBC__)
#include <cxxabi.h>
#endif

namespace orrel::detail {
namespace {

// Linux keeps 15 bytes of a thread name.
constexpr std::size_t os_name_limit = 15;

extern "C" void* thread_entry(void* argument) {
  run_thread_start(argument);
  return nullptr;
}

pthread_t* native(void* handle) {
  return static_cast<pthread_t*>(handle);
}

}  // namespace

// A thread that was never joined is detached here, so the system reclaims it when it ends. After
// join the handle is null and nothing happens.
NativeThread::~NativeThread() {
  if (!handle_) return;
  pthread_detach(*native(handle_));
  delete native(handle_);
}

// A second join does nothing: the first one frees the pthread_t and clears the handle.
void NativeThread::join() {
  if (!handle_) return;
  pthread_join(*native(handle_), nullptr);
  delete native(handle_);
  handle_ = nullptr;
}

std::expected<NativeThread, OsError> start_thread(ThreadBuilder builder,
                                                  std::unique_ptr<ThreadBody> body) {
  pthread_attr_t attributes;
  if (const int rc = pthread_attr_init(&attributes); rc != 0)
    return std::unexpected(os_error_from_code(rc));
  // Destroys the attributes on every return below, the failures included.
  struct AttrGuard {
    pthread_attr_t* attributes;
    ~AttrGuard() { pthread_attr_destroy(attributes); }
  } guard{&attributes};

  if (const int rc = pthread_attr_setstacksize(&attributes, thread_stack_size(builder)); rc != 0) {
    return std::unexpected(os_error_from_code(rc));
  }
  auto handle = std::make_unique<pthread_t>();
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(body), std::move(builder.name)});
  // If creation fails, both unique_ptrs free the pthread_t and the ThreadStart, since no thread
  // ever saw them.
  if (const int rc = pthread_create(handle.get(), &attributes, thread_entry, start.get());
      rc != 0) {
    return std::unexpected(os_error_from_code(rc));
  }
  start.release();  // the new thread owns it now
  return NativeThread(handle.release());
}

void set_os_thread_name(const std::string& name) {
  std::string shortened = name.substr(0, os_name_limit);
  // Do not leave half a UTF-8 character at the cut.
  if (name.size() > os_name_limit) {
    // Example: a three-byte character at bytes 14 to 16 leaves name[15] a continuation byte, so
    // end steps back to 14, its lead byte, and the name keeps 14 bytes.
    std::size_t end = shortened.size();
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    shortened.resize(end);
  }
#if defined(__APPLE__)
  pthread_setname_np(shortened.c_str());
#else
  pthread_setname_np(pthread_self(), shortened.c_str());
#endif
}

// Must be called inside a catch block, because the bare throw rethrows the exception being
// handled; any exception other than the forced unwind is swallowed.
void rethrow_if_cancellation() {
#if defined(__GLIBC__)
  try {
    throw;
  } catch (abi::__forced_unwind&) {
    // Thread cancellation unwinds through here and must go on.
    throw;
  } catch (...) {
  }
#endif
}

}  // namespace orrel::detail
