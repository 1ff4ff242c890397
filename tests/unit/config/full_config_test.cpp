// A configuration that sets every key the file can hold to a value other
// than its default, generated and compiled like the program's own: each value
// must arrive in its member.
#include <gtest/gtest.h>

#include <full_config/app_context.hpp>

namespace {

using namespace orrel;
using Paths = std::vector<std::filesystem::path>;
using Texts = std::vector<std::string>;

// Builds the context on the first call only, through a function-local static, so every test here
// reads the same AppConfig; the returned reference stays valid until the program exits.
const AppConfig& config() {
  static const AppContext built = build_app_context();
  return built.config;
}

// Precondition: text must be an address parse_url accepts, because its result is dereferenced
// without a check.
Url url(const char* text) {
  return *parse_url(text);
}

// The main window as the full configuration should produce it. Designated initializers must follow
// WindowSpec's member order, so this list also mirrors that order. Its parent "owner" names the
// second window in the file, and the page and proxy take addresses through url().
WindowSpec expected_main_window() {
  return WindowSpec{
      .label = "main",
      .create = false,
      .page = ExternalPage{url("https://example.com/start")},
      .user_agent = "Full/1.0",
      .drag_drop_enabled = false,
      .center = true,
      .x = 10.5,
      .y = -20.0,
      .width = 1024.0,
      .height = 768.0,
      .min_width = 320.0,
      .min_height = 240.0,
      .max_width = 3000.0,
      .max_height = 2000.0,
      .prevent_overflow = PreventOverflow(OverflowMargin{16, 8}),
      .resizable = false,
      .maximizable = false,
      .minimizable = false,
      .closable = false,
      .title = "Full \"quoted\" \xc3\xa9",
      .fullscreen = true,
      .focus = false,
      .focusable = false,
      .transparent = true,
      .maximized = true,
      .visible = false,
      .decorations = false,
      .always_on_bottom = true,
      .always_on_top = true,
      .visible_on_all_workspaces = true,
      .content_protected = true,
      .skip_taskbar = true,
      .window_class = "full-class",
      .theme = Theme::dark,
      .title_bar_style = TitleBarStyle::overlay,
      .traffic_light_position = LogicalPosition{12.0, 14.5},
      .hidden_title = true,
      .accept_first_mouse = true,
      .tabbing_identifier = "full-tabs",
      .browser_args = "--disable-gpu",
      .shadow = false,
      .window_effects = WindowEffects{.effects = {WindowEffect::mica, WindowEffect::blur},
                                      .state = WindowEffectState::active,
                                      .radius = 6.0,
                                      .color = Color{0x10, 0x20, 0x30, 0x40}},
      .incognito = true,
      .parent = "owner",
      .proxy_url = url("socks5://127.0.0.1:1080"),
      .zoom_hotkeys_enabled = true,
      .browser_extensions_enabled = true,
      .use_https_scheme = true,
      .devtools = false,
      .background_color = Color{0xab, 0xcd, 0xef, 0xff},
      .background_throttling = BackgroundThrottling::suspend,
      .javascript_disabled = true,
      .allow_link_preview = false,
      .disable_input_accessory_view = true,
      .data_directory = "/var/tmp/full",
      .data_store_identifier =
          std::array<std::uint8_t, 16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xff},
      .scroll_bar_style = ScrollBarStyle::fluent_overlay,
  };
}

// The identity fields are compared as plain text, so the version keeps its pre-release and build
// parts exactly as written.
TEST(FullConfig, Identity) {
  EXPECT_EQ(config().schema, "https://example.com/app.schema.json");
  EXPECT_EQ(config().product_name, "Full");
  EXPECT_EQ(config().main_binary_name, "full-app");
  EXPECT_EQ(config().version, "1.2.3-beta.1+build.5");
  EXPECT_EQ(config().identifier, "org.example.full");
}

// Windows must come out in file order. Index 0 sets every field. Index 1 sets only label, page and
// prevent_overflow, and index 2 sets only label and page, so every other member of those two must
// equal a default-constructed WindowSpec.
TEST(FullConfig, EveryWindowSetting) {
  const auto& windows = config().app.windows;
  // ASSERT ends the test here if the count is wrong, so windows[1] and windows[2] below are never
  // read out of range.
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_TRUE(windows[0] == expected_main_window());

  WindowSpec owner;
  owner.label = "owner";
  owner.page = AppPage{"./owner.html"};
  // The owner uses the plain flag form of PreventOverflow, while the main window uses the
  // OverflowMargin form, so both alternatives are checked.
  owner.prevent_overflow = PreventOverflow(true);
  EXPECT_TRUE(windows[1] == owner);

  WindowSpec custom;
  custom.label = "custom";
  // An address with a scheme of its own becomes a CustomProtocolPage, the third page alternative.
  custom.page = CustomProtocolPage{url("full://localhost/x")};
  EXPECT_TRUE(windows[2] == custom);
}

