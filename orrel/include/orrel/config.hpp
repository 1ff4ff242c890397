#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <orrel/bundle.hpp>
#include <orrel/hash_seed.hpp>
#include <orrel/url.hpp>
#include <orrel/window.hpp>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace orrel {

// A policy as one text, or each directive with its sources.
using ContentSecurityPolicy =
    std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

// Off, on, or on for the listed directives only: where it is on, the shell
// leaves the policy of the assets it serves as it is.
using AssetCspUnchanged = std::variant<bool, std::vector<std::string>>;

struct AssetScopeLists {
  std::vector<std::filesystem::path> allow{};
  std::vector<std::filesystem::path> deny{};
  friend bool operator==(const AssetScopeLists&, const AssetScopeLists&) = default;
};
// The local files pages may read: a list of allowed paths, or allow and deny lists.
using AssetScope = std::variant<std::vector<std::filesystem::path>, AssetScopeLists>;

struct AssetProtocolSettings {
  AssetScope scope{};
  bool enabled = false;
  friend bool operator==(const AssetProtocolSettings&, const AssetProtocolSettings&) = default;
};

// Page scripts reach the bridge directly, or through an isolation frame
// served from a folder.
struct BrownfieldPattern {
  friend bool operator==(const BrownfieldPattern&, const BrownfieldPattern&) = default;
};
struct IsolationPattern {
  std::filesystem::path dir{};
  friend bool operator==(const IsolationPattern&, const IsolationPattern&) = default;
};
using PatternSettings = std::variant<BrownfieldPattern, IsolationPattern>;

struct SecuritySettings {
  std::optional<ContentSecurityPolicy> csp{};
  std::optional<ContentSecurityPolicy> dev_csp{};
  // Freeze the page's base object prototype before the page's scripts run.
  bool freeze_prototype = false;
  AssetCspUnchanged asset_csp_unchanged = false;
  AssetProtocolSettings asset_protocol{};
  PatternSettings pattern{};
  // Inline capability entries, kept as they are written.
  std::vector<nlohmann::json> capabilities{};
  std::optional<std::map<std::string, std::string>> headers{};
  friend bool operator==(const SecuritySettings&, const SecuritySettings&) = default;
};

struct TrayIconSettings {
  std::optional<std::string> id{};
  std::filesystem::path icon_path{};
  std::optional<std::string> title{};
  std::optional<std::string> tooltip{};
  bool menu_on_left_click = true;
  friend bool operator==(const TrayIconSettings&, const TrayIconSettings&) = default;
};

struct AppSettings {
  std::vector<WindowSpec> windows{};
  SecuritySettings security{};
  std::optional<TrayIconSettings> tray_icon{};
  bool macos_private_api = false;
  // Publish the shell's script interface on every page's window object.
  bool with_global_script = false;
  // Use the identifier as the GTK application identifier.
  bool gtk_app_id = false;
  friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

struct RunnerCommand {
  std::string command{};
  std::optional<std::filesystem::path> cwd{};
  std::optional<std::vector<std::string>> args{};
  friend bool operator==(const RunnerCommand&, const RunnerCommand&) = default;
};
using Runner = std::variant<std::string, RunnerCommand>;

struct DevHookScript {
  std::string script{};
  std::optional<std::filesystem::path> cwd{};
  // Wait for the script to end before development starts.
  bool wait = false;
  friend bool operator==(const DevHookScript&, const DevHookScript&) = default;
};
using DevHook = std::variant<std::string, DevHookScript>;

struct HookScript {
  std::string script{};
  std::optional<std::filesystem::path> cwd{};
  friend bool operator==(const HookScript&, const HookScript&) = default;
};
using Hook = std::variant<std::string, HookScript>;

// Where the built front end lies: an address, a folder, or a list of files.
using FrontendSource = std::variant<Url, std::filesystem::path, std::vector<std::filesystem::path>>;

struct BuildSettings {
  std::optional<Runner> runner{};
  // The development server the front end comes from, if any.
  std::optional<Url> dev_url{};
  std::optional<FrontendSource> frontend_dist{};
  std::optional<DevHook> before_dev_command{};
  std::optional<Hook> before_build_command{};
  std::optional<Hook> before_bundle_command{};
  std::optional<std::vector<std::string>> features{};
  bool prune_unallowed_commands = false;
  std::vector<std::filesystem::path> additional_watch_folders{};
  friend bool operator==(const BuildSettings&, const BuildSettings&) = default;
};

// Each plugin's own settings, by plugin name.
using PluginSettings = std::unordered_map<std::string, nlohmann::json, SeededHash>;

struct AppConfig {
  std::optional<std::string> schema{};
  std::optional<std::string> product_name{};
  std::optional<std::string> main_binary_name{};
  std::optional<std::string> version{};
  std::string identifier{};
  AppSettings app{};
  BuildSettings build{};
  BundleSettings bundle{};
  PluginSettings plugins{};
  friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

}  // namespace orrel
