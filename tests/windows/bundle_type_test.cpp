#include <gtest/gtest.h>

#include <orrel/bundle_type.hpp>

namespace orrel {
namespace {

TEST(BundleType, FiveMarkersNameAKindAndNothingElseDoes) {
  const struct {
    std::string_view marker;
    std::optional<std::string_view> kind;
  } cases[] = {
      {"DEB", "deb"},
      {"RPM", "rpm"},
      {"APP", "appimage"},
      {"MSI", "msi"},
      {"NSS", "nsis"},
      {"UNK", std::nullopt},
      {"msi", std::nullopt},
      {"MSIX", std::nullopt},
      {"MS", std::nullopt},
      {"", std::nullopt},
      {std::string_view("MSI\0", 4), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.marker));
    const std::optional<BundleKind> kind = bundle_type_from_marker(c.marker);
    ASSERT_EQ(kind.has_value(), c.kind.has_value());
    if (kind) {
      EXPECT_EQ(bundle_kind_name(*kind), *c.kind);
    }
  }
}

// The marker as built is "UNK"; a packaging tool's patch is checked on the
// file itself (check_bundle_marker.py).
TEST(BundleType, TheBuiltFileNamesNoKind) {
  EXPECT_EQ(bundle_type(), std::nullopt);
}

}  // namespace
}  // namespace orrel
