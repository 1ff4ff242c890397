#pragma once

// Errors of the Windows API itself (GetLastError and Winsock codes), whose
// numbers are not C run-time errno values.

#include <orrel/thread.hpp>

namespace orrel::detail {

// The code with the system's message for it.
OsError os_error_from_system_code(unsigned long code);

// The calling thread's last Windows error.
OsError last_os_error();

}  // namespace orrel::detail
