#pragma once

#include <string>
#include <string_view>

namespace orrel::gtk {

// Embedded from orrel/script at build time.
extern const std::string_view ipc_internals_js;
extern const std::string_view drag_region_js;

// Added after the shell's own scripts when the security settings ask for it.
inline constexpr std::string_view freeze_prototype_js = "Object.freeze(Object.prototype);";

// The IPC internals with this run's invocation key in place of its
// placeholder, as a JavaScript string literal.
std::string ipc_internals_script(std::string_view invoke_key);

}  // namespace orrel::gtk
