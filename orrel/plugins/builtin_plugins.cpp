#include "channel.hpp"
#include "plugin.hpp"

namespace orrel {
namespace {

// The groups' commands are listed by the permission manifests; none of them
// is reachable without a grant, and no grant exists, so none has a body.
bool no_command(std::string_view, CommandRequest) {
  return false;
}

}  // namespace

std::vector<Plugin> builtin_plugins() {
  return {
      {"app", no_command},    {"event", no_command},
      {"image", no_command},  {"menu", no_command},
      {"path", no_command},   {"resources", no_command},
      {"tray", no_command},   {"webview", no_command},
      {"window", no_command}, {channel_plugin_name, handle_channel_command},
  };
}

}  // namespace orrel
