#include <cstdint>
#include <orrel/bundle_type.hpp>

namespace orrel::detail {

// The installer-type marker: where its text lies and how long it is.
struct BundleMarkerRecord {
  const char* text;
  std::uint64_t length;
};
static_assert(sizeof(BundleMarkerRecord) == 16);

}  // namespace orrel::detail

// A section of its own, so a packaging tool finds the record by the
// section's name and points it at its own text. The name is part of that
// contract; the symbol is unmangled so a link can insist on the record.
extern "C" {
__attribute__((section(".orbndl"), used))
orrel::detail::BundleMarkerRecord orrel_bundle_marker = {"UNK", 3};
}

namespace orrel {
namespace {

// Read through a pointer the compiler cannot see through, so the record is
// read from the file as loaded and the built-in "UNK" is never folded in.
detail::BundleMarkerRecord* volatile g_marker = &orrel_bundle_marker;

constexpr std::string_view marker_texts[] = {"DEB", "RPM", "APP", "MSI", "NSS"};
constexpr BundleKind marker_kinds[] = {BundleKind::deb, BundleKind::rpm, BundleKind::appimage,
                                       BundleKind::msi, BundleKind::nsis};

}  // namespace

std::string_view bundle_kind_name(BundleKind kind) {
  switch (kind) {
    case BundleKind::deb:
      return "deb";
    case BundleKind::rpm:
      return "rpm";
    case BundleKind::appimage:
      return "appimage";
    case BundleKind::msi:
      return "msi";
    case BundleKind::nsis:
      return "nsis";
    case BundleKind::app:
      return "app";
    case BundleKind::dmg:
      return "dmg";
  }
  return {};
}

std::optional<BundleKind> bundle_type_from_marker(std::string_view marker) {
  for (std::size_t index = 0; index < std::size(marker_texts); ++index) {
    if (marker == marker_texts[index]) return marker_kinds[index];
  }
  return std::nullopt;
}

std::optional<BundleKind> bundle_type() {
  const detail::BundleMarkerRecord* record = g_marker;
  // Every marker is three bytes; checking first keeps a bad length from
  // sending the read past the text.
  if (record->text == nullptr || record->length != 3) return std::nullopt;
  return bundle_type_from_marker(std::string_view(record->text, 3));
}

}  // namespace orrel
