#include <gtest/gtest.h>

#include <orrel/ipc.hpp>

namespace orrel {
namespace {

std::string encoded(std::string text) {
  auto body = encode_json_string(std::move(text));
  EXPECT_TRUE(body.has_value());
  return std::get<std::string>(body->value);
}

TEST(EncodeJsonString, FiveCharactersBecomeNineBytes) {
  EXPECT_EQ(encoded("\"b/c\n"), "\"\\\"b/c\\n\"");
  EXPECT_EQ(encoded("\"b/c\n").size(), 9u);
}

TEST(EncodeJsonString, EscapesEveryControlByte) {
  const std::pair<unsigned char, const char*> short_forms[] = {
      {0x08, "\\b"}, {0x09, "\\t"}, {0x0A, "\\n"}, {0x0C, "\\f"}, {0x0D, "\\r"}};
  for (unsigned byte = 0; byte < 0x20; ++byte) {
    SCOPED_TRACE(byte);
    std::string expected;
    for (const auto& [b, form] : short_forms) {
      if (b == byte) expected = form;
    }
    if (expected.empty()) {
      static constexpr char hex[] = "0123456789abcdef";
      expected = std::string("\\u00") + hex[byte >> 4] + hex[byte & 0xF];
    }
    EXPECT_EQ(encoded(std::string(1, static_cast<char>(byte))), "\"" + expected + "\"");
  }
}

TEST(EncodeJsonString, LeavesEverythingElseAlone) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", "\"\""},
      {"\\", "\"\\\\\""},
      {"\"", "\"\\\"\""},
      {"/", "\"/\""},
      {"\x7f", "\"\x7f\""},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
      {"a\"b\\c\td", "\"a\\\"b\\\\c\\td\""},
      // Bytes that are not UTF-8 pass through too: the text is not checked.
      {"\xff", "\"\xff\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encoded(c.text), c.json);
  }
}

TEST(EncodeJsonString, ReadsBackAsTheSameText) {
  std::string all;
  for (int byte = 0; byte < 0x80; ++byte) all.push_back(static_cast<char>(byte));
  all += "\xc3\xa9";
  EXPECT_EQ(nlohmann::json::parse(encoded(all)).get<std::string>(), all);
}

}  // namespace
}  // namespace orrel
