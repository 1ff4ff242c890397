#pragma once

#include <orrel/command.hpp>
#include <string_view>
#include <vector>

namespace orrel {

// A built-in command group, addressed by pages as "plugin:<name>|<command>".
struct Plugin {
  std::string_view name;
  // Takes the request for `command` of this group; false when the group has
  // no such command (the request is then released unanswered).
  bool (*handle)(std::string_view command, CommandRequest request);
};

}  // namespace orrel
