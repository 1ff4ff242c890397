#pragma once

#include <optional>
#include <string_view>

namespace orrel {

enum class BundleKind { deb, rpm, appimage, msi, nsis, app, dmg };

// "deb", "rpm", "appimage", "msi", "nsis", "app" or "dmg".
std::string_view bundle_kind_name(BundleKind kind);

// The kind an installer-type marker text stands for: "DEB", "RPM", "APP",
// "MSI" and "NSS" stand for deb, rpm, appimage, msi and nsis; anything else
// stands for none.
std::optional<BundleKind> bundle_type_from_marker(std::string_view marker);

// The kind the executable's installer-type marker names, as the file holds
// it now: a packaging tool rewrites the marker after the build.
std::optional<BundleKind> bundle_type();

}  // namespace orrel
