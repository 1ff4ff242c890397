// Errors of the Windows API: the code as the system gives it and the
// system's message. Wine words its messages differently from Windows, so the
// form is checked, not the wording.

// winsock2.h must come before windows.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <orrel/thread.hpp>

#include "os_error_win32.hpp"

namespace orrel {
namespace {

void expect_form(const OsError& error, unsigned long code) {
  EXPECT_EQ(error.code, static_cast<int>(code));
  ASSERT_FALSE(error.message.empty());
  // FormatMessage ends its text in a line break; the message carries none.
  EXPECT_EQ(error.message.find_first_of("\r\n"), std::string::npos) << error.message;
  EXPECT_NE(error.message.back(), ' ');
  EXPECT_EQ(os_error_text(error), error.message + " (os error " + std::to_string(code) + ")");
  EXPECT_EQ(os_error_debug_text(error), "OsError { code: " + std::to_string(code) +
                                            ", kind: Uncategorized, message: \"" + error.message +
                                            "\" }");
}

TEST(WindowsOsError, SystemCodesCarryTheSystemMessage) {
  const DWORD codes[] = {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_NOT_ENOUGH_MEMORY,
                         WSAECONNREFUSED};
  for (const DWORD code : codes) {
    SCOPED_TRACE(code);
    expect_form(detail::os_error_from_system_code(code), code);
  }
}

TEST(WindowsOsError, LastErrorIsTheCallingThreadsOwn) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  const OsError error = detail::last_os_error();
  expect_form(error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(error.message, detail::os_error_from_system_code(ERROR_FILE_NOT_FOUND).message);
}

TEST(WindowsOsError, ACodeWithoutAMessageSaysSo) {
  const unsigned long unknown = 0x2000BEEF;  // customer bit set: no system text
  const OsError error = detail::os_error_from_system_code(unknown);
  EXPECT_EQ(error.message, "Unknown error " + std::to_string(unknown));
}

}  // namespace
}  // namespace orrel
