/*
 * Checks OsError's text forms: os_error_text puts the message before "(os error N)" and keeps the
 * space even when the message is empty, and os_error_from_code fills in a non-empty message for a
 * real errno value.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <common/os_error.hpp>

namespace {

using common::OsError;

struct TextCase {
  OsError error;
  std::string text;
};

TEST(OsErrorText, MessageThenCode) {
  const TextCase cases[] = {
      {{2, "No such file or directory"}, "No such file or directory (os error 2)"},
      {{111, "Connection refused"}, "Connection refused (os error 111)"},
      {{0, ""}, " (os error 0)"},
      {{-1, "odd"}, "odd (os error -1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(common::os_error_text(c.error), c.text);
}

TEST(OsErrorText, FromCodeCarriesTheCode) {
  const OsError error = common::os_error_from_code(ENOSPC);
  EXPECT_EQ(error.code, ENOSPC);
  EXPECT_FALSE(error.message.empty());
  EXPECT_EQ(common::os_error_text(error),
            error.message + " (os error " + std::to_string(ENOSPC) + ")");
}

#if defined(__GLIBC__)
// The expected message and code 28 come from glibc, so this test is built only there; a code with
// no known name is reported with kind Uncategorized.
TEST(OsErrorText, DebugTextNamesTheKind) {
  EXPECT_EQ(common::os_error_debug_text(common::os_error_from_code(ENOSPC)),
            "OsError { code: 28, kind: ENOSPC, message: \"No space left on device\" }");
  EXPECT_EQ(common::os_error_debug_text(OsError{100000, "made up"}),
            "OsError { code: 100000, kind: Uncategorized, message: \"made up\" }");
}
#endif

}  // namespace
