/*
 * Decides which resolved grants let a command run from a given window, webview and origin. Denials
 * come first: a matching denied grant returns nullopt even when allowed grants also match. A grant
 * matches when its windows or its webviews list the caller and its origins list the origin; "*"
 * matches any value, and anything else must be equal. new_permission_catalogue gives each command
 * scope an empty state store.
 */
#include <algorithm>
#include <orrel/acl.hpp>

namespace orrel {
namespace {

bool listed(const std::vector<std::string>& patterns, std::string_view value) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return pattern == "*" || pattern == value;
  });
}

bool holds(const ResolvedCommandGrant& grant, std::string_view window, std::string_view webview,
           std::string_view origin) {
  return (listed(grant.windows, window) || listed(grant.webviews, webview)) &&
         listed(grant.origins, origin);
}

}  // namespace

PermissionCatalogue new_permission_catalogue(ManifestMap manifests, ResolvedGrants grants) {
  std::map<ScopeKey, ScopeStateStore> states;
  // One empty state store per command scope key.
  for (const auto& [key, scope] : grants.command_scopes) states.emplace(key, ScopeStateStore{});
  return PermissionCatalogue{
      .manifests = std::move(manifests),
      .allowed_commands = std::move(grants.allowed_commands),
      .denied_commands = std::move(grants.denied_commands),
      .command_scopes = std::move(grants.command_scopes),
      .global_scopes = std::move(grants.global_scopes),
      .command_scope_states = std::move(states),
      .global_scope_state = {},
      .has_app_manifest = grants.has_app_manifest,
  };
}

std::optional<std::vector<ResolvedCommandGrant>> find_command_grants(
    const PermissionCatalogue& catalogue, std::string_view command, std::string_view window,
    std::string_view webview, std::string_view origin) {
  if (const auto denied = catalogue.denied_commands.find(command);
      denied != catalogue.denied_commands.end()) {
    for (const auto& grant : denied->second) {
      if (holds(grant, window, webview, origin)) return std::nullopt;
    }
  }
  const auto allowed = catalogue.allowed_commands.find(command);
  // A command with no allowed grants is refused.
  if (allowed == catalogue.allowed_commands.end()) return std::nullopt;
  std::vector<ResolvedCommandGrant> found;
  for (const auto& grant : allowed->second) {
    if (holds(grant, window, webview, origin)) found.push_back(grant);
  }
  // No matching grant gives nullopt, never an empty vector.
  if (found.empty()) return std::nullopt;
  return found;
}

}  // namespace orrel
