#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orrel {

// A named list of permission names: identifiers of the same manifest, or
// "<manifest>:<set>" references.
struct PermissionSet {
  std::string identifier{};
  std::string description{};
  std::vector<std::string> permissions{};
};

struct CommandPermission {
  std::string identifier{};
  std::optional<std::string> description{};
  std::vector<std::string> allowed_commands{};
  std::vector<std::string> denied_commands{};
  std::optional<std::vector<nlohmann::json>> allowed_scope{};
  std::optional<std::vector<nlohmann::json>> denied_scope{};
  std::optional<std::vector<std::string>> platforms{};
  std::optional<std::uint64_t> version{};
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set{};
  std::map<std::string, CommandPermission> permissions{};
  std::map<std::string, PermissionSet> permission_sets{};
  std::optional<nlohmann::json> global_scope_schema{};
};

using ManifestMap = std::map<std::string, PermissionManifest>;

using ScopeKey = std::uint64_t;

struct ResolvedScope {
  std::vector<nlohmann::json> allow{};
  std::vector<nlohmann::json> deny{};
};

// One grant of a command: the windows, web views and page origins it holds
// for ("*" matches any), and the command scope it refers to, if any. It holds
// for a call from a listed window or a listed web view whose origin is listed.
struct ResolvedCommandGrant {
  std::vector<std::string> windows{};
  std::vector<std::string> webviews{};
  std::vector<std::string> origins{};
  std::optional<ScopeKey> scope{};
};

// Full command name, as the page invokes it, to its grants.
using CommandGrants = std::map<std::string, std::vector<ResolvedCommandGrant>, std::less<>>;

struct ResolvedGrants {
  CommandGrants allowed_commands{};
  CommandGrants denied_commands{};
  std::map<ScopeKey, ResolvedScope> command_scopes{};
  std::map<std::string, ResolvedScope> global_scopes{};
  // True when the application has a permission manifest of its own, so its
  // own commands need a grant too.
  bool has_app_manifest = false;
};

// Per-scope state; scopes carry no state of their own yet.
struct ScopeStateStore {};

struct PermissionCatalogue {
  ManifestMap manifests{};
  CommandGrants allowed_commands{};
  CommandGrants denied_commands{};
  std::map<ScopeKey, ResolvedScope> command_scopes{};
  std::map<std::string, ResolvedScope> global_scopes{};
  std::map<ScopeKey, ScopeStateStore> command_scope_states{};
  ScopeStateStore global_scope_state{};
  bool has_app_manifest = false;
};

PermissionCatalogue new_permission_catalogue(ManifestMap manifests, ResolvedGrants grants);

// The allowed grants that hold for this call, or none. A denied grant that
// holds wins over any allowed one.
std::optional<std::vector<ResolvedCommandGrant>> find_command_grants(
    const PermissionCatalogue& catalogue, std::string_view command, std::string_view window,
    std::string_view webview, std::string_view origin);

}  // namespace orrel
