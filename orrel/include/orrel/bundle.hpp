/*
 * Plain data types describing how the application is packaged for each platform, with either-or
 * choices held in std::variant. Every struct defaults its equality, including the empty tag
 * structs, so whole settings trees and the variants holding them compare member by member. The
 * Linux RPM, macOS and iOS defaults come from functions used as member initializers. A
 * default-constructed BundleSettings therefore already carries those defaults.
 */
#pragma once

// Packaging data: what the packaging tools read. Nothing in a run reads it
// but the web-view install mode (its fixed-runtime form, on Windows).

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <orrel/bundle_type.hpp>
#include <orrel/hash_seed.hpp>
#include <string>
#include <variant>
#include <vector>

namespace orrel {

// An empty tag meaning every kind. Its defaulted equality makes any two equal, which lets
// BundleTargets compare as a variant.
struct AllBundleKinds {
  friend bool operator==(const AllBundleKinds&, const AllBundleKinds&) = default;
};
using BundleTargets = std::variant<AllBundleKinds, std::vector<BundleKind>, BundleKind>;

// Update packages in the older layout that earlier updaters still read.
struct CompatibleUpdaterArtifacts {
  friend bool operator==(const CompatibleUpdaterArtifacts&,
                         const CompatibleUpdaterArtifacts&) = default;
};
using UpdaterArtifacts = std::variant<bool, CompatibleUpdaterArtifacts>;

// Extra files: a list of sources, or each source with its destination.
using BundleResources = std::variant<std::vector<std::string>, std::map<std::string, std::string>>;

// How an installer provides the web view engine.
struct WebviewSkip {
  friend bool operator==(const WebviewSkip&, const WebviewSkip&) = default;
};
// The three installer modes carry the same single flag but stay distinct types, so the chosen
// alternative records the mode. Two of them with equal flags but different modes never compare
// equal.
struct WebviewDownloadBootstrapper {
  bool silent = false;
  friend bool operator==(const WebviewDownloadBootstrapper&,
                         const WebviewDownloadBootstrapper&) = default;
};
struct WebviewEmbedBootstrapper {
  bool silent = false;
  friend bool operator==(const WebviewEmbedBootstrapper&,
                         const WebviewEmbedBootstrapper&) = default;
};
struct WebviewOfflineInstaller {
  bool silent = false;
  friend bool operator==(const WebviewOfflineInstaller&, const WebviewOfflineInstaller&) = default;
};
// The only mode that carries a path: the folder of a fixed engine runtime.
struct WebviewFixedRuntime {
  std::filesystem::path folder{};
  friend bool operator==(const WebviewFixedRuntime&, const WebviewFixedRuntime&) = default;
};
using WebviewInstallMode =
    std::variant<WebviewSkip, WebviewDownloadBootstrapper, WebviewEmbedBootstrapper,
                 WebviewOfflineInstaller, WebviewFixedRuntime>;

// Either one command text, or a command with its arguments kept as a separate list.
struct SignCommandWithArgs {
  std::string command{};
  std::vector<std::string> args{};
  friend bool operator==(const SignCommandWithArgs&, const SignCommandWithArgs&) = default;
};
using SignCommand = std::variant<std::string, SignCommandWithArgs>;

struct WindowsBundleSettings {
  std::optional<std::string> digest_algorithm{};
  std::optional<std::string> certificate_thumbprint{};
  std::optional<std::string> timestamp_url{};
  bool tsp = false;
  // Defaults to the download bootstrapper with its flag false, not to skipping the engine.
  WebviewInstallMode webview_install_mode = WebviewDownloadBootstrapper{};
  bool allow_downgrades = false;
  // The installer tools' own settings, kept as they are written.
  std::optional<nlohmann::json> wix{};
  std::optional<nlohmann::json> nsis{};
  std::optional<SignCommand> sign_command{};
  friend bool operator==(const WindowsBundleSettings&, const WindowsBundleSettings&) = default;
};

struct AppImageBundleSettings {
  bool bundle_media_framework = false;
  PathMap files{};
  friend bool operator==(const AppImageBundleSettings&, const AppImageBundleSettings&) = default;
};

struct DebBundleSettings {
  std::optional<std::vector<std::string>> depends{};
  std::optional<std::vector<std::string>> recommends{};
  std::optional<std::vector<std::string>> provides{};
  std::optional<std::vector<std::string>> conflicts{};
  std::optional<std::vector<std::string>> replaces{};
  PathMap files{};
  std::optional<std::string> section{};
  std::optional<std::string> priority{};
  std::optional<std::filesystem::path> changelog{};
  std::optional<std::filesystem::path> desktop_template{};
  std::optional<std::filesystem::path> pre_install_script{};
  std::optional<std::filesystem::path> post_install_script{};
  std::optional<std::filesystem::path> pre_remove_script{};
  std::optional<std::filesystem::path> post_remove_script{};
  friend bool operator==(const DebBundleSettings&, const DebBundleSettings&) = default;
};

struct RpmBundleSettings {
  std::optional<std::vector<std::string>> depends{};
  std::optional<std::vector<std::string>> recommends{};
  std::optional<std::vector<std::string>> provides{};
  std::optional<std::vector<std::string>> conflicts{};
  std::optional<std::vector<std::string>> obsoletes{};
  // Release has no in-class value; default_rpm_bundle_settings supplies "1".
  std::string release{};
  std::uint32_t epoch = 0;
  PathMap files{};
  std::optional<std::filesystem::path> desktop_template{};
  std::optional<std::filesystem::path> pre_install_script{};
  std::optional<std::filesystem::path> post_install_script{};
  std::optional<std::filesystem::path> pre_remove_script{};
  std::optional<std::filesystem::path> post_remove_script{};
  // The packaging tool's own compression setting, kept as it is written.
  std::optional<nlohmann::json> compression{};
  friend bool operator==(const RpmBundleSettings&, const RpmBundleSettings&) = default;
};
// Release "1", epoch 0, a fresh files map, everything else absent.
RpmBundleSettings default_rpm_bundle_settings();

struct LinuxBundleSettings {
  AppImageBundleSettings appimage{};
  DebBundleSettings deb{};
  // Deb and AppImage default-construct, but rpm goes through its default function so that its
  // release is filled in.
  RpmBundleSettings rpm = default_rpm_bundle_settings();
  friend bool operator==(const LinuxBundleSettings&, const LinuxBundleSettings&) = default;
};

// Positions are signed and sizes unsigned, so a window may sit at negative coordinates but never
// have a negative size.
struct IntPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const IntPosition&, const IntPosition&) = default;
};
struct IntSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const IntSize&, const IntSize&) = default;
};

