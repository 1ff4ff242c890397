/*
 * Tests reading a text argument from a command's payload. read_text_arg returns a view into the
 * JSON payload, read_owned_text_arg a copy, and take_text_arg moves the string out of the message.
 * On failure each gives a CommandError whose value is a JSON string naming the key and command and
 * describing the problem. The problem is the JSON type found, a missing key, a raw-bytes payload,
 * or arguments not yet decoded. The table-driven cases go through read(), which picks the reader
 * named in the case.
 */
#include <gtest/gtest.h>

#include <orrel/args.hpp>

namespace orrel {
namespace {

// Webview and state are null, so only command and payload are set.
CommandMessage message_with(Payload payload) {
  return CommandMessage{.webview = nullptr,
                        .state = nullptr,
                        .command = "fetch_api",
                        .payload = std::move(payload),
                        .headers = {}};
}

// This is passed as the grants of every lookup, meaning none were resolved.
const std::optional<std::vector<ResolvedCommandGrant>> no_grants;

enum class Reader { borrowed, owned };

struct ArgCase {
  const char* payload;  // JSON text; nullptr for a raw-bytes payload
  Reader reader;
  const char* command;
  const char* key;
  const char* error;  // nullptr: the read succeeds
};

// Command and key come from the case, not from the message, whose command is always fetch_api. The
// post_api errors therefore show that the message text takes its command from the lookup. A
// successful view is copied into a string so both readers return the same type.
std::expected<std::string, CommandError> read(const ArgCase& c, const CommandMessage& message) {
  const ArgLookup lookup{std::nullopt, c.command, c.key, message, no_grants};
  if (c.reader == Reader::owned) return read_owned_text_arg(lookup);
  auto view = read_text_arg(lookup);
  if (!view) return std::unexpected(view.error());
  return std::string(*view);
}

// The description of each kind of value found, and the reader's expectation.
const ArgCase type_cases[] = {
    {R"({"endpoint": 5})", Reader::borrowed, "fetch_api", "endpoint",
     "invalid args `endpoint` for command `fetch_api`: invalid type: integer `5`, expected a "
     "borrowed string"},
    {R"({"body": {}})", Reader::owned, "post_api", "body",
     "invalid args `body` for command `post_api`: invalid type: map, expected a string"},
    {R"({"endpoint": null})", Reader::borrowed, "fetch_api", "endpoint",
     "invalid args `endpoint` for command `fetch_api`: invalid type: null, expected a borrowed "
     "string"},
    {R"({"body": true})", Reader::owned, "post_api", "body",
     "invalid args `body` for command `post_api`: invalid type: boolean `true`, expected a "
     "string"},
    {R"({"body": false})", Reader::owned, "post_api", "body",
     "invalid args `body` for command `post_api`: invalid type: boolean `false`, expected a "
     "string"},
    {R"({"endpoint": [1, "a"]})", Reader::borrowed, "fetch_api", "endpoint",
     "invalid args `endpoint` for command `fetch_api`: invalid type: sequence, expected a "
     "borrowed string"},
};

// The borrowed reader ends with "expected a borrowed string", the owned one with "expected a
// string". Maps and sequences are named without their contents, while integers and booleans show
// their value in backticks.
TEST(ReadTextArg, DescribesTheValueFound) {
  for (const ArgCase& c : type_cases) {
    SCOPED_TRACE(c.payload);
    const auto message = message_with(nlohmann::json::parse(c.payload));
    const auto result = read(c, message);
    ASSERT_FALSE(result.has_value());
    // The whole JSON value is compared, so the error must be a JSON string equal to the text.
    EXPECT_EQ(result.error().value, nlohmann::json(c.error));
  }
}

// Numbers: integers that fit 64 bits, everything else floating point in the
// shortest form that reads back, in plain decimal notation.
struct NumberCase {
  const char* json;
  const char* found;
};

// 18446744073709551615 is the largest unsigned 64-bit value, so it stays an integer. One more
// falls to floating point and prints the nearest double's shortest digits padded with zeros. Whole
// numbers always get ".0", and no exponent is used, so 1e21 prints all 22 digits.
const NumberCase number_cases[] = {
    {"5", "integer `5`"},
    {"0", "integer `0`"},
    {"-1", "integer `-1`"},
    {"-9223372036854775808", "integer `-9223372036854775808`"},
    {"18446744073709551615", "integer `18446744073709551615`"},
    {"18446744073709551616", "floating point `18446744073709552000.0`"},
    {"-9223372036854775809", "floating point `-9223372036854776000.0`"},
    {"2.0", "floating point `2.0`"},
    {"1.5", "floating point `1.5`"},
    {"-1.5", "floating point `-1.5`"},
    {"1e3", "floating point `1000.0`"},
    {"1E3", "floating point `1000.0`"},
    {"5e0", "floating point `5.0`"},
    {"1e21", "floating point `1000000000000000000000.0`"},
    {"0.1", "floating point `0.1`"},
    {"1e-7", "floating point `0.0000001`"},
    {"123.456e-2", "floating point `1.23456`"},
    {"-0.0", "floating point `-0.0`"},
    {"0.30000000000000004", "floating point `0.30000000000000004`"},
};

TEST(ReadTextArg, DescribesNumbers) {
  for (const NumberCase& c : number_cases) {
    SCOPED_TRACE(c.json);
    // The number is pasted into the JSON text, so its literal spelling reaches the parser
    // unchanged.
    const auto message =
        message_with(nlohmann::json::parse(std::string("{\"endpoint\":") + c.json + "}"));
    // read() ignores the payload field, so nullptr here has no effect.
    const ArgCase arg{nullptr, Reader::borrowed, "fetch_api", "endpoint", nullptr};
    const auto result = read(arg, message);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().value.get<std::string>(),
              std::string("invalid args `endpoint` for command `fetch_api`: invalid type: ") +
                  c.found + ", expected a borrowed string");
  }
}

// 5e-324 prints as "0." followed by 323 zeros and a 5. The largest double prints its 17
// significant digits, then 292 zeros, giving 309 digits before ".0".
TEST(ReadTextArg, DescribesExtremeFloatsWithoutExponent) {
  const auto message =
      message_with(nlohmann::json::parse(R"({"a": 5e-324, "b": 1.7976931348623157e308})"));
  const ArgCase tiny{nullptr, Reader::borrowed, "c", "a", nullptr};
  EXPECT_EQ(read(tiny, message).error().value.get<std::string>(),
            "invalid args `a` for command `c`: invalid type: floating point `0." +
                std::string(323, '0') + "5`, expected a borrowed string");
  const ArgCase huge{nullptr, Reader::borrowed, "c", "b", nullptr};
  EXPECT_EQ(read(huge, message).error().value.get<std::string>(),
            "invalid args `b` for command `c`: invalid type: floating point `17976931348623157" +
                std::string(292, '0') + ".0`, expected a borrowed string");
}

// Where the key cannot be found at all.
const ArgCase missing_cases[] = {
    {R"({})", Reader::borrowed, "fetch_api", "endpoint",
     "invalid args `endpoint` for command `fetch_api`: command fetch_api missing required key "
     "endpoint"},
    {R"({"Endpoint": "/x"})", Reader::borrowed, "fetch_api", "endpoint",
     "invalid args `endpoint` for command `fetch_api`: command fetch_api missing required key "
     "endpoint"},
    {R"({"endpoint": "/x"})", Reader::owned, "post_api", "body",
     "invalid args `body` for command `post_api`: command post_api missing required key body"},
    {R"(["endpoint"])", Reader::borrowed, "fetch_api", "endpoint",
     "invalid args `endpoint` for command `fetch_api`: command fetch_api missing required key "
     "endpoint"},
    {R"("endpoint")", Reader::borrowed, "fetch_api", "endpoint",
     "invalid args `endpoint` for command `fetch_api`: command fetch_api missing required key "
     "endpoint"},
    {R"(null)", Reader::owned, "post_api", "body",
     "invalid args `body` for command `post_api`: command post_api missing required key body"},
    {nullptr, Reader::borrowed, "fetch_api", "endpoint",
     "invalid args `endpoint` for command `fetch_api`: command fetch_api expected a value for key "
     "endpoint but the IPC call used a bytes payload"},
    {nullptr, Reader::owned, "post_api", "body",
     "invalid args `body` for command `post_api`: command post_api expected a value for key body "
     "but the IPC call used a bytes payload"},
};

// A payload that is not an object, such as an array, string or null, reports a missing key rather
// than a type error. Key matching is case-sensitive. Bytes are never parsed, even when they read
// as "{}".
TEST(ReadTextArg, ReportsMissingKeysAndBytesPayloads) {
  for (const ArgCase& c : missing_cases) {
    SCOPED_TRACE(c.payload ? c.payload : "<bytes>");
    const auto message = c.payload ? message_with(nlohmann::json::parse(c.payload))
                                   : message_with(std::vector<std::uint8_t>{'{', '}'});
    const auto result = read(c, message);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().value, nlohmann::json(c.error));
  }
}

