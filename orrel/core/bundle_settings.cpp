/*
 * Builds the starting settings for RPM, macOS and iOS bundles; any field not set here keeps its
 * type's default.
 */
#include <orrel/bundle.hpp>

namespace orrel {

RpmBundleSettings default_rpm_bundle_settings() {
  RpmBundleSettings settings;
  settings.release = "1";
  settings.epoch = 0;
  return settings;
}

MacosBundleSettings default_macos_bundle_settings() {
  MacosBundleSettings settings;
  settings.minimum_system_version = "10.13";
  settings.hardened_runtime = true;
  return settings;
}

IosBundleSettings default_ios_bundle_settings() {
  IosBundleSettings settings;
  settings.minimum_system_version = "14.0";
  return settings;
}

}  // namespace orrel