// Each alternative-typed security field is given one particular form. csp is a single policy
// string, while dev_csp is a map from directive to source list. asset_csp_unchanged is a list of
// directive names, and pattern is an isolation directory.
TEST(FullConfig, ApplicationSettings) {
  const AppSettings& app = config().app;
  const SecuritySettings expected_security{
      .csp = ContentSecurityPolicy(std::string("default-src 'self'")),
      .dev_csp = ContentSecurityPolicy(std::map<std::string, std::vector<std::string>>{
          {"default-src", {"'self'", "http://localhost:8080"}}, {"img-src", {"data:"}}}),
      .freeze_prototype = true,
      .asset_csp_unchanged = AssetCspUnchanged(Texts{"script-src"}),
      .asset_protocol = AssetProtocolSettings{.scope = AssetScopeLists{.allow = {"/srv/a"},
                                                                       .deny = {"/srv/a/secret"}},
                                              .enabled = true},
      .pattern = IsolationPattern{"../isolation"},
      .headers = std::map<std::string, std::string>{{"X-Frame-Options", "DENY"}},
  };
  // The whole SecuritySettings struct is compared at once, so a single wrong or missing member
  // fails this line without saying which one.
  EXPECT_TRUE(app.security == expected_security);
  // The extra parentheses keep the commas inside the braced initializer from splitting the macro's
  // arguments.
  EXPECT_EQ(app.tray_icon, (TrayIconSettings{.id = "full-tray",
                                             .icon_path = "icons/tray.png",
                                             .title = "Full",
                                             .tooltip = "Full tray",
                                             .menu_on_left_click = false}));
  EXPECT_TRUE(app.macos_private_api);
  EXPECT_FALSE(app.with_global_script);
  // gtk_app_id is a flag in this struct, and the full configuration sets it to true.
  EXPECT_TRUE(app.gtk_app_id);
}

// Each hook and source field is set to a different form. runner is a command with cwd and args,
// and frontend_dist is a list of paths. before_dev_command is a script object with wait,
// before_build_command a bare string and before_bundle_command a script object with only its
// script, so each conversion path is exercised.
TEST(FullConfig, BuildSettings) {
  const BuildSettings expected{
      .runner =
          Runner(RunnerCommand{.command = "cargo", .cwd = "tools", .args = Texts{"run", "--"}}),
      .dev_url = url("http://127.0.0.1:5173/app/"),
      .frontend_dist = FrontendSource(Paths{"dist/index.html", "dist/app.js"}),
      .before_dev_command =
          DevHook(DevHookScript{.script = "npm run dev", .cwd = "web", .wait = true}),
      .before_build_command = Hook(std::string("npm run build")),
      .before_bundle_command = Hook(HookScript{.script = "npm run pack"}),
      .features = Texts{"extra"},
      .prune_unallowed_commands = true,
      .additional_watch_folders = {"web/src", "assets"},
  };
  EXPECT_TRUE(config().build == expected);
}

// Builds a PathMap from destination/source literal pairs. emplace keeps the first entry when two
// destinations compare equal as paths, so a repeated destination in the list is dropped without
// notice.
PathMap files(std::initializer_list<std::pair<const char*, const char*>> entries) {
  PathMap map;
  for (const auto& [destination, source] : entries) map.emplace(destination, source);
  return map;
}

// Bundle fields that hold alternatives are compared with values built in one specific form:
// targets as a list of two kinds, updater_artifacts as an empty CompatibleUpdaterArtifacts, and
// resources as a map from source to destination.
TEST(FullConfig, BundleSettings) {
  const BundleSettings& bundle = config().bundle;
  EXPECT_TRUE(bundle.active);
  EXPECT_EQ(bundle.targets,
            BundleTargets(std::vector<BundleKind>{BundleKind::deb, BundleKind::appimage}));
  EXPECT_EQ(bundle.updater_artifacts, UpdaterArtifacts(CompatibleUpdaterArtifacts{}));
  EXPECT_EQ(bundle.publisher, "Example");
  EXPECT_EQ(bundle.homepage, "https://example.com/");
  EXPECT_EQ(bundle.icons, Texts{"icons/a.png"});
  EXPECT_EQ(bundle.resources,
            BundleResources(std::map<std::string, std::string>{{"data/a.txt", "a.txt"}}));
  EXPECT_EQ(bundle.copyright, "(c) Example");
  EXPECT_EQ(bundle.license, "MIT");
  // license_file is compared as a std::filesystem::path, so path equality decides rather than raw
  // text.
  EXPECT_TRUE(bundle.license_file == std::filesystem::path("LICENSE"));
  EXPECT_EQ(bundle.category, "Utility");
  EXPECT_EQ(bundle.short_description, "short");
  EXPECT_EQ(bundle.long_description, "long");
  EXPECT_TRUE(bundle.use_local_tools_dir);
  EXPECT_EQ(bundle.external_bin, Texts{"bin/helper"});

  // sign_command uses the form with a program plus an argument list, and "%1" is expected to
  // arrive untouched as a literal argument.
  const WindowsBundleSettings windows{
      .digest_algorithm = "sha256",
      .certificate_thumbprint = "ABCDEF",
      .timestamp_url = "http://timestamp.example.com",
      .tsp = true,
      .webview_install_mode = WebviewFixedRuntime{"runtime/webview"},
      .allow_downgrades = true,
      .sign_command = SignCommand(SignCommandWithArgs{"signtool", {"sign", "%1"}}),
  };
  EXPECT_TRUE(bundle.windows_settings == windows);
}

