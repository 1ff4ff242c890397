#include <orrel/error.hpp>
#include <orrel/thread.hpp>

#include "thread_platform.hpp"

namespace orrel {

int run_main(void (*program_main)()) {
  // Only the shell's own record: renaming the OS main thread on Linux would
  // rename the whole process as `ps` shows it.
  detail::set_thread_record("main");
  detail::install_overflow_reporter();
  try {
    program_main();
    return 0;
  } catch (...) {
    report_panic(std::current_exception());
    return 101;
  }
}

}  // namespace orrel
