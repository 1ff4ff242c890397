/*
 * Describes the configuration schema as namespace-scope Record tables, each listing its Fields,
 * and hands out the root through app_config_record. Small helpers fill only the Field members that
 * a kind uses and leave the rest at their defaults. A record refers to the records it nests by
 * address, so each is defined above the first table that names it, and every table lives for the
 * whole program. Choice tables pair the text accepted in the file with the enumerator written into
 * the output.
 */
#include "config_schema.hpp"

#include "config_values.hpp"

namespace orrel::codegen {

namespace {

// Text is the only kind whose helper takes `required`; a required field of another kind, such as
// the tray icon's path, is written as a Field directly.
Field text(std::string_view key, std::string_view member, bool required = false) {
  return Field{.key = key, .member = member, .kind = Kind::text, .required = required};
}
// Serves the kinds that have no helper of their own, such as label, url, checked_url, uint32,
// int32, paths and path_map. It leaves record, choices and custom unset, so it does not suit the
// kinds that need them.
Field of(Kind kind, std::string_view key, std::string_view member) {
  return Field{.key = key, .member = member, .kind = kind};
}
Field flag(std::string_view key, std::string_view member) {
  return of(Kind::flag, key, member);
}
Field number(std::string_view key, std::string_view member) {
  return of(Kind::number, key, member);
}
Field path(std::string_view key, std::string_view member) {
  return of(Kind::path, key, member);
}
Field texts(std::string_view key, std::string_view member) {
  return of(Kind::texts, key, member);
}
// Only the function is stored; per CustomValue, that one function both checks the value and
// produces the expression that makes it.
Field custom(std::string_view key, std::string_view member, CustomValue value) {
  return Field{.key = key, .member = member, .kind = Kind::custom, .custom = value};
}
// Keeps the address of `record`, so the argument must outlive the field; the namespace-scope
// tables below do.
Field record(std::string_view key, std::string_view member, const Record& record) {
  return Field{.key = key, .member = member, .kind = Kind::record, .record = &record};
}
// The same as record but with optional_record set, so the member is made only when the file has
// the key, as with traffic_light_position and effects below.
Field optional_record(std::string_view key, std::string_view member, const Record& record) {
  return Field{.key = key,
               .member = member,
               .kind = Kind::record,
               .record = &record,
               .optional_record = true};
}
// The kind defaults to choice, a single text. Passing Kind::choices with the same table makes a
// list instead, as window_effects does for effects.
Field choice(std::string_view key, std::string_view member, std::string_view type,
             std::span<const Choice> choices, Kind kind = Kind::choice) {
  return Field{.key = key, .member = member, .kind = kind, .choices = choices, .choice_type = type};
}

// Each entry is the file's text followed by the enumerator.
constexpr Choice themes[] = {{"light", "light"}, {"dark", "dark"}};
constexpr Choice title_bar_styles[] = {
    {"visible", "visible"}, {"transparent", "transparent"}, {"overlay", "overlay"}};
constexpr Choice effects[] = {
    {"blur", "blur"},
    {"acrylic", "acrylic"},
    {"mica", "mica"},
    {"mica_dark", "mica_dark"},
    {"mica_light", "mica_light"},
    {"tabbed", "tabbed"},
    {"tabbed_dark", "tabbed_dark"},
    {"tabbed_light", "tabbed_light"},
    {"vibrancy", "vibrancy"},
};
constexpr Choice effect_states[] = {
    {"follows_window_active_state", "follows_window_active_state"},
    {"active", "active"},
    {"inactive", "inactive"},
};
constexpr Choice throttling[] = {
    {"disabled", "disabled"}, {"suspend", "suspend"}, {"throttle", "throttle"}};
// In this table only the first entry's two sides differ: the file writes "default", and the output
// names standard.
constexpr Choice scroll_bar_styles[] = {{"default", "standard"},
                                        {"fluent_overlay", "fluent_overlay"}};

// Its coordinates use Kind::number, unlike IntPosition further down, which uses int32.
const Record logical_position{"orrel::LogicalPosition", {}, {number("x", "x"), number("y", "y")}};

// effects is a list of WindowEffect texts and state a single choice; color shares color_value with
// the window's background_color.
const Record window_effects{
    "orrel::WindowEffects",
    {},
    {
        choice("effects", "effects", "orrel::WindowEffect", effects, Kind::choices),
        choice("state", "state", "orrel::WindowEffectState", effect_states),
        number("radius", "radius"),
        custom("color", "color", color_value),
    }};

// Most keys set the member of the same name, but some differ, such as drag_drop setting
// drag_drop_enabled, proxy setting proxy_url and effects setting window_effects. label and parent
// use Kind::label, and proxy uses checked_url, so its address must also parse when the file is
// read. traffic_light_position and effects are the only optional records here.
const Record window{
    "orrel::WindowSpec",
    {},
    {
        of(Kind::label, "label", "label"),
        flag("create", "create"),
        custom("page", "page", window_page_value),
        text("user_agent", "user_agent"),
        flag("drag_drop", "drag_drop_enabled"),
        flag("center", "center"),
        number("x", "x"),
        number("y", "y"),
        number("width", "width"),
        number("height", "height"),
        number("min_width", "min_width"),
        number("min_height", "min_height"),
        number("max_width", "max_width"),
        number("max_height", "max_height"),
        custom("prevent_overflow", "prevent_overflow", prevent_overflow_value),
        flag("resizable", "resizable"),
        flag("maximizable", "maximizable"),
        flag("minimizable", "minimizable"),
        flag("closable", "closable"),
        text("title", "title"),
        flag("fullscreen", "fullscreen"),
        flag("focus", "focus"),
        flag("focusable", "focusable"),
        flag("transparent", "transparent"),
        flag("maximized", "maximized"),
        flag("visible", "visible"),
        flag("decorations", "decorations"),
        flag("always_on_bottom", "always_on_bottom"),
        flag("always_on_top", "always_on_top"),
        flag("visible_on_all_workspaces", "visible_on_all_workspaces"),
        flag("content_protected", "content_protected"),
        flag("skip_taskbar", "skip_taskbar"),
        text("window_class", "window_class"),
        choice("theme", "theme", "orrel::Theme", themes),
        choice("title_bar_style", "title_bar_style", "orrel::TitleBarStyle", title_bar_styles),
        optional_record("traffic_light_position", "traffic_light_position", logical_position),
        flag("hidden_title", "hidden_title"),
        flag("accept_first_mouse", "accept_first_mouse"),
        text("tabbing_identifier", "tabbing_identifier"),
        text("browser_args", "browser_args"),
        flag("shadow", "shadow"),
        optional_record("effects", "window_effects", window_effects),
        flag("incognito", "incognito"),
        of(Kind::label, "parent", "parent"),
        of(Kind::checked_url, "proxy", "proxy_url"),
        flag("zoom_hotkeys", "zoom_hotkeys_enabled"),
        flag("browser_extensions", "browser_extensions_enabled"),
        flag("use_https_scheme", "use_https_scheme"),
        flag("devtools", "devtools"),
        custom("background_color", "background_color", color_value),
        choice("background_throttling", "background_throttling", "orrel::BackgroundThrottling",
               throttling),
        flag("javascript_disabled", "javascript_disabled"),
        flag("allow_link_preview", "allow_link_preview"),
        flag("disable_input_accessory_view", "disable_input_accessory_view"),
        path("data_directory", "data_directory"),
        custom("data_store_identifier", "data_store_identifier", data_store_id_value),
        choice("scroll_bar_style", "scroll_bar_style", "orrel::ScrollBarStyle", scroll_bar_styles),
    }};

// security holds this with record rather than optional_record, so its member is not optional.
const Record asset_protocol{"orrel::AssetProtocolSettings",
                            {},
                            {
                                custom("scope", "scope", asset_scope_value),
                                flag("enabled", "enabled"),
                            }};

// csp and dev_csp share one CustomValue; keep_asset_csp sets the member asset_csp_unchanged.
const Record security{"orrel::SecuritySettings",
                      {},
                      {
                          custom("csp", "csp", csp_value),
                          custom("dev_csp", "dev_csp", csp_value),
                          flag("freeze_prototype", "freeze_prototype"),
                          custom("keep_asset_csp", "asset_csp_unchanged", asset_csp_value),
                          record("asset_protocol", "asset_protocol", asset_protocol),
                          custom("pattern", "pattern", pattern_value),
                          custom("headers", "headers", headers_value),
                      }};

// icon is spelled out as a Field because it is a required path and only text() takes `required`;
// it sets icon_path.
const Record tray_icon{
    "orrel::TrayIconSettings",
    {},
    {
        text("id", "id"),
        Field{.key = "icon", .member = "icon_path", .kind = Kind::path, .required = true},
        text("title", "title"),
        text("tooltip", "tooltip"),
        flag("menu_on_left_click", "menu_on_left_click"),
    }};

// Its keys sit at the top of the file.
const Record app{
    "orrel::AppSettings",
    {},
    {
        Field{.key = "windows", .member = "windows", .kind = Kind::records, .record = &window},
        record("security", "security", security),
        optional_record("tray_icon", "tray_icon", tray_icon),
        flag("macos_private_interfaces", "macos_private_api"),
        flag("page_script_interface", "with_global_script"),
        flag("gtk_application_id", "gtk_app_id"),
    }};

// Its keys sit in "frontend" and "build" at the top of the file.
const Record build{"orrel::BuildSettings",
                   {},
                   {
                       custom("build.runner", "runner", runner_value),
                       of(Kind::url, "frontend.dev_server", "dev_url"),
                       // One of the three forms.
                       custom("frontend.folder|frontend.url|frontend.files", "frontend_dist",
                              frontend_source_value),
                       custom("build.before_dev", "before_dev_command", dev_hook_value),
                       custom("build.before_build", "before_build_command", hook_value),
                       custom("build.before_bundle", "before_bundle_command", hook_value),
                       texts("build.features", "features"),
                       flag("build.prune_unallowed_commands", "prune_unallowed_commands"),
                       of(Kind::paths, "build.watch_folders", "additional_watch_folders"),
                   }};

// timestamp_protocol sets the member tsp; webview_install and sign_command each take a form of
// their own through a CustomValue.
const Record windows_bundle{
    "orrel::WindowsBundleSettings",
    {},
    {
        text("digest_algorithm", "digest_algorithm"),
        text("certificate_thumbprint", "certificate_thumbprint"),
        text("timestamp_url", "timestamp_url"),
        flag("timestamp_protocol", "tsp"),
        custom("webview_install", "webview_install_mode", webview_install_value),
        flag("allow_downgrades", "allow_downgrades"),
        custom("sign_command", "sign_command", sign_command_value),
    }};

// files is a path_map, from destination path to source path, as are the files keys of deb, rpm and
// macos.
const Record app_image{"orrel::AppImageBundleSettings",
                       {},
                       {
                           flag("bundle_media_framework", "bundle_media_framework"),
                           of(Kind::path_map, "files", "files"),
                       }};

// Package relations are text lists, and the changelog, template and four scripts are paths.
const Record deb{"orrel::DebBundleSettings",
                 {},
                 {
                     texts("depends", "depends"),
                     texts("recommends", "recommends"),
                     texts("provides", "provides"),
                     texts("conflicts", "conflicts"),
                     texts("replaces", "replaces"),
                     of(Kind::path_map, "files", "files"),
                     text("section", "section"),
                     text("priority", "priority"),
                     path("changelog", "changelog"),
                     path("desktop_template", "desktop_template"),
                     path("pre_install_script", "pre_install_script"),
                     path("post_install_script", "post_install_script"),
                     path("pre_remove_script", "pre_remove_script"),
                     path("post_remove_script", "post_remove_script"),
                 }};

// Like macos_bundle and ios_bundle, it has a make expression: it starts from
// orrel::default_rpm_bundle_settings(), and the fields below are then set one by one. epoch is
// read as uint32.
const Record rpm{"orrel::RpmBundleSettings",
                 "orrel::default_rpm_bundle_settings()",
                 {
                     texts("depends", "depends"),
                     texts("recommends", "recommends"),
                     texts("provides", "provides"),
                     texts("conflicts", "conflicts"),
                     texts("obsoletes", "obsoletes"),
                     text("release", "release"),
                     of(Kind::uint32, "epoch", "epoch"),
                     of(Kind::path_map, "files", "files"),
                     path("desktop_template", "desktop_template"),
                     path("pre_install_script", "pre_install_script"),
                     path("post_install_script", "post_install_script"),
                     path("pre_remove_script", "pre_remove_script"),
                     path("post_remove_script", "post_remove_script"),
                 }};

// Each of the three Linux formats is nested through record, so none of these members is optional.
const Record linux_bundle{"orrel::LinuxBundleSettings",
                          {},
                          {
                              record("appimage", "appimage", app_image),
                              record("deb", "deb", deb),
                              record("rpm", "rpm", rpm),
                          }};

// Positions are signed int32 values, while the IntSize below holds unsigned uint32 values.
const Record int_position{
    "orrel::IntPosition", {}, {of(Kind::int32, "x", "x"), of(Kind::int32, "y", "y")}};
const Record int_size{"orrel::IntSize",
                      {},
                      {of(Kind::uint32, "width", "width"), of(Kind::uint32, "height", "height")}};

// Only window_position is optional; the window size and both other positions use record, so they
// are always members.
const Record disk_image{
    "orrel::DiskImageSettings",
    {},
    {
        path("background", "background"),
        optional_record("window_position", "window_position", int_position),
        record("window_size", "window_size", int_size),
        record("app_position", "app_position", int_position),
        record("applications_folder_position", "applications_folder_position", int_position),
    }};

// Starts from orrel::default_macos_bundle_settings(); dmg nests disk_image, whose positions use
// the int32 records above.
const Record macos_bundle{"orrel::MacosBundleSettings",
                          "orrel::default_macos_bundle_settings()",
                          {
                              texts("frameworks", "frameworks"),
                              of(Kind::path_map, "files", "files"),
                              text("bundle_version", "bundle_version"),
                              text("bundle_name", "bundle_name"),
                              text("minimum_system_version", "minimum_system_version"),
                              text("exception_domain", "exception_domain"),
                              text("signing_identity", "signing_identity"),
                              flag("hardened_runtime", "hardened_runtime"),
                              text("provider_short_name", "provider_short_name"),
                              text("entitlements", "entitlements"),
                              path("info_plist", "info_plist"),
                              record("dmg", "dmg", disk_image),
                          }};

// Starts from orrel::default_ios_bundle_settings(); the file's key template sets the member
// template_file.
const Record ios_bundle{"orrel::IosBundleSettings",
                        "orrel::default_ios_bundle_settings()",
                        {
                            path("template", "template_file"),
                            texts("frameworks", "frameworks"),
                            text("development_team", "development_team"),
                            text("bundle_version", "bundle_version"),
                            text("minimum_system_version", "minimum_system_version"),
                            path("info_plist", "info_plist"),
                        }};

// Both numbers are read as uint32.
const Record android_bundle{"orrel::AndroidBundleSettings",
                            {},
                            {
                                of(Kind::uint32, "min_sdk_version", "min_sdk_version"),
                                of(Kind::uint32, "version_code", "version_code"),
                                flag("auto_increment_version_code", "auto_increment_version_code"),
                            }};

// The platform keys windows, linux, macos, ios and android set the matching *_settings members.
// use_local_tools_folder sets use_local_tools_dir, and external_executables sets external_bin.
const Record bundle{"orrel::BundleSettings",
                    {},
                    {
                        flag("active", "active"),
                        custom("targets", "targets", bundle_targets_value),
                        custom("updater_artifacts", "updater_artifacts", updater_artifacts_value),
                        text("publisher", "publisher"),
                        text("homepage", "homepage"),
                        texts("icons", "icons"),
                        custom("resources", "resources", resources_value),
                        text("copyright", "copyright"),
                        text("license", "license"),
                        path("license_file", "license_file"),
                        text("category", "category"),
                        text("short_description", "short_description"),
                        text("long_description", "long_description"),
                        flag("use_local_tools_folder", "use_local_tools_dir"),
                        texts("external_executables", "external_bin"),
                        record("windows", "windows_settings", windows_bundle),
                        record("linux", "linux_settings", linux_bundle),
                        record("macos", "macos_settings", macos_bundle),
                        record("ios", "ios_settings", ios_bundle),
                        record("android", "android_settings", android_bundle),
                    }};

// The root record. product.name, product.version and product.identifier are required; with the
// tray icon's icon, these are every required field in the schema. app and build have the empty
// key, so their keys are read from this same top-level object. That is why app's keys sit at the
// top of the file and build's reach in through the "frontend." and "build." prefixes.
const Record app_config{"orrel::AppConfig",
                        {},
                        {
                            text("$schema", "schema"),
                            text("product.name", "product_name", true),
                            text("product.main_executable_name", "main_binary_name"),
                            text("product.version", "version", true),
                            text("product.identifier", "identifier", true),
                            record("", "app", app),
                            record("", "build", build),
                            record("bundle", "bundle", bundle),
                        }};

}  // namespace

// Returns the namespace-scope root by reference. It lives for the program, so callers may keep the
// reference and follow its record pointers down.
const Record& app_config_record() {
  return app_config;
}

}  // namespace orrel::codegen
