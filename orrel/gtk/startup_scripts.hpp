#pragma once

#include <orrel/shell.hpp>
#include <string>
#include <string_view>

namespace orrel::gtk {

// Embedded from orrel/script at build time.
extern const std::string_view drag_region_js;

// Added after the shell's own scripts when the security settings ask for it.
inline constexpr std::string_view freeze_prototype_js = "Object.freeze(Object.prototype);";

using orrel::ipc_internals_script;

}  // namespace orrel::gtk
