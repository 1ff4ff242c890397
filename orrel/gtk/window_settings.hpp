#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <orrel/context.hpp>
#include <orrel/error.hpp>
#include <orrel/window.hpp>

namespace orrel::gtk {

// The window's own settings, as far as GTK 3 offers them. Maximizable,
// minimizable, content protection, theme (GTK's is one per process) and the
// macOS and Windows settings have no GTK 3 counterpart.
void apply_window_settings(GtkWindow* window, const WindowSpec& window_spec);

// The web view's settings: user agent, developer tools, JavaScript,
// background colour and transparency.
void apply_web_view_settings(WebKitWebView* view, GtkWindow* window, const WindowSpec& window_spec);

// The icon's pixels are used in place (they live for the run). Fails for an
// image whose pixel count does not match its size.
std::expected<void, ShellError> set_window_icon(GtkWindow* window, const IconImage& icon);

}  // namespace orrel::gtk
