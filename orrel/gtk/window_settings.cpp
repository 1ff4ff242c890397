/*
 * Turns a window's spec into GTK 3 window and WebKit view settings, and sets a window icon from
 * raw RGBA pixels. apply_window_settings works out the first size, optionally clamped to the
 * monitor's work area, before it sets the size limits. Removing maximize and minimize waits for a
 * realize handler, because those need the native window. apply_web_view_settings needs the web
 * view as well as the window. Every size and position goes through one rounding helper.
 */
#include "window_settings.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

namespace orrel::gtk {
namespace {

// Rounds half away from zero before narrowing, so 99.5 gives 100, where a plain cast would give
// 99.
int logical_pixels(double value) {
  return static_cast<int>(std::lround(value));
}

// A side left out of a pair does not bind: a missing minimum becomes 0 and a missing maximum
// becomes G_MAXINT. With no limit given at all the mask stays 0 and no hints are set.
void apply_size_limits(GtkWindow* window, const WindowSpec& window_spec) {
  GdkGeometry limits{};
  int mask = 0;
  if (window_spec.min_width || window_spec.min_height) {
    limits.min_width = logical_pixels(window_spec.min_width.value_or(0.0));
    limits.min_height = logical_pixels(window_spec.min_height.value_or(0.0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (window_spec.max_width || window_spec.max_height) {
    limits.max_width = window_spec.max_width ? logical_pixels(*window_spec.max_width) : G_MAXINT;
    limits.max_height = window_spec.max_height ? logical_pixels(*window_spec.max_height) : G_MAXINT;
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask != 0) {
    gtk_window_set_geometry_hints(window, nullptr, &limits, static_cast<GdkWindowHints>(mask));
  }
}

// The first size, kept inside the primary monitor's work area (less the
// margin) when the window asks for that.
std::pair<int, int> first_size(GtkWindow* window, const WindowSpec& window_spec) {
  int width = logical_pixels(window_spec.width);
  int height = logical_pixels(window_spec.height);
  if (!window_spec.prevent_overflow) return {width, height};
  OverflowMargin margin;
  // A given margin turns the clamp on with that margin, a plain true turns it on with a
  // default-constructed margin, and false leaves the size as asked.
  if (const auto* given = std::get_if<OverflowMargin>(&*window_spec.prevent_overflow)) {
    margin = *given;
  } else if (!std::get<bool>(*window_spec.prevent_overflow)) {
    return {width, height};
  }
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // The first monitor stands in for a missing primary one; with no monitor at all the size is left
  // as asked.
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return {width, height};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  // Clamps to the work area less the margin, never below 1. For example, a width of 1200 on a
  // 1024-wide area with a margin width of 24 gives min(1200, 1000) = 1000.
  width = std::min(width, std::max(1, area.width - static_cast<int>(margin.width)));
  height = std::min(height, std::max(1, area.height - static_cast<int>(margin.height)));
  return {width, height};
}

// GTK 3 has no call for these two; the window manager's functions hint
// (the Motif hints on X11) is the way to take them away.
void limit_window_functions(GtkWidget* widget, gpointer data) {
  // GDK reads GDK_FUNC_ALL in the mask as everything except the other bits, so adding the removed
  // bits takes away only those functions.
  const auto removed = static_cast<GdkWMFunction>(GPOINTER_TO_INT(data));
  gdk_window_set_functions(gtk_widget_get_window(widget),
                           static_cast<GdkWMFunction>(GDK_FUNC_ALL | removed));
}

}  // namespace

void apply_window_settings(GtkWindow* window, const WindowSpec& window_spec) {
  gtk_window_set_title(window, window_spec.title.c_str());
  const auto [width, height] = first_size(window, window_spec);
  gtk_window_set_default_size(window, width, height);
  apply_size_limits(window, window_spec);
  gtk_window_set_resizable(window, window_spec.resizable);
  gtk_window_set_decorated(window, window_spec.decorations);
  gtk_window_set_deletable(window, window_spec.closable);
  // The bits are applied on realize, because the GdkWindow exists only from then on.
  int removed = 0;
  if (!window_spec.maximizable) removed |= GDK_FUNC_MAXIMIZE;
  if (!window_spec.minimizable) removed |= GDK_FUNC_MINIMIZE;
  if (removed != 0) {
    g_signal_connect(window, "realize", G_CALLBACK(limit_window_functions),
                     GINT_TO_POINTER(removed));
  }
  // Without a centre setting or a position the window manager places it.
  if (window_spec.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (window_spec.x || window_spec.y) {
    // Centring wins over a position. When only one coordinate is given, the other becomes 0.
    gtk_window_move(window, logical_pixels(window_spec.x.value_or(0.0)),
                    logical_pixels(window_spec.y.value_or(0.0)));
  }
  gtk_window_set_keep_above(window, window_spec.always_on_top);
  gtk_window_set_keep_below(window, window_spec.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, window_spec.skip_taskbar);
  gtk_window_set_accept_focus(window, window_spec.focusable);
  // A window that cannot take focus never gets focus on map, whatever the focus setting says.
  gtk_window_set_focus_on_map(window, window_spec.focus && window_spec.focusable);
  if (window_spec.visible_on_all_workspaces) gtk_window_stick(window);
  if (window_spec.maximized) gtk_window_maximize(window);
  if (window_spec.fullscreen) gtk_window_fullscreen(window);
  // Kept in the record but without a GTK 3 counterpart: theme, window class
  // name, content protection, shadow, the macOS title-bar settings, window
  // effects, and use-HTTPS-scheme (it picks the Windows origin's scheme; the
  // shell's origin here is always orrel://localhost).
}

void apply_web_view_settings(WebKitWebView* view, GtkWindow* window,
                             const WindowSpec& window_spec) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (window_spec.user_agent)
    webkit_settings_set_user_agent(settings, window_spec.user_agent->c_str());
  // Absent devtools means off, and WebKit's own user agent stays unless one is given.
  webkit_settings_set_enable_developer_extras(settings, window_spec.devtools.value_or(false));
  webkit_settings_set_enable_javascript(settings, !window_spec.javascript_disabled);

  // Transparency wins over any background colour. The RGBA visual is set only when the screen
  // offers one, and app-paintable stops GTK from painting a background behind the clear view.
  if (window_spec.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(GTK_WIDGET(window), visual);
    }
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    const GdkRGBA clear{0.0, 0.0, 0.0, 0.0};
    webkit_web_view_set_background_color(view, &clear);
  } else if (window_spec.background_color) {
    const auto& c = *window_spec.background_color;
    // Each 0–255 channel is scaled to 0–1: 255 gives 1.0 and 128 gives about 0.502.
    const GdkRGBA colour{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
    webkit_web_view_set_background_color(view, &colour);
  }
}

std::expected<void, ShellError> set_window_icon(GtkWindow* window, const IconImage& icon) {
  const auto pixels = icon.rgba();
  // Computed in size_t, so a 32×32 icon needs 4096 bytes. The width check keeps the row stride
  // width*4 within int.
  const auto expected_size = static_cast<std::size_t>(icon.width) * icon.height * 4;
  if (icon.width == 0 || icon.height == 0 || icon.width > G_MAXINT / 4 ||
      pixels.size() != expected_size) {
    return std::unexpected(
        shell_error(ShellError::Kind::icon_pixels,
                    {.width = icon.width, .height = icon.height, .bytes = pixels.size()}));
  }
  // The bytes wrap the pixels without copying them. The pixbuf and the window hold their own
  // references, so dropping ours leaves the icon in place.
  GBytes* bytes = g_bytes_new_static(pixels.data(), pixels.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width) * 4);
  g_bytes_unref(bytes);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
  return {};
}

}  // namespace orrel::gtk
