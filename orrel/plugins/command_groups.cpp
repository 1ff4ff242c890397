/*
 * Holds the built-in command groups as constant tables and checks them at compile time. Each group
 * lists its commands in identifier order, and its default commands in the order the permission
 * manifests give them. The static_asserts fail the build on a misordered, repeated or unknown
 * name. Two accessors hand out spans over the static arrays, valid for the whole program.
 */
#include "command_groups.hpp"

#include <algorithm>
#include <iterator>

namespace orrel {
namespace {

// Kept in identifier order, which well_formed below checks; only a defaults list may use another
// order.
constexpr std::string_view app_commands[] = {
    "app_hide",
    "app_show",
    "bundle_type",
    "default_window_icon",
    "fetch_data_store_identifiers",
    "identifier",
    "name",
    "orrel_version",
    "register_listener",
    "remove_data_store",
    "remove_listener",
    "set_app_theme",
    "set_dock_visibility",
    "version",
};
// Seven of the fourteen app commands. app_hide, app_show, default_window_icon,
// fetch_data_store_identifiers, remove_data_store, set_app_theme and set_dock_visibility are left
// out.
constexpr std::string_view app_defaults[] = {
    "version",         "name", "orrel_version", "identifier", "bundle_type", "register_listener",
    "remove_listener",
};

constexpr std::string_view event_commands[] = {"emit", "emit_to", "listen", "unlisten"};
// Every event command is a default; only the order differs.
constexpr std::string_view event_defaults[] = {"listen", "unlisten", "emit", "emit_to"};

constexpr std::string_view image_commands[] = {"from_bytes", "from_path", "new", "rgba", "size"};
// Every image command is a default too.
constexpr std::string_view image_defaults[] = {"new", "from_bytes", "from_path", "rgba", "size"};

constexpr std::string_view menu_commands[] = {
    "append",
    "create_default",
    "get",
    "insert",
    "is_checked",
    "is_enabled",
    "items",
    "new",
    "popup",
    "prepend",
    "remove",
    "remove_at",
    "set_accelerator",
    "set_as_app_menu",
    "set_as_help_menu_for_nsapp",
    "set_as_window_menu",
    "set_as_windows_menu_for_nsapp",
    "set_checked",
    "set_enabled",
    "set_icon",
    "set_text",
    "text",
};
// Every menu command is a default, in this order, which the manifest's default set keeps.
constexpr std::string_view menu_defaults[] = {
    "new",
    "append",
    "prepend",
    "insert",
    "remove",
    "remove_at",
    "items",
    "get",
    "popup",
    "create_default",
    "set_as_app_menu",
    "set_as_window_menu",
    "text",
    "set_text",
    "is_enabled",
    "set_enabled",
    "set_accelerator",
    "set_as_windows_menu_for_nsapp",
    "set_as_help_menu_for_nsapp",
    "is_checked",
    "set_checked",
    "set_icon",
};

constexpr std::string_view path_commands[] = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory",
};
// Every path command is a default as well.
constexpr std::string_view path_defaults[] = {
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute",
};

constexpr std::string_view resources_commands[] = {"close"};
// A single command, both listed and default.
constexpr std::string_view resources_defaults[] = {"close"};

constexpr std::string_view tray_commands[] = {
    "get_by_id",
    "new",
    "remove_by_id",
    "set_icon",
    "set_icon_as_template",
    "set_menu",
    "set_show_menu_on_left_click",
    "set_temp_dir_path",
    "set_title",
    "set_tooltip",
    "set_visible",
};
// Every tray command is a default, in its own order.
constexpr std::string_view tray_defaults[] = {
    "new",
    "get_by_id",
    "remove_by_id",
    "set_icon",
    "set_menu",
    "set_tooltip",
    "set_title",
    "set_visible",
    "set_temp_dir_path",
    "set_icon_as_template",
    "set_show_menu_on_left_click",
};

constexpr std::string_view webview_commands[] = {
    "clear_all_browsing_data",
    "create_webview",
    "create_webview_window",
    "get_all_webviews",
    "internal_toggle_devtools",
    "print",
    "reparent",
    "set_webview_auto_resize",
    "set_webview_background_color",
    "set_webview_focus",
    "set_webview_position",
    "set_webview_size",
    "set_webview_zoom",
    "webview_close",
    "webview_hide",
    "webview_position",
    "webview_show",
    "webview_size",
};
// Four of the eighteen webview commands.
constexpr std::string_view webview_defaults[] = {
    "get_all_webviews",
    "webview_position",
    "webview_size",
    "internal_toggle_devtools",
};

constexpr std::string_view window_commands[] = {
    "available_monitors",
    "center",
    "close",
    "create",
    "current_monitor",
    "cursor_position",
    "destroy",
    "get_all_windows",
    "hide",
    "inner_position",
    "inner_size",
    "internal_toggle_maximize",
    "is_always_on_top",
    "is_closable",
    "is_decorated",
    "is_enabled",
    "is_focused",
    "is_fullscreen",
    "is_maximizable",
    "is_maximized",
    "is_minimizable",
    "is_minimized",
    "is_resizable",
    "is_visible",
    "maximize",
    "minimize",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "request_user_attention",
    "scale_factor",
    "set_always_on_bottom",
    "set_always_on_top",
    "set_background_color",
    "set_badge_count",
    "set_badge_label",
    "set_closable",
    "set_content_protected",
    "set_cursor_grab",
    "set_cursor_icon",
    "set_cursor_position",
    "set_cursor_visible",
    "set_decorations",
    "set_effects",
    "set_enabled",
    "set_focus",
    "set_focusable",
    "set_fullscreen",
    "set_icon",
    "set_ignore_cursor_events",
    "set_max_size",
    "set_maximizable",
    "set_min_size",
    "set_minimizable",
    "set_overlay_icon",
    "set_position",
    "set_progress_bar",
    "set_resizable",
    "set_shadow",
    "set_simple_fullscreen",
    "set_size",
    "set_size_constraints",
    "set_skip_taskbar",
    "set_theme",
    "set_title",
    "set_title_bar_style",
    "set_visible_on_all_workspaces",
    "show",
    "start_dragging",
    "start_resize_dragging",
    "theme",
    "title",
    "toggle_maximize",
    "unmaximize",
    "unminimize",
};
// No set_ command is among the window defaults.
constexpr std::string_view window_defaults[] = {
    "get_all_windows",    "scale_factor",
    "inner_position",     "outer_position",
    "inner_size",         "outer_size",
    "is_fullscreen",      "is_minimized",
    "is_maximized",       "is_focused",
    "is_decorated",       "is_resizable",
    "is_maximizable",     "is_minimizable",
    "is_closable",        "is_visible",
    "is_enabled",         "title",
    "current_monitor",    "primary_monitor",
    "monitor_from_point", "available_monitors",
    "cursor_position",    "theme",
    "is_always_on_top",   "internal_toggle_maximize",
};

// Kept in name order with no duplicate name, as checked below; each span binds to the arrays
// above.
constexpr CommandGroup groups[] = {
    {"app", app_commands, app_defaults},
    {"event", event_commands, event_defaults},
    {"image", image_commands, image_defaults},
    {"menu", menu_commands, menu_defaults},
    {"path", path_commands, path_defaults},
    {"resources", resources_commands, resources_defaults},
    {"tray", tray_commands, tray_defaults},
    {"webview", webview_commands, webview_defaults},
    {"window", window_commands, window_defaults},
};

// The order of the core manifest's default set. It must name every group exactly once, as checked
// below.
constexpr std::string_view core_defaults[] = {
    "path", "event", "window", "webview", "app", "image", "resources", "menu", "tray",
};

// The checks below keep the data true to what the manifests are built on, so
// a slip in a list fails the build instead of a permission lookup.

// Orders commands as their identifiers order, where '_' is written '-'.
constexpr bool identifier_before(std::string_view a, std::string_view b) {
  // Bytes compare as unsigned char, as std::string's own comparison does, so this order matches
  // the std::map keys that the manifests are stored under. Example: set_max_size sorts before
  // set_maximizable because '-' sorts below 'i'.
  const auto as_written = [](char c) { return static_cast<unsigned char>(c == '_' ? '-' : c); };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
    return as_written(x) < as_written(y);
  });
}

