/*
 * Builds the permission manifests for the built-in command groups. Each group's manifest is keyed
 * by the core manifest's name, a colon and the group name. It holds an allow- and a deny-
 * permission for every command, plus a default set made of the allow- identifiers of the group's
 * default commands. The core manifest has no permissions of its own; its default set names each
 * core default group's default set. Every map is filled in key order with end hints, which relies
 * on the sorted lists in the command groups.
 */
#include <orrel/builtin_permissions.hpp>
#include <string>
#include <utility>

#include "command_groups.hpp"

namespace orrel {
namespace {

constexpr std::string_view allow_prefix = "allow-";
constexpr std::string_view deny_prefix = "deny-";

// Example: prefix allow- and command set_title give allow-set-title; the command lists keep the
// name set_title with its underscores.
std::string identifier(std::string_view prefix, std::string_view command) {
  std::string text(prefix);
  for (const char c : command) text += c == '_' ? '-' : c;
  return text;
}

// One command's two permissions differ only in the prefix and in which list
// holds the command.
CommandPermission allow(std::string_view command) {
  return {.identifier = identifier(allow_prefix, command),
          .description = {},
          .allowed_commands = {std::string(command)},
          .denied_commands = {},
          .allowed_scope = {},
          .denied_scope = {},
          .platforms = {},
          .version = {}};
}

CommandPermission deny(std::string_view command) {
  return {.identifier = identifier(deny_prefix, command),
          .description = {},
          .allowed_commands = {},
          .denied_commands = {std::string(command)},
          .allowed_scope = {},
          .denied_scope = {},
          .platforms = {},
          .version = {}};
}

PermissionManifest manifest(std::vector<std::string> default_names,
                            std::map<std::string, CommandPermission> permissions) {
  // Every manifest's default set has the identifier default, which the names in the core
  // manifest's default set point at.
  return {.default_set = PermissionSet{.identifier = "default",
                                       .description = "",
                                       .permissions = std::move(default_names)},
          .permissions = std::move(permissions),
          .permission_sets = {},
          .global_scope_schema = {}};
}

// The group's commands are in identifier order, so every "allow-" key comes
// in after the last one, and every "deny-" key after all of them.
std::map<std::string, CommandPermission> permission_map(const CommandGroup& group) {
  std::map<std::string, CommandPermission> permissions;
  for (const auto make : {allow, deny}) {
    for (const std::string_view command : group.commands) {
      CommandPermission permission = make(command);
      // The key is copied first because the call's arguments may be evaluated in any order, and
      // moving permission could otherwise empty the identifier before it is read.
      std::string key = permission.identifier;
      permissions.emplace_hint(permissions.end(), std::move(key), std::move(permission));
    }
  }
  return permissions;
}

PermissionManifest group_manifest(const CommandGroup& group) {
  std::vector<std::string> names;
  names.reserve(group.default_commands.size());
  // The default set keeps the order of the group's default list, not identifier order.
  for (const std::string_view command : group.default_commands) {
    names.push_back(identifier(allow_prefix, command));
  }
  return manifest(std::move(names), permission_map(group));
}

std::string group_manifest_name(std::string_view group) {
  return std::string(core_manifest_name) + ":" + std::string(group);
}

PermissionManifest core_manifest() {
  std::vector<std::string> names;
  for (const std::string_view group : core_default_groups()) {
    // Example: group path adds the path group manifest's name followed by :default.
    names.push_back(group_manifest_name(group) + ":default");
  }
  return manifest(std::move(names), {});
}

}  // namespace

ManifestMap builtin_permission_manifests() {
  ManifestMap manifests;
  // The core name is a prefix of every group manifest's name, so it sorts first, and the group
  // names arrive sorted, so each end hint is exact; a wrong hint would only cost speed.
  manifests.emplace_hint(manifests.end(), std::string(core_manifest_name), core_manifest());
  for (const CommandGroup& group : builtin_command_groups()) {
    std::string name = group_manifest_name(group.name);
    manifests.emplace_hint(manifests.end(), std::move(name), group_manifest(group));
  }
  return manifests;
}

}  // namespace orrel
