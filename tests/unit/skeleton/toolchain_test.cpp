#include <gtest/gtest.h>

#include <expected>
#include <string>

// The toolchain must give us C++23's std::expected; everything else leans on it.
TEST(Toolchain, HasExpected) {
  std::expected<int, std::string> value = 3;
  std::expected<int, std::string> error = std::unexpected(std::string("no"));
  EXPECT_EQ(*value, 3);
  EXPECT_EQ(error.error(), "no");
}