constexpr bool contains(std::span<const std::string_view> names, std::string_view name) {
  // A linear search, so it can run in constant expressions.
  return std::ranges::find(names, name) != names.end();
}

constexpr bool no_repeats(std::span<const std::string_view> names) {
  // Each name is checked against the names before it, so an empty list passes.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (contains(names.first(i), names[i])) return false;
  }
  return true;
}

// Commands: plain names (a '-' would break the way back from an identifier),
// strictly in identifier order; defaults: commands of the group, each once.
constexpr bool well_formed(const CommandGroup& group) {
  for (std::size_t i = 0; i < group.commands.size(); ++i) {
    const std::string_view command = group.commands[i];
    // An empty name is rejected as well, since its identifier would be only the prefix.
    if (command.empty() || command.find('-') != std::string_view::npos) return false;
    // identifier_before is false for equal names, so a repeated command fails here too.
    if (i > 0 && !identifier_before(group.commands[i - 1], command)) return false;
  }
  return no_repeats(group.default_commands) &&
         std::ranges::all_of(group.default_commands,
                             [&](std::string_view c) { return contains(group.commands, c); });
}

static_assert(std::ranges::all_of(groups, well_formed));
// Sorted with no two equal neighbours means strictly increasing, which keeps the end hints in
// builtin_permission_manifests exact.
static_assert(std::ranges::is_sorted(groups, {}, &CommandGroup::name) &&
              std::ranges::adjacent_find(groups, {}, &CommandGroup::name) == std::end(groups));
// Same size, no repeats and every name a group together make core_defaults a reordering of the
// group names.
static_assert(std::size(core_defaults) == std::size(groups) && no_repeats(core_defaults) &&
              std::ranges::all_of(core_defaults, [](std::string_view name) {
                return std::ranges::any_of(groups,
                                           [&](const CommandGroup& g) { return g.name == name; });
              }));

}  // namespace

// The span refers to static constexpr data, so it stays valid for the life of the program.
std::span<const CommandGroup> builtin_command_groups() {
  return groups;
}

std::span<const std::string_view> core_default_groups() {
  // The same lifetime holds for this span.
  return core_defaults;
}

}  // namespace orrel
