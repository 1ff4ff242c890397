#pragma once

#include <webkit2/webkit2.h>

#include <orrel/shell.hpp>

namespace orrel::gtk {

// The shell's own origin on Linux is orrel://localhost: WebKitGTK serves no
// http:// of its own.
inline constexpr const char* own_scheme = "orrel";

// Serves the scheme in this context, reachable from the pages shown in it.
void register_own_scheme(WebKitWebContext* context, const AppState& app);

}  // namespace orrel::gtk
