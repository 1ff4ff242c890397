#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <orrel/acl.hpp>
#include <orrel/config.hpp>
#include <orrel/semver.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orrel {

class AppState;

// RGBA, eight bits a channel, not premultiplied, rows from the top.
struct IconImage {
  // A view of constant data that lives for the run, or an owned buffer.
  std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>> pixels{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  std::span<const std::uint8_t> rgba() const {
    return std::visit([](const auto& bytes) { return std::span<const std::uint8_t>(bytes); },
                      pixels);
  }
};

struct CspHash {
  enum class Kind { script, style };
  Kind kind{};
  std::string_view hash{};
};

// The front-end files the shell serves under its own scheme; read only.
struct AssetStore {
  std::map<std::string_view, std::span<const std::uint8_t>, std::less<>> assets{};
  std::vector<CspHash> global_hashes{};
  std::map<std::string_view, std::vector<CspHash>, std::less<>> page_hashes{};

  void prepare(AppState&) const {}
  std::optional<std::span<const std::uint8_t>> find_asset(std::string_view key) const;
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_assets() const;
  // The global hashes followed by the page's own.
  std::vector<CspHash> csp_hashes(std::string_view page) const;
};

struct PackageDescription {
  std::string name{};
  Version version{};
  std::string_view authors{};
  std::string_view description{};
  std::string_view build_package_name{};
};

// How page scripts reach the bridge: directly.
enum class Pattern { brownfield };

// Constant script texts added to every web view's start-up scripts.
struct GlobalScriptBundle {
  std::span<const std::string_view> scripts{};
};

// Everything the shell is given to set the application up. Built once,
// moved (never copied) to the shell, which keeps it for the run.
struct AppContext {
  AppConfig config{};
  std::optional<std::filesystem::path> config_folder{};
  std::unique_ptr<const AssetStore> assets = std::make_unique<const AssetStore>();
  std::optional<IconImage> default_window_icon{};
  std::optional<std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>>> app_icon{};
  PackageDescription package_info{};
  Pattern pattern = Pattern::brownfield;
  PermissionCatalogue permissions{};
  std::optional<GlobalScriptBundle> global_scripts{};
};

}  // namespace orrel
