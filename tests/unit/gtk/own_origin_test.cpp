// Without a development server the pages come from the backend's own origin.

#include <gtest/gtest.h>

#include <orrel/shell.hpp>

#include "own_scheme.hpp"

namespace orrel::gtk {
namespace {

TEST(OwnOrigin, PagesWithoutADevelopmentServerComeFromTheOwnScheme) {
  AppConfig config;
  config.identifier = "com.tolvanic.lumra";
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "orrel://localhost/"},
      {"other.html", "orrel://localhost/other.html"},
  };
  for (const auto& [page, expected] : cases) {
    SCOPED_TRACE(page);
    WindowSpec window;
    window.page = AppPage{page};
    const auto url = page_url(config, window, own_origin);
    ASSERT_TRUE(url.has_value()) << url.error().text;
    EXPECT_EQ(*url, expected);
    // The https setting is the Windows engine's; WebKitGTK has custom schemes only.
    window.use_https_scheme = true;
    EXPECT_EQ(page_url(config, window, own_origin).value(), expected);
  }
}

}  // namespace
}  // namespace orrel::gtk
