// The page's call as a JSON text: what is a call, what is dropped, and what
// becomes a rejection before any command runs; and the arguments as the
// worker that runs the call decodes them.

#include <gtest/gtest.h>

#include <orrel/args.hpp>
#include <orrel/page_wire.hpp>
#include <random>
#include <string>
#include <variant>

namespace orrel {
namespace {

TEST(PageWire, CallsArriveWhole) {
  // A call is a six-element array: key, command, callback id, error id, payload kind, and the
  // arguments as a JSON text. Kind 0 parses that text into an nlohmann::json payload.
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
  // Every malformed message yields std::monostate rather than a WireRejection, so nothing is
  // answered to the page, not even through the ids it sent.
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
  // 4294967295 is 2^32 - 1, the largest id that fits, and 0 is a valid id too; one more,
  // 4294967296, drops the message.
  const auto wire = decode_page_message_json(R"(["k","c",4294967295,0,0,"{}"])");
  const auto* call = std::get_if<WireCall>(&wire);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->callback, 4294967295u);
  EXPECT_EQ(call->error, 0u);
}

// Unlike a malformed message, a well-formed call whose arguments hold an unpaired surrogate escape
// becomes a WireRejection with its key and both ids. The text names the top-level argument: the
// outer key deep for a nested value, and a key that itself holds a surrogate with the replacement
// character's bytes in its place.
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
  // After the outer array is unescaped, the a value holds a paired escape that joins into one
  // four-byte character. The b value holds an escaped backslash followed by plain letters.
  const auto wire = decode_page_message_json(
      R"(["k","c",1,2,0,"{\"a\":\"\\ud83d\\ude00\",\"b\":\"\\\\ud800\"}"])");
  const auto* call = std::get_if<WireCall>(&wire);
  ASSERT_NE(call, nullptr);
  const auto& args = std::get<nlohmann::json>(call->payload);
  EXPECT_EQ(args.at("a"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(args.at("b"), "\\ud800");  // a backslash and letters, no surrogate
}

TEST(PageWire, UnpairedSurrogateInKeyOrCommandMatchesNothing) {
  // A surrogate in the key or the command does not reject the call; the message stays a WireCall
  // whose key and command now match no plain name.
  const auto wire = decode_page_message_json(R"(["k\ud800","fetch_api\udc00",1,2,0,"{}"])");
  const auto* call = std::get_if<WireCall>(&wire);
  ASSERT_NE(call, nullptr);
  // Never cut short: the replacement stands where the surrogate was.
  EXPECT_EQ(call->key, "k\xEF\xBF\xBD");
  EXPECT_EQ(call->command, "fetch_api\xEF\xBF\xBD");
}

TEST(PageWire, SurrogateEscapesAreFoundWhereverTheyAreEscapes) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"a":"\ud800"})", true},       {R"({"a":"x\uDFFF"})", true},
      {R"({"a":"\ud83d\ude00"})", true},  // paired: still read the careful way
      {R"({"a":"\\ud800"})", false},      // a backslash, then letters
      {R"({"a":"\\\ud800"})", true},     {R"({"a":"\\\\ud800"})", false},
      {R"({"\udc00":1})", true},         {R"({"a":"\u00e9 \ud7ff \ue000 \u20ac"})", false},
      {R"({"a":"\u"})", false},          {"", false},
  };
  for (const auto& [json, found] : cases) EXPECT_EQ(holds_surrogate_escape(json), found) << json;
  // At every place within the eight-byte steps the search takes.
  for (std::size_t pad = 0; pad < 20; ++pad) {
    // Pads of 0 to 19 bytes put the backslash at each offset through 19, more than two full steps.
    // The last check ends on a backslash followed only by the padding.
    const std::string text(pad, 'a');
    SCOPED_TRACE(pad);
    EXPECT_TRUE(holds_surrogate_escape(text + "\\ud800" + text));
    EXPECT_TRUE(holds_surrogate_escape(text + "\\\\\\udc00"));
    EXPECT_FALSE(holds_surrogate_escape(text + "\\\\ud800" + text));
    EXPECT_FALSE(holds_surrogate_escape(text + "\\u00e9\\" + text));
  }
}

// A request as a handler gets it, its arguments undecoded, answered into
// `answers`.
struct Undecoded {
  // The responder lambda captures this and records every outcome in answers, so an Undecoded must
  // not move once built; the last test keeps each one behind std::make_unique.
  explicit Undecoded(ArgsText args, std::string command = "post_api") {
    request.message.command = command;
    request.message.payload = std::move(args);
    request.resolver.command = command;
    request.resolver.responder = CommandResponder(
        [this](const WebviewHandle&, InvokeOutcome outcome, const std::string&, std::uint32_t,
               std::uint32_t) { answers.push_back(std::move(outcome)); });
    request.resolver.responder.reject_if_unanswered(nullptr, command, 1, 2);
  }
  CommandRequest request;
  std::vector<InvokeOutcome> answers;
};