// A command reading `endpoint` and then `body` stops at the first failure.
TEST(ReadTextArg, FirstFailureInReadingOrderIsTheOneReported) {
  // In each case the first read to fail is reported. For example, when endpoint is 5, the body
  // problem is never reached.
  const std::pair<const char*, const char*> cases[] = {
      {"{}",
       "invalid args `endpoint` for command `post_api`: command post_api missing required "
       "key endpoint"},
      {nullptr,
       "invalid args `endpoint` for command `post_api`: command post_api expected a "
       "value for key endpoint but the IPC call used a bytes payload"},
      {R"({"endpoint": 5, "body": {}})",
       "invalid args `endpoint` for command `post_api`: invalid "
       "type: integer `5`, expected a borrowed string"},
      {R"({"endpoint": "/x"})",
       "invalid args `body` for command `post_api`: command post_api "
       "missing required key body"},
  };
  for (const auto& [payload, error] : cases) {
    SCOPED_TRACE(payload ? payload : "<bytes>");
    const auto message = payload ? message_with(nlohmann::json::parse(payload))
                                 : message_with(std::vector<std::uint8_t>{});
    // first_failure would stay empty only if both reads succeeded. Every case here fails one of
    // them. The bytes case uses an empty byte payload and still gets the bytes message.
    std::optional<nlohmann::json> first_failure;
    if (auto endpoint = read_text_arg({std::nullopt, "post_api", "endpoint", message, no_grants});
        !endpoint) {
      first_failure = endpoint.error().value;
    } else if (auto body =
                   read_owned_text_arg({std::nullopt, "post_api", "body", message, no_grants});
               !body) {
      first_failure = body.error().value;
    }
    EXPECT_EQ(first_failure, nlohmann::json(error));
  }
}