// The disk image's window; positions and sizes are points.
struct DiskImageSettings {
  std::optional<std::filesystem::path> background{};
  std::optional<IntPosition> window_position{};
  // The default window is 660×400 points. The app and Applications folder icons share the row y
  // 170, at x 180 and 480, so they are 300 points apart.
  IntSize window_size{660, 400};
  IntPosition app_position{180, 170};
  IntPosition applications_folder_position{480, 170};
  friend bool operator==(const DiskImageSettings&, const DiskImageSettings&) = default;
};

struct MacosBundleSettings {
  std::optional<std::vector<std::string>> frameworks{};
  PathMap files{};
  std::optional<std::string> bundle_version{};
  std::optional<std::string> bundle_name{};
  std::optional<std::string> minimum_system_version{};
  std::optional<std::string> exception_domain{};
  std::optional<std::string> signing_identity{};
  bool hardened_runtime = false;
  std::optional<std::string> provider_short_name{};
  std::optional<std::string> entitlements{};
  std::optional<std::filesystem::path> info_plist{};
  DiskImageSettings dmg{};
  friend bool operator==(const MacosBundleSettings&, const MacosBundleSettings&) = default;
};
// Minimum system version "10.13", hardened runtime on, a fresh files map and
// the standard disk image; everything else absent.
MacosBundleSettings default_macos_bundle_settings();

struct IosBundleSettings {
  std::optional<std::filesystem::path> template_file{};
  std::optional<std::vector<std::string>> frameworks{};
  std::optional<std::string> development_team{};
  std::optional<std::string> bundle_version{};
  // Unlike the macOS field, this one is not optional; default_ios_bundle_settings sets it to
  // "14.0".
  std::string minimum_system_version{};
  std::optional<std::filesystem::path> info_plist{};
  friend bool operator==(const IosBundleSettings&, const IosBundleSettings&) = default;
};
// Minimum system version "14.0", everything else absent.
IosBundleSettings default_ios_bundle_settings();

struct AndroidBundleSettings {
  // Defaults to 24, with no version code and auto-increment off.
  std::uint32_t min_sdk_version = 24;
  std::optional<std::uint32_t> version_code{};
  bool auto_increment_version_code = false;
  friend bool operator==(const AndroidBundleSettings&, const AndroidBundleSettings&) = default;
};

struct BundleSettings {
  bool active = false;
  // Targets default to an empty list, not to AllBundleKinds, and updater artifacts default to
  // false rather than the compatible layout.
  BundleTargets targets = std::vector<BundleKind>{};
  UpdaterArtifacts updater_artifacts = false;
  std::optional<std::string> publisher{};
  std::optional<std::string> homepage{};
  // Paths relative to the configuration folder, never opened by the program.
  std::vector<std::string> icons{};
  // Absent means no extra files; present, it holds either a plain source list or a
  // source-to-destination map.
  std::optional<BundleResources> resources{};
  std::optional<std::string> copyright{};
  std::optional<std::string> license{};
  std::optional<std::filesystem::path> license_file{};
  std::optional<std::string> category{};
  // The packaging tools' own entries, kept as they are written.
  std::optional<std::vector<nlohmann::json>> file_associations{};
  std::optional<std::string> short_description{};
  std::optional<std::string> long_description{};
  bool use_local_tools_dir = false;
  std::optional<std::vector<std::string>> external_bin{};
  WindowsBundleSettings windows_settings{};
  LinuxBundleSettings linux_settings{};
  // The macOS and iOS blocks come from their default functions, so a default BundleSettings has
  // hardened runtime on and both minimum versions set. The Windows and Android blocks use their
  // in-class defaults.
  MacosBundleSettings macos_settings = default_macos_bundle_settings();
  IosBundleSettings ios_settings = default_ios_bundle_settings();
  AndroidBundleSettings android_settings{};
  friend bool operator==(const BundleSettings&, const BundleSettings&) = default;
};

}  // namespace orrel
