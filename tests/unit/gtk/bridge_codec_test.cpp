// The wire form between the page script and the shell, against a real
// JavaScriptCore context (no display needed). The messages are made by the
// real IPC internals script, with a stand-in for WebKit's message channel.

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <memory>
#include <orrel/args.hpp>
#include <orrel/json_string.hpp>
#include <string>

#include "page_codec.hpp"
#include "startup_scripts.hpp"

namespace orrel::gtk {
namespace {

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using ValuePtr = std::unique_ptr<JSCValue, Unref>;

// One context for the whole run: a JavaScriptCore VM is never torn down, as
// in the shell (its teardown trips UBSan's vptr check inside JSC itself).
JSCContext* shared_context() {
  static JSCContext* const context = jsc_context_new();
  return context;
}

class BridgeCodec : public ::testing::Test {
 protected:
  void SetUp() override {
    run(R"(
      var window = this;
      window.top = window;
      var sent = [];
      window.webkit = { messageHandlers: { orrel: {
        postMessage(message) { sent.push(message); return new Promise(() => {}); } } } };
    )");
    const auto script = ipc_internals_script("key-of-this-run");
    run(script.c_str());
  }

  ValuePtr run(const char* code) {
    ValuePtr value(jsc_context_evaluate(context_, code, -1));
    if (JSCException* thrown = jsc_context_get_exception(context_)) {
      ADD_FAILURE() << jsc_exception_get_message(thrown) << " in " << code;
      jsc_context_clear_exception(context_);
    }
    return value;
  }

  // What the page script posts for invoke(cmd, <args expression>).
  ValuePtr posted(const std::string& args, const std::string& command = "'cmd'") {
    run(("sent = []; window.__ORREL_IPC__.invoke(" + command + ", " + args + ");").c_str());
    return run("sent[0]");
  }

  std::string json_of(JSCValue* value) {
    std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_json(value, 0), g_free);
    return text ? text.get() : "<none>";
  }

  JSCContext* context_ = shared_context();
};

// The arguments as the worker that runs the call decodes them.
Payload args_of(DecodedMessage& message) {
  CommandRequest request;
  request.message.payload = std::move(message.payload);
  EXPECT_TRUE(decode_args(request));
  return std::move(request.message.payload);
}

// A call whose arguments the worker finds undecodable: it settles with no
// value, its answer function released uncalled, as if it had been dropped.
bool released_uncalled(DecodedMessage& message) {
  bool called = false;
  CommandRequest request;
  request.message.payload = std::move(message.payload);
  request.resolver.responder =
      CommandResponder([&called](const WebviewHandle&, InvokeOutcome, const std::string&,
                                 std::uint32_t, std::uint32_t) { called = true; });
  request.resolver.responder.reject_if_unanswered(nullptr, "cmd", 1, 2);
  const bool decoded = decode_args(request);
  request = {};
  return !decoded && !called;
}

TEST_F(BridgeCodec, JsonArgumentsArriveAsJson) {
  auto message = decode_page_message(posted(R"({a: 1, s: "ü\u0000\"", list: [true, null]})").get());
  ASSERT_TRUE(message);
  EXPECT_EQ(message->key, "key-of-this-run");
  EXPECT_EQ(message->command, "cmd");
  EXPECT_NE(message->callback, message->error);
  // The main thread hands the text on as it came.
  EXPECT_TRUE(std::holds_alternative<ArgsText>(message->payload));
  const auto args = args_of(*message);
  const auto* json = std::get_if<nlohmann::json>(&args);
  ASSERT_NE(json, nullptr);
  EXPECT_EQ(*json, nlohmann::json::parse(R"({"a":1,"s":"ü\u0000\"","list":[true,null]})"));

  auto empty = decode_page_message(posted("undefined").get());
  ASSERT_TRUE(empty);
  EXPECT_EQ(std::get<nlohmann::json>(args_of(*empty)), nlohmann::json::object());
}

TEST_F(BridgeCodec, EveryByteValueSurvivesARawPayload) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  const char* forms[] = {"new Uint8Array(256).map((_, i) => i)",
                         "new Uint8Array(256).map((_, i) => i).buffer",
                         "new Uint8Array(258).map((_, i) => i - 1).subarray(1, 257)"};
  for (const char* form : forms) {
    auto message = decode_page_message(posted(form).get());
    ASSERT_TRUE(message) << form;
    const auto args = args_of(*message);
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&args);
    ASSERT_NE(bytes, nullptr) << form;
    EXPECT_EQ(*bytes, all) << form;
  }
}

TEST_F(BridgeCodec, EachCallCarriesIdsOfItsOwn) {
  auto first = decode_page_message(posted("{}").get());
  auto second = decode_page_message(posted("{}").get());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->callback, second->callback);
  EXPECT_NE(first->error, second->error);
}