TEST(ReadTextArg, BorrowsFromThePayload) {
  const auto message =
      message_with(nlohmann::json::parse(R"({"endpoint": "/items?x=\u00e9\u0000"})"));
  const auto view = read_text_arg({std::nullopt, "fetch_api", "endpoint", message, no_grants});
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(*view, std::string_view("/items?x=\xc3\xa9\0", 12));
  const auto& stored =
      std::get<nlohmann::json>(message.payload)["endpoint"].get_ref<const std::string&>();
  // The view points into the string stored in the payload, so it is valid only while that payload
  // is left unchanged.
  EXPECT_EQ(view->data(), stored.data());
}

TEST(ReadOwnedTextArg, CopiesTheString) {
  auto message = message_with(nlohmann::json::parse(R"({"body": "{\"a\":1}", "other": 1})"));
  const auto body = read_owned_text_arg({std::nullopt, "post_api", "body", message, no_grants});
  ASSERT_TRUE(body.has_value());
  // The payload is replaced after the read, and the owned copy must still hold the text.
  message.payload = nlohmann::json();
  EXPECT_EQ(*body, R"({"a":1})");
}

TEST(TakeTextArg, MovesTheStringOutWithTheReadersErrors) {
  // The string is too long for a short-string buffer, so pointer equality can only come from a
  // move.
  const std::string body(1000, 'b');
  auto message = message_with(nlohmann::json{{"body", body}, {"n", 1}});
  const char* stored =
      std::get<nlohmann::json>(message.payload)["body"].get_ref<const std::string&>().data();
  const auto taken = take_text_arg({std::nullopt, "post_api", "body", message, no_grants}, message);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(*taken, body);
  EXPECT_EQ(taken->data(), stored);  // moved, not copied
  // After the move the key remains in the payload with an empty string value.
  EXPECT_EQ(std::get<nlohmann::json>(message.payload)["body"], "");

  // take_text_arg reports type errors in the owned reader's wording, "expected a string".
  const auto wrong_type =
      take_text_arg({std::nullopt, "post_api", "n", message, no_grants}, message);
  ASSERT_FALSE(wrong_type.has_value());
  EXPECT_EQ(wrong_type.error().value,
            "invalid args `n` for command `post_api`: invalid type: integer `1`, expected a "
            "string");
}

TEST(ReadTextArg, UndecodedArgumentsAreAHandlersMistake) {
  // ArgsText is argument text not yet parsed into JSON. The reader does not parse it and reports
  // it as undecoded instead.
  const auto message = message_with(ArgsText{R"({"endpoint":"/x"})"});
  const auto read = read_text_arg({std::nullopt, "fetch_api", "endpoint", message, no_grants});
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().value,
            "invalid args `endpoint` for command `fetch_api`: command fetch_api expected a value "
            "for key endpoint but the IPC call's arguments were not decoded");
}

}  // namespace
}  // namespace orrel
