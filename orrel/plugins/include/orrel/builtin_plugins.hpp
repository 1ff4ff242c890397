#pragma once

#include <orrel/plugin.hpp>
#include <vector>

namespace orrel {

// Every built-in group, the channel-data fetch among them.
std::vector<Plugin> builtin_plugins();

}  // namespace orrel