TEST_F(BridgeCodec, MessagesOfAnotherShapeAreRefused) {
  const char* shapes[] = {
      "'just a string'",
      "({key: 'k'})",
      "['k', 'cmd', 1, 2, 0]",
      "[1, 'cmd', 1, 2, 0, '{}']",
      "['k', null, 1, 2, 0, '{}']",
      "['k', 'cmd', -1, 2, 0, '{}']",
      "['k', 'cmd', 1.5, 2, 0, '{}']",
      "['k', 'cmd', 4294967296, 2, 0, '{}']",
      "['k', 'cmd', '1', 2, 0, '{}']",
      "['k', 'cmd', 1, 2, 7, '{}']",
      "['k', 'cmd', 1, 2, 0.5, '{}']",
      "['k', 'cmd', 1, 2, 0, '{}', 'one more']",
      "['k', 'cmd', 1, 2, 0, {}]",
  };
  for (const char* shape : shapes) {
    EXPECT_FALSE(decode_page_message(run((std::string("(") + shape + ")").c_str()).get())) << shape;
  }
  EXPECT_TRUE(decode_page_message(run("(['k', 'cmd', 4294967295, 0, 0, '1'])").get()));

  // Arguments are read on the worker: there, a text that is no JSON, or no
  // string of byte values, lets the call go with no value all the same.
  const char* undecodable[] = {
      "['k', 'cmd', 1, 2, 0, '{not json']",
      "['k', 'cmd', 1, 2, 1, '\\u0100']",
      "['k', 'cmd', 1, 2, 1, '\\u20ac']",
  };
  for (const char* shape : undecodable) {
    auto message = decode_page_message(run((std::string("(") + shape + ")").c_str()).get());
    ASSERT_TRUE(message) << shape;
    EXPECT_TRUE(released_uncalled(*message)) << shape;
  }
}

// A JavaScript string may hold a lone surrogate, which UTF-8 cannot carry:
// such a text never arrives cut short as if it were whole.
TEST_F(BridgeCodec, LoneSurrogatesNeverPassForWholeTexts) {
  const std::string replacement = "\xEF\xBF\xBD";
  auto command = decode_page_message(posted("{endpoint: '/x'}", "'fetch_api\\uD800'").get());
  ASSERT_TRUE(command);
  EXPECT_EQ(command->command, "fetch_api" + replacement);
  EXPECT_FALSE(command->rejection);

  auto key = decode_page_message(run("(['key-of-this-run\\uDC00', 'cmd', 1, 2, 0, '{}'])").get());
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, "key-of-this-run" + replacement);

  const std::pair<const char*, std::string> arguments[] = {
      {"{endpoint: '/echo\\uD800'}", "endpoint"},
      {"{endpoint: '/x', body: 'x\\uDC00'}", "body"},
      {"{endpoint: '/x', ['k\\uD800']: 1}", "k" + replacement},
      {"{endpoint: '/x', body: '\\uDE00\\uD83D'}", "body"},
  };
  for (const auto& [args, name] : arguments) {
    SCOPED_TRACE(args);
    auto message = decode_page_message(posted(args).get());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->rejection, "invalid args `" + name +
                                      "` for command `cmd`: the text holds an unpaired "
                                      "surrogate, which has no UTF-8 form");
  }

  // Valid texts, pairs and U+FFFD among them, arrive byte for byte.
  auto whole = decode_page_message(
      posted("{s: '\\uD83D\\uDE00 \\uFFFD \\u0000 \\u00e9'}", "'cmd\\uD83D\\uDE00'").get());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->command, "cmd\xF0\x9F\x98\x80");
  EXPECT_FALSE(whole->rejection);
  EXPECT_EQ(std::get<nlohmann::json>(args_of(*whole)),
            (nlohmann::json{
                {"s", "\xF0\x9F\x98\x80 " + replacement + std::string(" \0 ", 3) + "\xC3\xA9"}}));

  EXPECT_FALSE(decode_page_message(run("(['k', 'cmd', 1, 2, 1, 'ab\\uD800'])").get()));
}

