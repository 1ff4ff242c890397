#include <orrel/builtin_plugins.hpp>

#include "channel.hpp"
#include "command_groups.hpp"

namespace orrel {
namespace {

// The groups' commands are listed by the permission manifests; none of them
// is reachable without a grant, and no grant exists, so none has a body.
bool no_command(std::string_view, CommandRequest) {
  return false;
}

}  // namespace

std::vector<Plugin> builtin_plugins() {
  std::vector<Plugin> plugins;
  for (const CommandGroup& group : builtin_command_groups()) {
    plugins.push_back({group.name, no_command});
  }
  plugins.push_back({channel_plugin_name, handle_channel_command});
  return plugins;
}

}  // namespace orrel
