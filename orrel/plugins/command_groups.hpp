#pragma once

#include <span>
#include <string_view>

namespace orrel {

// A built-in command group as data: what its permission manifest and its
// plugin entry are made from.
struct CommandGroup {
  // The plugin name, as pages address it ("plugin:<name>|<command>").
  std::string_view name;
  // In byte order of their permission identifiers.
  std::span<const std::string_view> commands;
  // The commands whose "allow-" permission the default set names, in the
  // set's own order.
  std::span<const std::string_view> default_commands;
};

// The manifest that gathers the groups' default sets holds no command itself.
inline constexpr std::string_view core_manifest_name = "core";

// Every built-in group, in byte order of their manifest names.
std::span<const CommandGroup> builtin_command_groups();

// The groups whose default sets the "core" default set names, in its order.
std::span<const std::string_view> core_default_groups();

}  // namespace orrel