TEST_F(BridgeCodec, AnswersBecomeValuesOrErrorMessages) {
  auto text = encode_answer(context_, ResponseBody{R"("a \"quoted\" text")"});
  ASSERT_NE(text.value, nullptr);
  ValuePtr text_value(text.value);
  EXPECT_TRUE(jsc_value_is_string(text_value.get()));
  EXPECT_EQ(json_of(text_value.get()), R"("a \"quoted\" text")");

  auto object = encode_answer(context_, ResponseBody{R"({"n":1,"list":[1,2]})"});
  ASSERT_NE(object.value, nullptr);
  ValuePtr object_value(object.value);
  EXPECT_EQ(json_of(object_value.get()), R"({"n":1,"list":[1,2]})");

  auto bytes = encode_answer(context_, ResponseBody{std::vector<std::uint8_t>{0, 7, 255}});
  ASSERT_NE(bytes.value, nullptr);
  ValuePtr bytes_value(bytes.value);
  EXPECT_EQ(json_of(bytes_value.get()), "[0,7,255]");

  auto failure = encode_answer(context_, CommandError{nlohmann::json("it broke")});
  EXPECT_EQ(failure.value, nullptr);
  EXPECT_EQ(failure.error_message, R"("it broke")");
}

TEST_F(BridgeCodec, AnAnswerThatIsNoJsonRejectsTheCall) {
  const std::string not_json[] = {"{", "", "1 2", std::string("1\0 2", 4), "\"\xff\""};
  for (const auto& body : not_json) {
    auto answer = encode_answer(context_, ResponseBody{body});
    EXPECT_EQ(answer.value, nullptr) << body;
    if (answer.value != nullptr) g_object_unref(answer.value);
    EXPECT_EQ(answer.error_message, R"("the command's answer is not valid JSON")") << body;
  }
}

TEST_F(BridgeCodec, AnErrorTextThatIsNoUtf8StillParses) {
  auto failure = encode_answer(context_, CommandError{nlohmann::json("bad \xff byte")});
  EXPECT_TRUE(nlohmann::json::accept(failure.error_message)) << failure.error_message;
}

TEST(IpcInternalsScript, TheKeyIsAStringLiteral) {
  const auto script = ipc_internals_script(R"(a"b\c</script>)");
  EXPECT_EQ(script.find("__ORREL_INVOKE_KEY__"), std::string::npos);
  EXPECT_NE(script.find(R"("a\"b\\c</script>")"), std::string::npos);
}

// A string answer reaches the page as its text, without JavaScriptCore's
// JSON parser: the page must get the very value that parser would make.
TEST_F(BridgeCodec, AStringAnswerIsTheValueJsonWouldGive) {
  std::string records;
  for (int i = 0; records.size() < (1u << 20); ++i) {
    records += "{\"id\":" + std::to_string(i) + ",\"note\":\"caf\xc3\xa9 \\\"q\\\"\\n\"},";
  }
  const struct {
    std::string json;
    PreparedAnswer::Kind kind;
  } cases[] = {
      {R"("")", PreparedAnswer::Kind::text},
      {R"("a \"quoted\" text \\ \/ \b\f\n\r\t")", PreparedAnswer::Kind::text},
      {R"("nul \u0000 inside, \u00e9 \u20ac \ud83d\ude00")", PreparedAnswer::Kind::text},
      {"\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", PreparedAnswer::Kind::text},
      {std::get<std::string>(encode_json_string(records)->value), PreparedAnswer::Kind::text},
      // JavaScriptCore's own: a lone surrogate, which UTF-8 cannot carry,
      // and whatever is not one string value.
      {R"("lone \ud800 surrogate")", PreparedAnswer::Kind::json},
      {R"(["a"])", PreparedAnswer::Kind::json},
      {R"( "spaced" )", PreparedAnswer::Kind::json},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json.substr(0, 60));
    auto prepared = prepare_answer(ResponseBody{c.json});
    EXPECT_EQ(prepared.kind, c.kind);
    auto answer = encode_answer(context_, std::move(prepared));
    ASSERT_NE(answer.value, nullptr);
    ValuePtr value(answer.value);
    ValuePtr parsed(jsc_value_new_from_json(context_, c.json.c_str()));
    EXPECT_EQ(json_of(value.get()), json_of(parsed.get()));
  }
}

// A text answer becomes the page's string as it is, NULs and all; one that
// is not UTF-8 (a producer's fault) rejects the call, as JSON would.
TEST_F(BridgeCodec, ATextAnswerIsTheStringItHolds) {
  const std::string texts[] = {"", "plain", std::string("nul \0 inside", 13),
                               "caf\xc3\xa9 \xf0\x9f\x98\x80 \"q\" \\ \n"};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    auto prepared = prepare_answer(ResponseBody{ResponseText{text}});
    EXPECT_EQ(prepared.kind, PreparedAnswer::Kind::text);
    auto answer = encode_answer(context_, std::move(prepared));
    ASSERT_NE(answer.value, nullptr);
    ValuePtr value(answer.value);
    EXPECT_EQ(json_of(value.get()), std::get<std::string>(encode_json_string(text)->value));
  }
  auto broken = encode_answer(context_, ResponseBody{ResponseText{"ab\xff"}});
  EXPECT_EQ(broken.value, nullptr);
  EXPECT_EQ(broken.error_message, R"("the command's answer is not valid JSON")");
}

}  // namespace
}  // namespace orrel::gtk
