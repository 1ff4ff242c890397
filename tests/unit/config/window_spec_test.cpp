/*
 * Tests which labels is_valid_window_label accepts, and how window_page_from_text sorts a page
 * text into one of the WindowPage alternatives. The alternatives are a file path relative to the
 * app, an external web address, or an address with a custom scheme.
 */
#include <gtest/gtest.h>

#include <orrel/window.hpp>

namespace orrel {
namespace {

TEST(WindowLabel, LettersDigitsAndFourMarks) {
  for (const char* good : {"main", "Main2", "a-b/c:d_e", "0", "settings/about"}) {
    EXPECT_TRUE(is_valid_window_label(good)) << good;
  }
  for (const char* bad : {"", "main window", "a.b", "a*b", "tab\t", "caf\xc3\xa9", "a\\b"}) {
    EXPECT_FALSE(is_valid_window_label(bad)) << bad;
  }
  // The explicit length keeps the embedded NUL inside the view. A C string literal would end
  // before it.
  EXPECT_FALSE(is_valid_window_label(std::string_view("a\0b", 3)));
}

TEST(WindowPage, TextsBecomeTheThreeKinds) {
  enum Kind { external, app, custom };
  const std::pair<const char*, Kind> pages[] = {
      {"index.html", app},
      {"./index.html", app},
      {"sub/page.html", app},
      {"/abs/page.html", app},
      // Not an address that parses, so a file name.
      {"http://localhost:99999/", app},
      {"http://localhost:8080/", external},
      {"HTTPS://example.com/x", external},
      {"orrel://localhost/", custom},
      {"mailto:someone@example.com", custom},
  };
  for (const auto& [text, kind] : pages) {
    SCOPED_TRACE(text);
    const WindowPage page = window_page_from_text(text);
    // This relies on Kind's values 0, 1 and 2 matching the order of WindowPage's alternatives.
    ASSERT_EQ(page.index(), static_cast<std::size_t>(kind));
    if (kind == app) {
      EXPECT_TRUE(std::get<AppPage>(page).path == std::filesystem::path(text));
    } else {
      const Url& url = kind == external ? std::get<ExternalPage>(page).url
                                        : std::get<CustomProtocolPage>(page).url;
      // Non-file pages must hold exactly what parse_url gives for the same text.
      EXPECT_EQ(url, *parse_url(text));
    }
  }
}

}  // namespace
}  // namespace orrel
