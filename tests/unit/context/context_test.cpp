/*
 * Checks the context generated for the Lumra app. It expects an empty asset store, a window icon
 * matching the decoded icon file, the package data, a script bundle equal to the shell script
 * file, folder and permission data, and the parsed configuration. context() builds once and caches
 * the result in a function-local static. The last test builds again and expects equal data and
 * even the same pointers for the icon pixels and scripts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <lumra/app_context.hpp>

#include "ico_image.hpp"

namespace {

const orrel::AppContext& context() {
  static const orrel::AppContext built = build_app_context();
  return built;
}

TEST(Context, AssetStoreIsEmpty) {
  const auto& assets = *context().assets;
  // The keys include an empty key and a leading-slash form, so no lookup shape finds an asset.
  for (const char* key : {"index.html", "", "app/main.js", "/index.html"}) {
    EXPECT_FALSE(assets.find_asset(key).has_value()) << key;
    EXPECT_TRUE(assets.csp_hashes(key).empty()) << key;
  }
  EXPECT_TRUE(assets.list_assets().empty());
}

TEST(Context, WindowIconIsTheLargestImageOfTheIconFileDecoded) {
  const auto& icon = context().default_window_icon;
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 256u);
  EXPECT_EQ(icon->height, 256u);
  // 256 × 256 pixels × 4 RGBA bytes gives 262144.
  ASSERT_EQ(icon->rgba().size(), 262144u);
  // A view of constant data, not a copy.
  EXPECT_TRUE(std::holds_alternative<std::span<const std::uint8_t>>(icon->pixels));

  auto ico = orrel::codegen::IcoFile::load(LUMRA_ICON_FILE);
  ASSERT_TRUE(ico.has_value());
  // The icon file is decoded at test time with IcoFile, and its first entry must match the
  // embedded pixels byte for byte.
  auto decoded = ico->decode(ico->entries().front());
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->width, 256u);
  EXPECT_TRUE(std::ranges::equal(icon->rgba(), decoded->pixels));
}

TEST(Context, PackageDescription) {
  const auto& package = context().package_info;
  EXPECT_EQ(package.name, "Lumra");
  EXPECT_EQ(package.version, (orrel::Version{2, 4, 7, {}, {}}));
  EXPECT_EQ(package.authors, "");
  EXPECT_EQ(package.description, "");
  EXPECT_EQ(package.build_package_name, "lumra-app");
}

TEST(Context, PageScriptBundleIsTheShellScript) {
  const auto& bundle = context().global_scripts;
  ASSERT_TRUE(bundle.has_value());
  ASSERT_EQ(bundle->scripts.size(), 1u);
  std::string_view script = bundle->scripts.front();
  ASSERT_FALSE(script.empty());
  EXPECT_EQ(script.back(), '\n');
  std::ifstream file(LUMRA_PAGE_SCRIPT, std::ios::binary);
  // The file is read whole in binary mode so line endings are not translated. The bundled script
  // must match it byte for byte, including the final newline.
  std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(script, expected);
}

TEST(Context, FoldersIconsAndPattern) {
  EXPECT_EQ(context().config_folder, std::filesystem::path(LUMRA_CONFIG_FOLDER));
  EXPECT_FALSE(context().app_icon.has_value());
  EXPECT_EQ(context().pattern, orrel::Pattern::brownfield);
  EXPECT_EQ(context().permissions.manifests.size(), 10u);
  EXPECT_FALSE(context().permissions.has_app_manifest);
}

TEST(Context, Configuration) {
  const auto& config = context().config;
  EXPECT_EQ(config.product_name, "Lumra");
  EXPECT_EQ(config.version, "2.4.7");
  EXPECT_EQ(config.identifier, "com.tolvanic.lumra");
  EXPECT_TRUE(config.app.with_global_script);
  ASSERT_TRUE(config.build.dev_url.has_value());
  EXPECT_EQ(config.build.dev_url->as_string(), "http://localhost:8080/");
  ASSERT_EQ(config.app.windows.size(), 1u);
  const auto& window = config.app.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Lumra");
  EXPECT_EQ(window.width, 1200.0);
  EXPECT_EQ(window.height, 800.0);
  ASSERT_TRUE(std::holds_alternative<orrel::AppPage>(window.page));
  EXPECT_EQ(std::get<orrel::AppPage>(window.page).path, "index.html");
}

TEST(Context, EveryBuildMakesTheSameRecord) {
  orrel::AppContext again = build_app_context();
  EXPECT_TRUE(again.config == context().config);
  EXPECT_EQ(again.package_info.version, context().package_info.version);
  // The same data() pointers show that both builds view one constant store rather than each
  // holding a copy.
  EXPECT_EQ(again.default_window_icon->rgba().data(), context().default_window_icon->rgba().data());
  EXPECT_EQ(again.global_scripts->scripts.data(), context().global_scripts->scripts.data());
}

}  // namespace