// The AppImage settings are built positionally, so their two values follow that struct's member
// order. The deb and rpm structs share the dependency-list names, but rpm has obsoletes, release
// and a numeric epoch where deb has replaces, section, priority and changelog.
TEST(FullConfig, LinuxBundleSettings) {
  const LinuxBundleSettings& linux_settings = config().bundle.linux_settings;
  EXPECT_TRUE(linux_settings.appimage ==
              (AppImageBundleSettings{true, files({{"usr/share/a", "a"}})}));
  const DebBundleSettings deb{
      .depends = Texts{"libc6"},
      .recommends = Texts{"curl"},
      .provides = Texts{"full"},
      .conflicts = Texts{"old-full"},
      .replaces = Texts{"older-full"},
      .files = files({{"usr/share/doc/full/README", "README.md"}}),
      .section = "utils",
      .priority = "optional",
      .changelog = "debian/changelog",
      .desktop_template = "deb.desktop",
      .pre_install_script = "deb/preinst",
      .post_install_script = "deb/postinst",
      .pre_remove_script = "deb/prerm",
      .post_remove_script = "deb/postrm",
  };
  EXPECT_TRUE(linux_settings.deb == deb);
  const RpmBundleSettings rpm{
      .depends = Texts{"glibc"},
      .recommends = Texts{"curl"},
      .provides = Texts{"full"},
      .conflicts = Texts{"old-full"},
      .obsoletes = Texts{"older-full"},
      .release = "3",
      .epoch = 2,
      .files = files({{"usr/share/b", "b"}}),
      .desktop_template = "rpm.desktop",
      .pre_install_script = "rpm/pre",
      .post_install_script = "rpm/post",
      .pre_remove_script = "rpm/preun",
      .post_remove_script = "rpm/postun",
  };
  EXPECT_TRUE(linux_settings.rpm == rpm);
}

// The DMG window position uses IntPosition with a negative x, so a sign lost during generation
// would show.
TEST(FullConfig, AppleAndAndroidBundleSettings) {
  const MacosBundleSettings macos{
      .frameworks = Texts{"Foo.framework"},
      .files = files({{"Resources/c", "c"}}),
      .bundle_version = "7",
      .bundle_name = "Full",
      .minimum_system_version = "12.0",
      .exception_domain = "localhost",
      .signing_identity = "Developer ID",
      .hardened_runtime = false,
      .provider_short_name = "EXMPL",
      .entitlements = "full.entitlements",
      .info_plist = "Info.plist",
      .dmg = DiskImageSettings{.background = "dmg/bg.png",
                               .window_position = IntPosition{-5, 7},
                               .window_size = {800, 500},
                               .app_position = {100, 120},
                               .applications_folder_position = {600, 120}},
  };
  EXPECT_TRUE(config().bundle.macos_settings == macos);
  const IosBundleSettings ios{
      .template_file = "ios/project.yml",
      .frameworks = Texts{"Bar.framework"},
      .development_team = "TEAM1",
      .bundle_version = "9",
      .minimum_system_version = "16.0",
      .info_plist = "ios/Info.plist",
  };
  EXPECT_TRUE(config().bundle.ios_settings == ios);
  // AndroidBundleSettings is built positionally, so its three values follow the struct's member
  // order.
  EXPECT_EQ(config().bundle.android_settings, (AndroidBundleSettings{26, 42, true}));
}

// Builds a second context of its own. This configuration sets with_global_script to false, and the
// context must then hold no global_scripts bundle at all, not an empty one.
TEST(FullConfig, TheSwitchOffLeavesThePageScriptBundleOut) {
  static const AppContext built = build_app_context();
  EXPECT_FALSE(built.global_scripts.has_value());
}

}  // namespace
