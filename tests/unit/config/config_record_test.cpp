/*
 * Checks the AppConfig record from build_app_context field by field. One build is made lazily and
 * shared by the tests. A second build checks that two builds compare equal while their hashed maps
 * get distinct seeds. The window checks walk a table of 57 predicates giving each setting's built
 * value and, for three of them, a default-constructed WindowSpec's value, then confirm with
 * whole-record equality. The rest cover page URLs against the development server and each bundle
 * section, pinning both library defaults and the few values that are set.
 */
#include <gtest/gtest.h>

#include <array>
#include <lumra/app_context.hpp>
#include <orrel/shell.hpp>

namespace {

using orrel::AppConfig;
using orrel::WindowSpec;

// The function-local static is built on first use and then shared by every test in the run, so the
// returned reference stays valid.
const AppConfig& config() {
  static const orrel::AppContext built = build_app_context();
  return built.config;
}

// Seeds of the five hashed maps in the record: appimage, deb, rpm and macOS files, then plugins;
// the test below relies on there being five, not on their order.
std::array<orrel::HashSeed, 5> seeds_of(const AppConfig& c) {
  return {c.bundle.linux_settings.appimage.files.hash_function().seed(),
          c.bundle.linux_settings.deb.files.hash_function().seed(),
          c.bundle.linux_settings.rpm.files.hash_function().seed(),
          c.bundle.macos_settings.files.hash_function().seed(), c.plugins.hash_function().seed()};
}

TEST(ConfigRecord, TwoBuildsAreEqualApartFromTheHashSeeds) {
  const orrel::AppContext again = build_app_context();
  // The maps' equality looks at their entries only, never at their hashers.
  EXPECT_TRUE(again.config == config());

  // first comes from the shared build and second from the one made above, so the checks below span
  // two separate builds.
  const auto first = seeds_of(config());
  const auto second = seeds_of(again.config);
  // The double loop makes 25 cross-build comparisons, plus 20 ordered pairs with i != j inside the
  // first build, which checks each unordered pair twice; seeds within the second build are not
  // compared with each other.
  for (std::size_t i = 0; i < first.size(); ++i) {
    for (std::size_t j = 0; j < first.size(); ++j) {
      EXPECT_NE(first[i], second[j]) << i << " " << j;
      if (i != j) {
        EXPECT_NE(first[i], first[j]) << i << " " << j;
      }
    }
  }
}

TEST(ConfigRecord, IdentityAndApplicationSettings) {
  const AppConfig& c = config();
  EXPECT_EQ(c.schema, std::nullopt);
  EXPECT_EQ(c.product_name, "Lumra");
  EXPECT_EQ(c.main_binary_name, std::nullopt);
  EXPECT_EQ(c.version, "2.4.7");
  EXPECT_EQ(c.identifier, "com.tolvanic.lumra");
  EXPECT_EQ(c.identifier.size(), 18u);

  EXPECT_EQ(c.app.tray_icon, std::nullopt);
  EXPECT_FALSE(c.app.macos_private_api);
  EXPECT_TRUE(c.app.with_global_script);
  EXPECT_FALSE(c.app.gtk_app_id);

  const orrel::SecuritySettings& security = c.app.security;
  EXPECT_EQ(security.csp, std::nullopt);
  EXPECT_EQ(security.dev_csp, std::nullopt);
  EXPECT_FALSE(security.freeze_prototype);
  // AssetCspUnchanged wraps a bool; false is expected here.
  EXPECT_EQ(security.asset_csp_unchanged, orrel::AssetCspUnchanged(false));
  EXPECT_EQ(security.asset_protocol.scope, orrel::AssetScope(std::vector<std::filesystem::path>{}));
  EXPECT_FALSE(security.asset_protocol.enabled);
  // pattern is a variant; the brownfield alternative is expected, not an isolation one.
  EXPECT_TRUE(std::holds_alternative<orrel::BrownfieldPattern>(security.pattern));
  EXPECT_TRUE(security.capabilities.empty());
  EXPECT_EQ(security.headers, std::nullopt);

  EXPECT_TRUE(c.plugins.empty());
}

TEST(ConfigRecord, BuildSettings) {
  const orrel::BuildSettings& build = config().build;
  EXPECT_EQ(build.runner, std::nullopt);
  ASSERT_TRUE(build.dev_url.has_value());
  // Both the string form and the parsed port are checked, so the address must have been parsed,
  // not just stored.
  EXPECT_EQ(build.dev_url->as_string(), "http://localhost:8080/");
  EXPECT_EQ(build.dev_url->port(), 8080);
  // Kept as written: never resolved against anything.
  EXPECT_EQ(build.frontend_dist, orrel::FrontendSource(std::filesystem::path("../www")));
  // The native form must be exactly "../www", so any normalizing of the path would fail here.
  EXPECT_EQ(std::get<std::filesystem::path>(*build.frontend_dist).native(), "../www");
  EXPECT_EQ(build.before_dev_command, std::nullopt);
  EXPECT_EQ(build.before_build_command, std::nullopt);
  EXPECT_EQ(build.before_bundle_command, std::nullopt);
  EXPECT_EQ(build.features, std::nullopt);
  EXPECT_FALSE(build.prune_unallowed_commands);
  EXPECT_TRUE(build.additional_watch_folders.empty());
}

// The window's 57 settings in declared order: its value here and, where the
// shell's default differs, that default.
struct Setting {
  const char* name;
  // Returns true when the built window holds the expected value for this setting.
  bool (*as_built)(const WindowSpec&);
  bool (*shell_default)(const WindowSpec&) = nullptr;  // null: the same as built
};

// Optional settings are checked for absence with !, flags for their expected value. Only width,
// height and title have a second predicate, because only there does the built window differ from a
// default one; for example, width is 1200 as built and 800 by default.
const Setting kWindowSettings[] = {
    {"label", [](const WindowSpec& w) { return w.label == "main"; }},
    {"create", [](const WindowSpec& w) { return w.create; }},
    {"page",
     [](const WindowSpec& w) { return w.page == orrel::WindowPage(orrel::AppPage{"index.html"}); }},
    {"user_agent", [](const WindowSpec& w) { return !w.user_agent; }},
    {"drag_drop_enabled", [](const WindowSpec& w) { return w.drag_drop_enabled; }},
    {"center", [](const WindowSpec& w) { return !w.center; }},
    {"x", [](const WindowSpec& w) { return !w.x; }},
    {"y", [](const WindowSpec& w) { return !w.y; }},
    {"width", [](const WindowSpec& w) { return w.width == 1200.0; },
     [](const WindowSpec& w) { return w.width == 800.0; }},
    {"height", [](const WindowSpec& w) { return w.height == 800.0; },
     [](const WindowSpec& w) { return w.height == 600.0; }},
    {"min_width", [](const WindowSpec& w) { return !w.min_width; }},
    {"min_height", [](const WindowSpec& w) { return !w.min_height; }},
    {"max_width", [](const WindowSpec& w) { return !w.max_width; }},
    {"max_height", [](const WindowSpec& w) { return !w.max_height; }},
    {"prevent_overflow", [](const WindowSpec& w) { return !w.prevent_overflow; }},
    {"resizable", [](const WindowSpec& w) { return w.resizable; }},
    {"maximizable", [](const WindowSpec& w) { return w.maximizable; }},
    {"minimizable", [](const WindowSpec& w) { return w.minimizable; }},
    {"closable", [](const WindowSpec& w) { return w.closable; }},
    {"title", [](const WindowSpec& w) { return w.title == "Lumra"; },
     [](const WindowSpec& w) { return w.title == "Orrel App"; }},
    {"fullscreen", [](const WindowSpec& w) { return !w.fullscreen; }},
    {"focus", [](const WindowSpec& w) { return w.focus; }},
    {"focusable", [](const WindowSpec& w) { return w.focusable; }},
    {"transparent", [](const WindowSpec& w) { return !w.transparent; }},
    {"maximized", [](const WindowSpec& w) { return !w.maximized; }},
    {"visible", [](const WindowSpec& w) { return w.visible; }},
    {"decorations", [](const WindowSpec& w) { return w.decorations; }},
    {"always_on_bottom", [](const WindowSpec& w) { return !w.always_on_bottom; }},
    {"always_on_top", [](const WindowSpec& w) { return !w.always_on_top; }},
    {"visible_on_all_workspaces", [](const WindowSpec& w) { return !w.visible_on_all_workspaces; }},
    {"content_protected", [](const WindowSpec& w) { return !w.content_protected; }},
    {"skip_taskbar", [](const WindowSpec& w) { return !w.skip_taskbar; }},
    {"window_class", [](const WindowSpec& w) { return !w.window_class; }},
    {"theme", [](const WindowSpec& w) { return !w.theme; }},
    {"title_bar_style",
     [](const WindowSpec& w) { return w.title_bar_style == orrel::TitleBarStyle::visible; }},
    {"traffic_light_position", [](const WindowSpec& w) { return !w.traffic_light_position; }},
    {"hidden_title", [](const WindowSpec& w) { return !w.hidden_title; }},
    {"accept_first_mouse", [](const WindowSpec& w) { return !w.accept_first_mouse; }},
    {"tabbing_identifier", [](const WindowSpec& w) { return !w.tabbing_identifier; }},
    {"browser_args", [](const WindowSpec& w) { return !w.browser_args; }},
    {"shadow", [](const WindowSpec& w) { return w.shadow; }},
    {"window_effects", [](const WindowSpec& w) { return !w.window_effects; }},
    {"incognito", [](const WindowSpec& w) { return !w.incognito; }},
    {"parent", [](const WindowSpec& w) { return !w.parent; }},
    {"proxy_url", [](const WindowSpec& w) { return !w.proxy_url; }},
    {"zoom_hotkeys_enabled", [](const WindowSpec& w) { return !w.zoom_hotkeys_enabled; }},
    {"browser_extensions_enabled",
     [](const WindowSpec& w) { return !w.browser_extensions_enabled; }},
    {"use_https_scheme", [](const WindowSpec& w) { return !w.use_https_scheme; }},
    {"devtools", [](const WindowSpec& w) { return !w.devtools; }},
    {"background_color", [](const WindowSpec& w) { return !w.background_color; }},
    {"background_throttling", [](const WindowSpec& w) { return !w.background_throttling; }},
    {"javascript_disabled", [](const WindowSpec& w) { return !w.javascript_disabled; }},
    {"allow_link_preview", [](const WindowSpec& w) { return w.allow_link_preview; }},
    {"disable_input_accessory_view",
     [](const WindowSpec& w) { return !w.disable_input_accessory_view; }},
    {"data_directory", [](const WindowSpec& w) { return !w.data_directory; }},
    {"data_store_identifier", [](const WindowSpec& w) { return !w.data_store_identifier; }},
    {"scroll_bar_style",
     [](const WindowSpec& w) { return w.scroll_bar_style == orrel::ScrollBarStyle::standard; }},
};

TEST(ConfigRecord, OneWindowMainWithTheShellDefaultsButThree) {
  ASSERT_EQ(config().app.windows.size(), 1u);
  const WindowSpec& window = config().app.windows.front();
  // A default-constructed WindowSpec stands for the shell's defaults.
  const WindowSpec shell_default;

  // Adding or dropping a table entry without updating this count fails here.
  ASSERT_EQ(std::size(kWindowSettings), 57u);
  int differing = 0;
  for (const Setting& setting : kWindowSettings) {
    SCOPED_TRACE(setting.name);
    EXPECT_TRUE(setting.as_built(window));
    // With no separate default predicate, the built-value predicate is run on the default spec
    // too, which asserts that the two agree on that setting.
    EXPECT_TRUE((setting.shell_default ? setting.shell_default : setting.as_built)(shell_default));
    if (setting.shell_default) ++differing;
  }
  // Exactly three settings differ, matching the entries that have a second predicate.
  EXPECT_EQ(differing, 3);

  // Nothing else differs from the shell's defaults.
  WindowSpec expected;
  // Whole-record equality also covers any field missing from the table, so a setting added to
  // WindowSpec but not listed above is still compared.
  expected.title = "Lumra";
  expected.width = 1200.0;
  expected.height = 800.0;
  EXPECT_TRUE(window == expected);
}

TEST(ConfigRecord, ThePageIsTheDevelopmentServerItself) {
  const AppConfig& c = config();
  // The copy lets each case change the page without touching the shared config.
  WindowSpec window = c.app.windows.front();
  const std::pair<const char*, const char*> pages[] = {
      {"index.html", "http://localhost:8080/"},
      {"./index.html", "http://localhost:8080/index.html"},
      {"about.html", "http://localhost:8080/about.html"},
  };
  // The plain name maps to the server root itself, while "./index.html" keeps the file name. None
  // of the expected addresses uses the third argument's base; all resolve against the development
  // server.
  for (const auto& [page, address] : pages) {
    SCOPED_TRACE(page);
    window.page = orrel::AppPage{page};
    const auto url = orrel::page_url(c, window, "orrel://localhost/");
    // page_url returns an expected-style result; on failure its error text is printed before the
    // test stops.
    ASSERT_TRUE(url.has_value()) << url.error().text;
    EXPECT_EQ(*url, address);
  }
}

TEST(ConfigRecord, BundleSettings) {
  const orrel::BundleSettings& bundle = config().bundle;
  EXPECT_TRUE(bundle.active);
  EXPECT_TRUE(std::holds_alternative<orrel::AllBundleKinds>(bundle.targets));
  EXPECT_EQ(bundle.updater_artifacts, orrel::UpdaterArtifacts(false));
  EXPECT_EQ(bundle.icons,
            (std::vector<std::string>{"../../icons/icon-32.png", "../../icons/icon-128.png",
                                      "../../icons/icon-256.png", "../../icons/icon-512.png",
                                      "../../icons/Lumra.icns", "../../icons/Lumra.ico"}));
  // A braced list of pointers needs all seven fields to share one type; each must be an empty
  // optional.
  for (const auto* text : {&bundle.publisher, &bundle.homepage, &bundle.copyright, &bundle.license,
                           &bundle.category, &bundle.short_description, &bundle.long_description}) {
    EXPECT_EQ(*text, std::nullopt);
  }
  EXPECT_EQ(bundle.resources, std::nullopt);
  EXPECT_EQ(bundle.license_file, std::nullopt);
  EXPECT_EQ(bundle.file_associations, std::nullopt);
  EXPECT_FALSE(bundle.use_local_tools_dir);
  EXPECT_EQ(bundle.external_bin, std::nullopt);
}

TEST(ConfigRecord, WindowsBundleSettings) {
  const orrel::WindowsBundleSettings& windows = config().bundle.windows_settings;
  EXPECT_EQ(windows.digest_algorithm, std::nullopt);
  EXPECT_EQ(windows.certificate_thumbprint, std::nullopt);
  EXPECT_EQ(windows.timestamp_url, std::nullopt);
  EXPECT_FALSE(windows.tsp);
  // The webview install mode is a variant; the download-bootstrapper alternative must carry silent
  // = true.
  EXPECT_EQ(windows.webview_install_mode,
            orrel::WebviewInstallMode(orrel::WebviewDownloadBootstrapper{.silent = true}));
  EXPECT_TRUE(windows.allow_downgrades);
  EXPECT_EQ(windows.wix, std::nullopt);
  EXPECT_EQ(windows.nsis, std::nullopt);
  EXPECT_EQ(windows.sign_command, std::nullopt);
}

TEST(ConfigRecord, LinuxBundleSettings) {
  const orrel::LinuxBundleSettings& linux_settings = config().bundle.linux_settings;
  EXPECT_FALSE(linux_settings.appimage.bundle_media_framework);
  EXPECT_TRUE(linux_settings.appimage.files.empty());
  // The Debian section equals a default-constructed DebBundleSettings; the next test spells out
  // its fields.
  EXPECT_TRUE(linux_settings.deb == orrel::DebBundleSettings{});

  const orrel::RpmBundleSettings& rpm = linux_settings.rpm;
  // The record equals default_rpm_bundle_settings(), and the checks below pin what that default
  // holds, such as release "1" and epoch 0, so a change to the function shows up here.
  EXPECT_TRUE(rpm == orrel::default_rpm_bundle_settings());
  for (const auto* list :
       {&rpm.depends, &rpm.recommends, &rpm.provides, &rpm.conflicts, &rpm.obsoletes}) {
    EXPECT_EQ(*list, std::nullopt);
  }
  EXPECT_EQ(rpm.release, "1");
  EXPECT_EQ(rpm.epoch, 0u);
  EXPECT_TRUE(rpm.files.empty());
  for (const auto* path : {&rpm.desktop_template, &rpm.pre_install_script, &rpm.post_install_script,
                           &rpm.pre_remove_script, &rpm.post_remove_script}) {
    EXPECT_EQ(*path, std::nullopt);
  }
  EXPECT_EQ(rpm.compression, std::nullopt);
}

TEST(ConfigRecord, DebianSettingsAreAllAbsent) {
  const orrel::DebBundleSettings& deb = config().bundle.linux_settings.deb;
  for (const auto* list :
       {&deb.depends, &deb.recommends, &deb.provides, &deb.conflicts, &deb.replaces}) {
    EXPECT_EQ(*list, std::nullopt);
  }
  EXPECT_TRUE(deb.files.empty());
  EXPECT_EQ(deb.section, std::nullopt);
  EXPECT_EQ(deb.priority, std::nullopt);
  for (const auto* path :
       {&deb.changelog, &deb.desktop_template, &deb.pre_install_script, &deb.post_install_script,
        &deb.pre_remove_script, &deb.post_remove_script}) {
    EXPECT_EQ(*path, std::nullopt);
  }
}

TEST(ConfigRecord, MacosAndDiskImageSettings) {
  const orrel::MacosBundleSettings& macos = config().bundle.macos_settings;
  // Same pattern as RPM: equality with the library default, then that default's values pinned,
  // including minimum system version "10.13" and hardened runtime on.
  EXPECT_TRUE(macos == orrel::default_macos_bundle_settings());
  EXPECT_EQ(macos.frameworks, std::nullopt);
  EXPECT_TRUE(macos.files.empty());
  for (const auto* text :
       {&macos.bundle_version, &macos.bundle_name, &macos.exception_domain, &macos.signing_identity,
        &macos.provider_short_name, &macos.entitlements}) {
    EXPECT_EQ(*text, std::nullopt);
  }
  EXPECT_EQ(macos.minimum_system_version, "10.13");
  EXPECT_TRUE(macos.hardened_runtime);
  EXPECT_EQ(macos.info_plist, std::nullopt);

  const orrel::DiskImageSettings& dmg = macos.dmg;
  EXPECT_EQ(dmg.background, std::nullopt);
  EXPECT_EQ(dmg.window_position, std::nullopt);
  // A 660 by 400 window with the app at 180,170 and the applications folder at 480,170: same row,
  // 300 apart.
  EXPECT_EQ(dmg.window_size, (orrel::IntSize{660, 400}));
  EXPECT_EQ(dmg.app_position, (orrel::IntPosition{180, 170}));
  EXPECT_EQ(dmg.applications_folder_position, (orrel::IntPosition{480, 170}));
}

TEST(ConfigRecord, IosAndAndroidSettings) {
  const orrel::IosBundleSettings& ios = config().bundle.ios_settings;
  // iOS defaults are pinned the same way, with minimum system version "14.0".
  EXPECT_TRUE(ios == orrel::default_ios_bundle_settings());
  EXPECT_EQ(ios.template_file, std::nullopt);
  EXPECT_EQ(ios.frameworks, std::nullopt);
  EXPECT_EQ(ios.development_team, std::nullopt);
  EXPECT_EQ(ios.bundle_version, std::nullopt);
  EXPECT_EQ(ios.minimum_system_version, "14.0");
  EXPECT_EQ(ios.info_plist, std::nullopt);

  const orrel::AndroidBundleSettings& android = config().bundle.android_settings;
  // Android minimum SDK 24, with no version code and no automatic increment.
  EXPECT_EQ(android.min_sdk_version, 24u);
  EXPECT_EQ(android.version_code, std::nullopt);
  EXPECT_FALSE(android.auto_increment_version_code);
}

}  // namespace
