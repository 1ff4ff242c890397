#pragma once

#include <webkit2/webkit2.h>

#include <orrel/shell.hpp>

namespace orrel::gtk {

// The shell's own origin on Linux is orrel://localhost: WebKitGTK serves no
// http:// of its own.
inline constexpr const char* own_scheme = "orrel";

// The shell's own origin, with a trailing "/". WebKitGTK serves custom
// schemes only; a window's https setting has no say here.
inline constexpr const char* own_origin = "orrel://localhost/";

// Serves the scheme in this context, reachable from the pages shown in it.
void register_own_scheme(WebKitWebContext* context, const AppState& app);

}  // namespace orrel::gtk
