/*
 * Tests the JSON string encoder and decoder from orrel/json_string.hpp against three references: a
 * byte-at-a-time encoder and a code-point UTF-8 check kept here, and nlohmann::json's parser. The
 * encoder tests require that only the quote, the backslash and bytes below 0x20 are escaped. They
 * also require that the checked encoder and is_utf8 agree on which texts are UTF-8. The decoder
 * tests require exactly one whole string value, leave a refused text unchanged, and let
 * decode_json_string_at move its position only on success. Seeded random texts run every path for
 * thousands of rounds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <optional>
#include <orrel/json_string.hpp>
#include <random>
#include <string_view>

namespace orrel {
namespace {

// Encodes with no UTF-8 check, so every byte string is expected to encode and an empty result
// fails the test; the quoted JSON text is the std::string alternative of the result's value.
std::string encoded(std::string text) {
  auto body = encode_json_string(std::move(text));
  EXPECT_TRUE(body.has_value());
  return std::get<std::string>(body->value);
}

// The quote becomes two bytes and the newline two more, while b, / and c stay as they are: 1 + 2 +
// 1 + 1 + 1 + 2 + 1 = 9 counting the two enclosing quotes.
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

// A round trip through nlohmann::json: all 128 ASCII bytes, control bytes included, plus one
// two-byte character must parse back to the same std::string, so every escape written is one the
// standard parser reads.
TEST(EncodeJsonString, ReadsBackAsTheSameText) {
  std::string all;
  for (int byte = 0; byte < 0x80; ++byte) all.push_back(static_cast<char>(byte));
  all += "\xc3\xa9";
  EXPECT_EQ(nlohmann::json::parse(encoded(all)).get<std::string>(), all);
}

// The encoding as first written, one byte at a time: the fast one must
// write the very same bytes.
std::string byte_by_byte(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string json = "\"";
  for (const char c : text) {
    // The cast to unsigned char makes bytes at or above 0x80 compare above 0x20, so they reach the
    // push_back branch instead of being escaped as control bytes.
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\b':
        json += "\\b";
        break;
      case '\t':
        json += "\\t";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\f':
        json += "\\f";
        break;
      case '\r':
        json += "\\r";
        break;
      default:
        if (byte < 0x20) {
          json += "\\u00";
          json.push_back(hex[byte >> 4]);
          json.push_back(hex[byte & 0xF]);
        } else {
          json.push_back(c);
        }
    }
  }
  return json + '"';
}

// UTF-8 judged by decoding each character to its code point.
bool decodes_as_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte's high bits give the width: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
    // 11110xxx is 4. Any other lead, such as a lone continuation byte 0x80 or 0xF8 and above,
    // gives 0 and the text fails.
    const std::size_t width = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3
                              : lead >> 3 == 30                ? 4
                                                               : 0;
    // size() - at < width catches a character cut off by the end of the text before any byte past
    // the end is read.
    if (width == 0 || text.size() - at < width) return false;
    // The lead keeps 7 - width payload bits: 0x7F >> 2 is 0x1F (five bits), >> 3 is 0x0F and >> 4
    // is 0x07.
    std::uint32_t point = width == 1 ? lead : lead & (0x7F >> width);
    for (std::size_t k = 1; k < width; ++k) {
      const auto next = static_cast<unsigned char>(text[at + k]);
      // Each following byte must have the form 10xxxxxx, and it adds its low six bits to the code
      // point.
      if ((next & 0xC0) != 0x80) return false;
      point = point << 6 | (next & 0x3F);
    }
    // least[width] is the smallest code point that needs that width. C0 80 decodes to 0 in two
    // bytes, below 0x80, so it is refused as overlong; code points above 0x10FFFF and the
    // surrogates D800 to DFFF fail as well.
    static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[width] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    at += width;
  }
  return true;
}

// Also checks that a JSON text it refuses is left as it was.
std::optional<std::string> decoded(std::string json) {
  // The copy lets a refusal be checked against the input. On success the text is copied into a
  // std::string that outlives the local json it was decoded in.
  const std::string before = json;
  const auto text = decode_json_string_in_place(json);
  if (!text) {
    EXPECT_EQ(json, before);
    return std::nullopt;
  }
  return std::string(*text);
}

// Encodes with the UTF-8 check and turns a refusal into nullopt, so results compare directly with
// an expected optional.
std::optional<std::string> checked(std::string_view text) {
  auto body = encode_utf8_json_string(text);
  if (!body) return std::nullopt;
  return std::get<std::string>(body->value);
}

// Every case must get the same verdict from encode_utf8_json_string and is_utf8, and an accepted
// text must encode to exactly what byte_by_byte writes. In the last two cases the cut lead byte
// sits at offset 8, and the whole character spans offsets 7 and 8.
TEST(EncodeUtf8JsonString, RefusesWhatIsNotUtf8) {
  const struct {
    std::string_view text;
    bool utf8;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xc2\x80 \xdf\xbf", true},
      {"\xe0\xa0\x80 \xef\xbf\xbf \xed\x9f\xbf \xee\x80\x80", true},
      {"\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf", true},
      {"\xc0\x80", false},                  // overlong
      {"\xc1\xbf", false},                  // overlong
      {"\xe0\x9f\xbf", false},              // overlong
      {"\xf0\x8f\xbf\xbf", false},          // overlong
      {"\xed\xa0\x80", false},              // a surrogate
      {"\xed\xbf\xbf", false},              // a surrogate
      {"\xf4\x90\x80\x80", false},          // above U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\xff", false},
      {"\x80", false},                      // a lone continuation byte
      {"abc\xe2\x82", false},               // cut short at the end
      {"\xe2\x82(", false},                 // cut short before ASCII
      {"abcdefgh\xc3", false},              // cut short after a whole word
      {"abcdefg\xc3\xa9" "abcdefgh", true},  // a character across two words
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const auto json = checked(c.text);
    EXPECT_EQ(json.has_value(), c.utf8);
    EXPECT_EQ(is_utf8(c.text), c.utf8);
    if (json) {
      EXPECT_EQ(*json, byte_by_byte(c.text));
    }
  }
}

// Generated texts, weighted towards what the word-at-a-time scan must get
// right: bytes to escape and multi-byte characters at every offset within a
// word, runs longer than a word, stray bytes that break UTF-8.
std::string generated_text(std::mt19937& random) {
  // Each of 0 to 80 pieces comes from broken with a 2 in 100 chance and from pieces otherwise.
  // Short texts then mostly stay UTF-8 and long ones mostly do not.
  static constexpr std::string_view pieces[] = {
      "a", "abcdefgh", "0123456789abcdefXYZ", "\"", "\\", "\n", "\r", "\t", "\b", "\f",
      std::string_view("\0", 1), "\x01", "\x1f", " ", "\x7f", "/", "\xc3\xa9", "\xe2\x82\xac",
      "\xf0\x9f\x98\x80", "\xed\x9f\xbf", "\xf4\x8f\xbf\xbf"};
  static constexpr std::string_view broken[] = {"\xff", "\x80", "\xc3", "\xe2\x82", "\xed\xa0\x80",
                                                "\xc0\xaf", "\xf4\x90\x80\x80"};
  std::uniform_int_distribution<std::size_t> length(0, 80);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> fault(0, std::size(broken) - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string text;
  const std::size_t count = length(random);
  for (std::size_t i = 0; i < count; ++i) {
    text += percent(random) < 2 ? broken[fault(random)] : pieces[piece(random)];
  }
  return text;
}

TEST(EncodeJsonString, WritesWhatTheByteByByteEncodingWrote) {
  // A fixed seed draws the same 5000 texts on every run, so a failing text comes back and
  // SCOPED_TRACE prints it.
  std::mt19937 random(20240611);
  std::size_t refused = 0;
  for (int round = 0; round < 5000; ++round) {
    const std::string text = generated_text(random);
    SCOPED_TRACE(testing::PrintToString(text));
    const std::string expected = byte_by_byte(text);
    // The unchecked encoder must match byte_by_byte on every text, UTF-8 or not. The checked one
    // must refuse exactly the texts decodes_as_utf8 refuses, and whatever it accepts must decode
    // back to the original.
    ASSERT_EQ(encoded(text), expected);
    const auto json = checked(text);
    ASSERT_EQ(json.has_value(), decodes_as_utf8(text));
    ASSERT_EQ(is_utf8(text), json.has_value());
    if (json) {
      ASSERT_EQ(*json, expected);
      ASSERT_EQ(decoded(*json), text);
    } else {
      ++refused;
    }
  }
  // Both kinds of text came up.
  EXPECT_GT(refused, 500u);
  EXPECT_LT(refused, 4500u);
}

TEST(EncodeJsonString, ALargeBodyAsWhole) {
  std::string text;
  // About 100000 records, each with a two-byte character, a backslash, a quote and a newline to
  // escape, make a body of a few megabytes. Replacing the final comma with the lone lead byte 0xC3
  // must make the checked encoder refuse the whole body.
  for (int i = 0; i < 100000; ++i) text += "{\"id\":" + std::to_string(i) + ",\"n\":\"caf\xc3\xa9\\\"\n\"},";
  EXPECT_EQ(encoded(text), byte_by_byte(text));
  EXPECT_EQ(checked(text), byte_by_byte(text));
  text.back() = '\xc3';
  EXPECT_EQ(checked(text), std::nullopt);
}

TEST(DecodeJsonString, TakesOneStringValueWithUtf8TextOnly) {
  const struct {
    std::string json;
    std::optional<std::string> text;
  } cases[] = {
      {R"("")", ""},
      {R"("plain")", "plain"},
      {R"("a\"b\\c\/d\be\ff\ng\rh\ti")", "a\"b\\c/d\be\ff\ng\rh\ti"},
      {R"("\u0000\u001f\u0041\u00e9\u20AC")", std::string("\0\x1f" "A\xc3\xa9\xe2\x82\xac", 8)},
      {R"("\ud83d\ude00 \uD83D\uDE00")", "\xf0\x9f\x98\x80 \xf0\x9f\x98\x80"},
      {"\"caf\xc3\xa9\"", "caf\xc3\xa9"},
      // Left to a full parser: a lone surrogate, which has no UTF-8 form...
      {R"("\ud800")", std::nullopt},
      {R"("\udc00")", std::nullopt},
      {R"("\ud800\u0041")", std::nullopt},
      {R"("\ud800x")", std::nullopt},
      // ... and whatever is not one string value.
      {R"( "a")", std::nullopt},
      {R"("a" )", std::nullopt},
      {R"("a""b")", std::nullopt},
      {R"("a\")", std::nullopt},
      {R"("a)", std::nullopt},
      {R"(")", std::nullopt},
      {"", std::nullopt},
      {R"(null)", std::nullopt},
      {R"(["a"])", std::nullopt},
      {R"("\x")", std::nullopt},
      {R"("\u12")", std::nullopt},
      {R"("\u12G4")", std::nullopt},
      {"\"a\nb\"", std::nullopt},
      {"\"\xff\"", std::nullopt},
      {"\"\xed\xa0\x80\"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.json));
    EXPECT_EQ(decoded(c.json), c.text);
  }
}

// Generated JSON string texts, well formed or not, read by a JSON parser
// and by the decoder: both take the same ones, and find the same text.
TEST(DecodeJsonString, ReadsWhatAJsonParserReads) {
  static constexpr std::string_view pieces[] = {
      "a", "abcdefgh", " ", "\\n", "\\\"", "\\\\", "\\/", "\\t", "\\u0041", "\\u00e9", "\\u0000",
      "\\u20ac", "\\uD83D\\uDE00", "\xc3\xa9", "\xf0\x9f\x98\x80", "\xe2\x82\xac"};
  static constexpr std::string_view broken[] = {
      "\\ud800", "\\udc00", "\\x", "\\u12", "\"", "\x01", "\n", "\xff", "\xc3", "\xed\xa0\x80"};
  std::mt19937 random(424242);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> fault(0, std::size(broken) - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  std::size_t taken = 0;
  for (int round = 0; round < 5000; ++round) {
    // Up to 40 pieces follow the opening quote, each broken with a 3 in 100 chance, and the
    // closing quote is left off 2 times in 100.
    std::string json = "\"";
    const std::size_t count = length(random);
    for (std::size_t i = 0; i < count; ++i) {
      json += percent(random) < 3 ? broken[fault(random)] : pieces[piece(random)];
    }
    if (percent(random) >= 2) json += '"';
    SCOPED_TRACE(testing::PrintToString(json));
    // With exceptions off, parse returns a discarded value on error, so is_string() is false for
    // invalid text and for valid JSON that is not a string. The decoder must accept exactly when
    // it is true, and then yield the same bytes.
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    const auto text = decoded(json);
    ASSERT_EQ(text.has_value(), parsed.is_string());
    if (text) {
      ASSERT_EQ(*text, parsed.get<std::string>());
      ++taken;
    }
  }
  // Both kinds of text came up.
  EXPECT_GT(taken, 500u);
  EXPECT_LT(taken, 4500u);
}

TEST(DecodeJsonString, ReadsAValueWithinALargerText) {
  const std::string json = R"({"k\u00e9y":"v\"1\"","n":"","bad":"\ud800"})";
  std::size_t at = 1;
  // Starting at the key's opening quote, the decoder consumes through the closing quote and leaves
  // at on the byte after it, here the colon.
  EXPECT_EQ(decode_json_string_at(json, at), "k\xc3\xa9y");
  EXPECT_EQ(json[at], ':');
  ++at;
  EXPECT_EQ(decode_json_string_at(json, at), "v\"1\"");
  EXPECT_EQ(json[at], ',');
  at = json.find("\"\"");
  EXPECT_EQ(decode_json_string_at(json, at), "");
  EXPECT_EQ(json[at], ',');
  // No value there, or none to take whole: `at` stays.
  for (std::size_t start : {std::size_t{0}, json.find("\"\\ud800"), json.size()}) {
    // The three starts are the opening brace, the quote of the lone-surrogate value, and the end
    // of the text.
    at = start;
    EXPECT_EQ(decode_json_string_at(json, at), std::nullopt);
    EXPECT_EQ(at, start);
  }
}

}  // namespace
}  // namespace orrel
