#include <gtest/gtest.h>

#include <cstdlib>
#include <orrel/builtin_plugins.hpp>
#include <orrel/shell.hpp>

namespace orrel {
namespace {

AppConfig config_with(std::optional<std::string> dev_url) {
  AppConfig config;
  config.identifier = "com.tolvanic.lumra";
  if (dev_url) config.build.dev_url = *parse_url(*dev_url);
  return config;
}

WindowSpec window_with(WindowPage page) {
  WindowSpec window;
  window.page = std::move(page);
  return window;
}

TEST(PageUrl, ResolvesThePageAgainstTheBase) {
  const struct {
    std::optional<std::string> dev_url;
    WindowPage page;
    const char* expected;
  } cases[] = {
      {"http://localhost:8080/", AppPage{"index.html"}, "http://localhost:8080/"},
      {"http://localhost:8080/app/", AppPage{"index.html"}, "http://localhost:8080/app/"},
      {"http://localhost:8080/", AppPage{"./index.html"}, "http://localhost:8080/index.html"},
      {"http://localhost:8080/", AppPage{"other.html"}, "http://localhost:8080/other.html"},
      {"http://localhost:8080/app/", AppPage{"sub/page.html"},
       "http://localhost:8080/app/sub/page.html"},
      {"http://localhost:8080/", AppPage{"a b.html"}, "http://localhost:8080/a%20b.html"},
      {std::nullopt, AppPage{"index.html"}, "orrel://localhost/"},
      {std::nullopt, AppPage{"other.html"}, "orrel://localhost/other.html"},
      {"http://localhost:8080/", ExternalPage{*parse_url("https://example.com/x")},
       "https://example.com/x"},
      {"http://localhost:8080/", CustomProtocolPage{*parse_url("orrel://localhost/y")},
       "orrel://localhost/y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto url = page_url(config_with(c.dev_url), window_with(c.page), "orrel://localhost/");
    ASSERT_TRUE(url.has_value()) << url.error().text;
    EXPECT_EQ(*url, c.expected);
  }
}

TEST(OwnScheme, EveryRequestIsAMissingAsset) {
  auto app = make_app_state(build_default_app(), AppContext{}, builtin_plugins()).value();
  const std::pair<const char*, const char*> cases[] = {
      {"/", "asset not found: index.html"},
      {"", "asset not found: index.html"},
      {"/?v=1", "asset not found: index.html"},
      {"/index.html", "asset not found: index.html"},
      {"/app/main.js?v=1", "asset not found: app/main.js"},
      {"/app/main.js#x", "asset not found: app/main.js"},
      {"//double", "asset not found: /double"},
  };
  for (const auto& [path, body] : cases) {
    SCOPED_TRACE(path);
    const SchemeResponse response = own_scheme_response(*app, path);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, body);
  }
}

TEST(AssetStore, EmptyStoreFindsNothing) {
  const AssetStore store;
  EXPECT_EQ(store.find_asset("index.html"), std::nullopt);
  EXPECT_EQ(store.find_asset(""), std::nullopt);
  EXPECT_TRUE(store.list_assets().empty());
  EXPECT_TRUE(store.csp_hashes("index.html").empty());
}

TEST(AssetStore, HashesOfAPageFollowTheGlobalOnes) {
  static constexpr std::uint8_t page[] = {'<', 'p', '>'};
  AssetStore store{.assets = {{"index.html", page}},
                   .global_hashes = {{CspHash::Kind::script, "sha256-a"}},
                   .page_hashes = {{"index.html", {{CspHash::Kind::style, "sha256-b"}}}}};
  ASSERT_TRUE(store.find_asset("index.html").has_value());
  EXPECT_EQ(store.find_asset("index.html")->size(), 3u);
  EXPECT_EQ(store.list_assets().size(), 1u);
  const auto hashes = store.csp_hashes("index.html");
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_EQ(hashes[0].hash, "sha256-a");
  EXPECT_EQ(hashes[1].hash, "sha256-b");
  EXPECT_EQ(store.csp_hashes("other.html").size(), 1u);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(WebDataFolder, IdentifierUnderTheUserDataFolder) {
  const AppConfig config = config_with(std::nullopt);
  WindowSpec window;
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg-data");
    EXPECT_EQ(web_data_folder(config, window), "/tmp/xdg-data/com.tolvanic.lumra");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(web_data_folder(config, window), "/home/someone/.local/share/com.tolvanic.lumra");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative/path");
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(web_data_folder(config, window), "/home/someone/.local/share/com.tolvanic.lumra");
  }
  window.data_directory = "/srv/own";
  EXPECT_EQ(web_data_folder(config, window), "/srv/own");
}

}  // namespace
}  // namespace orrel