TEST(DecodeArgs, TheWorkerReadsWhatAJsonParserReads) {
  // decode_args must succeed exactly when nlohmann::json accepts the text, whatever the top-level
  // value, and must leave the parser's value as the payload. Duplicate keys, spaces around the
  // value, a trailing comma and trailing bytes all follow the parser's verdict.
  const char* texts[] = {
      R"({})",
      R"({"endpoint":"/x","body":"a \"q\" \\ \/ \n \u00e9 \u0000 \ud83d\ude00 café"})",
      R"({"a":"1","a":"2"})",
      R"({"a":1,"b":[true,null],"c":{"d":"e"},"f":-2.5e3})",
      R"( { "a" : "spaced" } )",
      R"({"a":"x",})",
      R"({"a":"x"}x)",
      R"("just a string")",
      R"([1,2])",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Undecoded call(ArgsText{text});
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    EXPECT_EQ(decode_args(call.request), !parsed.is_discarded());
    if (!parsed.is_discarded()) {
      EXPECT_EQ(std::get<nlohmann::json>(call.request.message.payload), parsed);
    }
  }
}

// Objects of strings as the page script writes them, and ones it does not,
// the fast reading beside the general parser.
TEST(DecodeArgs, GeneratedArgumentsReadAsTheParserReadsThem) {
  static constexpr std::string_view pieces[] = {"a",
                                                "endpoint",
                                                "/items",
                                                " ",
                                                "\\n",
                                                "\\\"",
                                                "\\\\",
                                                "\\/",
                                                "\\t",
                                                "\\u0041",
                                                "\\u00e9",
                                                "\\u0000",
                                                "\\uD83D\\uDE00",
                                                "\xc3\xa9",
                                                "\xf0\x9f\x98\x80",
                                                "\xe2\x82\xac",
                                                "0123456789"};
  std::mt19937 random(77);
  std::uniform_int_distribution<std::size_t> members(0, 4);
  std::uniform_int_distribution<std::size_t> length(0, 12);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  // Writes 0 to 12 pieces between quotes; each piece is a valid escape or whole UTF-8 text, so
  // every string is well formed.
  const auto string_value = [&] {
    std::string text = "\"";
    for (std::size_t i = length(random); i > 0; --i) text += pieces[piece(random)];
    return text + '"';
  };
  for (int round = 0; round < 2000; ++round) {
    std::string text = "{";
    for (std::size_t i = members(random); i > 0; --i) {
      if (text.size() > 1) text += ',';
      text += string_value() + ':';
      // A value is the number 17 five times in a hundred, a one-element array three times, and a
      // string otherwise. Every text is valid JSON, so decode_args must always succeed and match
      // the parser.
      const int kind = percent(random);
      text += kind < 5 ? "17" : kind < 8 ? "[\"x\"]" : string_value();
    }
    text += '}';
    SCOPED_TRACE(text);
    Undecoded call(ArgsText{text});
    ASSERT_TRUE(decode_args(call.request));
    ASSERT_EQ(std::get<nlohmann::json>(call.request.message.payload), nlohmann::json::parse(text));
  }
}

TEST(DecodeArgs, BytesBecomeBytesAndOtherPayloadsStay) {
  // The second ArgsText argument marks a bytes payload: each decoded character becomes one byte,
  // here 'a', 255 and 128.
  Undecoded bytes(ArgsText{"a\xc3\xbf\xc2\x80", true});
  ASSERT_TRUE(decode_args(bytes.request));
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(bytes.request.message.payload),
            (std::vector<std::uint8_t>{'a', 255, 128}));

  CommandRequest decoded;
  // A payload that already holds nlohmann::json is left untouched and counts as success.
  decoded.message.payload = nlohmann::json{{"a", 1}};
  EXPECT_TRUE(decode_args(decoded));
  EXPECT_EQ(std::get<nlohmann::json>(decoded.message.payload), (nlohmann::json{{"a", 1}}));
}

TEST(DecodeArgs, AnUnpairedSurrogateRejectsTheCallNamingIt) {
  // Decoding in the worker answers through the responder exactly once, with a CommandError worded
  // as in the page-message rejection.
  Undecoded call(ArgsText{R"({"endpoint":"/x","body":"x\udc00"})"});
  EXPECT_FALSE(decode_args(call.request));
  ASSERT_EQ(call.answers.size(), 1u);
  EXPECT_EQ(std::get<CommandError>(call.answers[0]).value,
            "invalid args `body` for command `post_api`: the text holds an unpaired surrogate, "
            "which has no UTF-8 form");
}

TEST(DecodeArgs, ArgumentsThatAreNoneLetTheCallGoWithNoValue) {
  // Invalid JSON, an empty text, and bytes texts that do not decode to bytes all make decode_args
  // return false without answering.
  const ArgsText cases[] = {{"{not json", false}, {"", false}, {"\xc4\x80", true}, {"\xff", true}};
  for (const auto& args : cases) {
    SCOPED_TRACE(std::string(args.text()));
    auto call = std::make_unique<Undecoded>(args);
    EXPECT_FALSE(decode_args(call->request));
    call->request = {};  // the last holder goes: nothing rejects the call either
    EXPECT_TRUE(call->answers.empty());
  }
}

}  // namespace
}  // namespace orrel
