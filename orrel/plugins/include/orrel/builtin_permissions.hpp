#pragma once

#include <orrel/acl.hpp>

namespace orrel {

// The permission manifests of the shell's built-in command groups, made from
// each group's command list and default set.
ManifestMap builtin_permission_manifests();

}  // namespace orrel
