// The page's call as a JSON text: what is a call, what is dropped, and what
// becomes a rejection before any command runs.

#include <gtest/gtest.h>

#include <orrel/page_wire.hpp>
#include <string>
#include <variant>

namespace orrel {
namespace {

TEST(PageWire, CallsArriveWhole) {
  const auto wire = decode_page_message_json(
      R"(["k","fetch_api",7,8,0,"{\"endpoint\":\"/items\",\"n\":[1,2]}"])");
  const auto* call = std::get_if<WireCall>(&wire);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->key, "k");
  EXPECT_EQ(call->command, "fetch_api");
  EXPECT_EQ(call->callback, 7u);
  EXPECT_EQ(call->error, 8u);
  const auto& args = std::get<nlohmann::json>(call->payload);
  EXPECT_EQ(args.at("endpoint"), "/items");
  EXPECT_EQ(args.at("n").size(), 2u);
}

TEST(PageWire, BytesPayloadIsCodePointsUpTo255) {
  const auto wire = decode_page_message_json("[\"k\",\"c\",1,2,1,\"a\\u0000\\u00ff\\u0080\"]");
  const auto* call = std::get_if<WireCall>(&wire);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(call->payload),
            (std::vector<std::uint8_t>{'a', 0, 255, 128}));
}

TEST(PageWire, WhatIsNoCallIsDropped) {
  const char* cases[] = {
      "",
      "not json",
      "{}",
      R"(["k","c",1,2,0])",                    // five elements
      R"(["k","c",1,2,0,"{}",7])",             // seven
      R"([1,"c",1,2,0,"{}"])",                 // key not a text
      R"(["k",null,1,2,0,"{}"])",              // command not a text
      R"(["k","c",-1,2,0,"{}"])",              // negative id
      R"(["k","c",1.5,2,0,"{}"])",             // fractional id
      R"(["k","c",4294967296,2,0,"{}"])",      // id past 32 bits
      R"(["k","c",1,2,2,"{}"])",               // unknown kind
      R"(["k","c",1,2,0,"{"])",                // arguments not JSON
      R"(["k","c",1,2,0,{}])",                 // arguments not a text
      "[\"k\",\"c\",1,2,1,\"\\u0100\"]",       // a byte past 255
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(decode_page_message_json(text)));
  }
}

TEST(PageWire, IdsTakeTheWholeUnsignedRange) {
  const auto wire = decode_page_message_json(R"(["k","c",4294967295,0,0,"{}"])");
  const auto* call = std::get_if<WireCall>(&wire);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->callback, 4294967295u);
  EXPECT_EQ(call->error, 0u);
}

TEST(PageWire, UnpairedSurrogateInAnArgumentRejectsNamingIt) {
  // The page's JSON.stringify escapes a lone surrogate; the args text then
  // travels escaped once more inside the outer array.
  const struct {
    const char* message;
    const char* argument;
  } cases[] = {
      {R"(["k","fetch_api",1,2,0,"{\"endpoint\":\"/echo\\ud800\"}"])", "endpoint"},
      {R"(["k","post_api",1,2,0,"{\"endpoint\":\"/a\",\"body\":\"x\\udc00\"}"])", "body"},
      {R"(["k","post_api",1,2,0,"{\"endpoint\":\"/a\",\"b\\ud83d\":\"x\"}"])", "b\xEF\xBF\xBD"},
      {R"(["k","post_api",1,2,0,"{\"deep\":{\"list\":[\"\\udbff\"]}}"])", "deep"},
      // A replacement character the page really sent is no surrogate.
      {R"(["k","post_api",1,2,0,"{\"body\":\"\\ufffd\",\"endpoint\":\"/x\\ud800\"}"])",
       "endpoint"},
      {"[\"k\",\"post_api\",1,2,0,\"{\\\"a\\\":\\\"\xEF\xBF\xBD\\\",\\\"b\\\":\\\"\\\\udc00\\\"}\"]", "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto wire = decode_page_message_json(c.message);
    const auto* rejected = std::get_if<WireRejection>(&wire);
    ASSERT_NE(rejected, nullptr);
    EXPECT_EQ(rejected->key, "k");
    EXPECT_EQ(rejected->callback, 1u);
    EXPECT_EQ(rejected->error, 2u);
    EXPECT_EQ(rejected->text, "invalid args `" + std::string(c.argument) + "` for command `" +
                                  rejected->command +
                                  "`: the text holds an unpaired surrogate, which has no UTF-8 form");
  }
}

TEST(PageWire, PairedSurrogatesAndEscapedBackslashesStayAsSent) {
  const auto wire = decode_page_message_json(
      R"(["k","c",1,2,0,"{\"a\":\"\\ud83d\\ude00\",\"b\":\"\\\\ud800\"}"])");
  const auto* call = std::get_if<WireCall>(&wire);
  ASSERT_NE(call, nullptr);
  const auto& args = std::get<nlohmann::json>(call->payload);
  EXPECT_EQ(args.at("a"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(args.at("b"), "\\ud800");  // a backslash and letters, no surrogate
}

TEST(PageWire, UnpairedSurrogateInKeyOrCommandMatchesNothing) {
  const auto wire = decode_page_message_json(R"(["k\ud800","fetch_api\udc00",1,2,0,"{}"])");
  const auto* call = std::get_if<WireCall>(&wire);
  ASSERT_NE(call, nullptr);
  // Never cut short: the replacement stands where the surrogate was.
  EXPECT_EQ(call->key, "k\xEF\xBF\xBD");
  EXPECT_EQ(call->command, "fetch_api\xEF\xBF\xBD");
}

}  // namespace
}  // namespace orrel
