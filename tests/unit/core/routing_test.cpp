/*
 * Tests how handle_page_message routes one page message. A message whose invoke key differs from
 * the app's is dropped with no answer. Plugin commands must pass the grant test, and so must
 * application commands once an app manifest exists; the channel fetch command is exempt. Each
 * Routing test builds an app with start, sends messages built by message, and reads the answers
 * collected in answers, while recording shows which requests reached the application handler. The
 * remaining tests cover the default builder, its Z85 invocation key, the checks in make_app_state
 * and the order of steps in set_up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <orrel/builtin_plugins.hpp>
#include <orrel/json_string.hpp>
#include <orrel/shell.hpp>

#include "answers.hpp"
#include "z85.hpp"

namespace orrel {
namespace {

using testing::Answer;
using testing::Answers;
using testing::TestWebview;

// Each listed command is allowed only for the window labelled "main", from any origin, with empty
// webview and scope lists. A duplicate name rewrites the same map entry, so it adds nothing.
// app_manifest sets has_app_manifest, which the tests below show puts application commands to the
// grant test as well.
ResolvedGrants granting(std::vector<std::string> commands, bool app_manifest = false) {
  ResolvedGrants grants;
  for (auto& command : commands) {
    grants.allowed_commands[command] = {
        {.windows = {"main"}, .webviews = {}, .origins = {"*"}, .scope = {}}};
  }
  grants.has_app_manifest = app_manifest;
  return grants;
}

class Routing : public ::testing::Test {
 protected:
  // Must run before message or send, since both read app. The default builder keeps its key and
  // setup hook; only the handler is swapped, and the grants become the permission catalogue.
  void start(ResolvedGrants grants, CommandHandler handler = default_command_handler) {
    AppBuilder builder = build_default_app();
    builder.command_handler = std::move(handler);
    AppContext context;
    context.permissions = new_permission_catalogue({}, std::move(grants));
    auto made = make_app_state(std::move(builder), std::move(context), builtin_plugins());
    ASSERT_TRUE(made.has_value());
    app = std::move(*made);
  }

  // Every message carries the app's own invoke key, callback 11 and error 12, and a responder that
  // records into answers, so each test can check that an answer echoes these. webview is read at
  // call time, so a test that reassigns it changes the sender of later messages.
  PageMessage message(std::string command, Payload payload = nlohmann::json::object()) {
    return PageMessage{.webview = webview,
                       .invoke_key = app->invoke_key(),
                       .command = std::move(command),
                       .payload = std::move(payload),
                       .headers = {},
                       .callback = 11,
                       .error = 12,
                       .origin = "http://localhost:8080",
                       .responder = answers.responder()};
  }

  // Sends the command and returns the one answer it got.
  Answer send(std::string command) {
    // answers accumulates over a whole test, so the count is taken first; expecting exactly one
    // more catches both silence and a second answer.
    const std::size_t before = answers.size();
    handle_page_message(*app, message(std::move(command)));
    auto all = answers.all();
    EXPECT_EQ(all.size(), before + 1);
    // With no answers at all the EXPECT above has already failed, and an empty Answer keeps the
    // caller from reading back() of an empty list.
    return all.empty() ? Answer{} : all.back();
  }

  // A handler that records the requests it is given and handles none.
  CommandHandler recording() {
    // Returning false declines the request, so the router answers it with "Command ... not found",
    // as the tables below expect.
    return [this](CommandRequest request) {
      seen.push_back(std::move(request));
      return false;
    };
  }

  // Labelled "main" to match the only window that granting allows.
  std::shared_ptr<TestWebview> webview = std::make_shared<TestWebview>("main", "main");
  std::unique_ptr<AppState> app;
  Answers answers;
  std::vector<CommandRequest> seen;
};

// A command name and the exact rejection text its answer must carry.
struct RouteCase {
  const char* command;
  const char* rejection;
};

// With no grant at all, as the application runs.
const RouteCase ungranted[] = {
    {"plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"},
    {"plugin:window|start_dragging", "Command plugin:window|start_dragging not allowed by ACL"},
    {"plugin:window|internal_toggle_maximize",
     "Command plugin:window|internal_toggle_maximize not allowed by ACL"},
    {"plugin:app|version", "Command plugin:app|version not allowed by ACL"},
    {"plugin:window", "Command plugin:window not allowed by ACL"},
    {"plugin:", "Command plugin: not allowed by ACL"},
    {"plugin:nosuch|x", "Command plugin:nosuch|x not allowed by ACL"},
    // One character off the channel fetch, one longer, one shorter.
    {"plugin:__ORREL_CHANNEL__|fetcH", "Command plugin:__ORREL_CHANNEL__|fetcH not allowed by ACL"},
    {"plugin:__ORREL_CHANNEL_-|fetch", "Command plugin:__ORREL_CHANNEL_-|fetch not allowed by ACL"},
    {"plugin:__ORREL_CHANNEL__|fetchx",
     "Command plugin:__ORREL_CHANNEL__|fetchx not allowed by ACL"},
    {"plugin:__ORREL_CHANNEL__|fetch|",
     "Command plugin:__ORREL_CHANNEL__|fetch| not allowed by ACL"},
    {"plugin:__ORREL_CHANNEL__|fetc", "Command plugin:__ORREL_CHANNEL__|fetc not allowed by ACL"},
    {"plugin:__ORREL_CHANNEL__|", "Command plugin:__ORREL_CHANNEL__| not allowed by ACL"},
    // Not plugin commands: the application's handler answers them.
    {"Plugin:window|set_title", "Command Plugin:window|set_title not found"},
    {"plugin window|set_title", "Command plugin window|set_title not found"},
    {"version", "Command version not found"},
    {"Fetch_api", "Command Fetch_api not found"},
    {"", "Command  not found"},
    // The channel fetch passes the test; no channel exists.
    {"plugin:__ORREL_CHANNEL__|fetch",
     "channel id missing: the request has no Orrel-Channel-Id header"},
};

// With no grants, every command beginning exactly with "plugin:" is refused by the ACL before any
// plugin sees it, except the exact channel fetch. Changing the case or the separator makes it an
// application command, which goes to the handler, and the handler declines it.
TEST_F(Routing, UngrantedCommands) {
  start({}, recording());
  for (const RouteCase& c : ungranted) {
    SCOPED_TRACE(c.command);
    const Answer answer = send(c.command);
    // Each rejection must also echo the command, the ids 11 and 12 from message, and the sending
    // webview.
    EXPECT_EQ(answer.rejection(), nlohmann::json(c.rejection));
    EXPECT_EQ(answer.command, c.command);
    EXPECT_EQ(answer.callback, 11u);
    EXPECT_EQ(answer.error, 12u);
    EXPECT_EQ(answer.webview, webview);
  }
  // Only application commands reached the handler.
  std::vector<std::string> names;
  // seen fills in arrival order, so the expected list also proves each application command reached
  // the handler once and in table order.
  for (const auto& request : seen) names.push_back(request.message.command);
  EXPECT_EQ(names, (std::vector<std::string>{"Plugin:window|set_title", "plugin window|set_title",
                                             "version", "Fetch_api", ""}));
}

// With grants, plugin commands get past the test and meet the groups.
const RouteCase granted[] = {
    {"plugin:window|set_title", "Command set_title not found"},
    {"plugin:window|a|b", "Command a not found"},
    {"plugin:window", "Command  not found"},
    {"plugin:app|version", "Command version not found"},
    {"plugin:nosuch|x", "plugin nosuch not found"},
    {"plugin:|x", "plugin  not found"},
    {"plugin:__ORREL_CHANNEL__|other", "Command other not found"},
};

// Once granted, a command gets past the ACL and is split up. The text between "plugin:" and the
// first '|' names the plugin, and the next '|'-delimited part names its command. So
// "plugin:window|a|b" asks window for a, and "plugin:window" asks it for an empty command.
TEST_F(Routing, GrantedPluginCommands) {
  std::vector<std::string> names;
  for (const RouteCase& c : granted) names.push_back(c.command);
  start(granting(names), recording());
  for (const RouteCase& c : granted) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(send(c.command).rejection(), nlohmann::json(c.rejection));
  }
  // No plugin command falls through to the application handler, even when the plugin or its
  // command is unknown.
  EXPECT_TRUE(seen.empty());
}

// With a channel id header, the channel fetch gets as far as the channel lookup, and the rejection
// names the id instead of reporting it missing.
TEST_F(Routing, ChannelFetchNamesTheUnknownChannel) {
  start({});
  auto m = message(std::string(channel_fetch_command));
  m.headers = {{"orrel-channel-id", "42"}};
  handle_page_message(*app, std::move(m));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers.all()[0].rejection(), nlohmann::json("channel 42 not found"));
}

// The handler answers only "fetch_api", through the resolver in its request, and claims it by
// returning true. The checks then show that the request carries the page message unchanged, plus
// the app's state manager, and no grants when the app has no manifest.
TEST_F(Routing, ApplicationCommandReachesTheHandlerWhole) {
  start({}, [this](CommandRequest request) {
    if (request.message.command != "fetch_api") return false;
    auto& resolver = request.resolver;
    resolve_command(resolver.webview, resolver.responder, *encode_json_string("ok"),
                    resolver.command, resolver.callback, resolver.error);
    seen.push_back(std::move(request));
    return true;
  });
  auto m = message("fetch_api", nlohmann::json{{"endpoint", "/items"}});
  m.headers = {{"X-Test", "1"}};
  handle_page_message(*app, std::move(m));

  ASSERT_EQ(seen.size(), 1u);
  const CommandRequest& request = seen[0];
  EXPECT_EQ(request.message.webview, webview);
  EXPECT_EQ(request.message.state, app->state_manager());
  EXPECT_NE(request.message.state, nullptr);
  EXPECT_EQ(std::get<nlohmann::json>(request.message.payload),
            (nlohmann::json{{"endpoint", "/items"}}));
  EXPECT_EQ(request.message.headers, (Headers{{"X-Test", "1"}}));
  EXPECT_EQ(request.resolver.command, "fetch_api");
  EXPECT_EQ(request.resolver.callback, 11u);
  EXPECT_EQ(request.resolver.error, 12u);
  EXPECT_EQ(request.grants, std::nullopt);

  const auto all = answers.all();
  ASSERT_EQ(all.size(), 1u);
  // The body is the JSON encoding of "ok". There is exactly one answer, so the router added none
  // of its own after the handler claimed the call.
  EXPECT_EQ(all[0].body(), "\"ok\"");
}

// A byte payload stays the byte-vector alternative of Payload all the way to the handler; it is
// not turned into JSON.
TEST_F(Routing, RawBytesPayloadReachesTheHandler) {
  start({}, recording());
  handle_page_message(*app, message("cmd", std::vector<std::uint8_t>{1, 2, 3}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(seen[0].message.payload),
            (std::vector<std::uint8_t>{1, 2, 3}));
}

// A handler that returns true owns the answer, and while it holds the request nothing is sent.
TEST_F(Routing, HandledCommandIsLeftToTheHandlerUntilItLetsGo) {
  start({}, [this](CommandRequest request) {
    seen.push_back(std::move(request));
    return true;
  });
  handle_page_message(*app, message("fetch_api"));
  EXPECT_EQ(answers.size(), 0u);
  // The handler drops its request unanswered: the call still settles.
  seen.clear();
  const auto all = answers.all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].rejection(), nlohmann::json("Command fetch_api ended without an answer"));
  EXPECT_EQ(all[0].command, "fetch_api");
  EXPECT_EQ(all[0].callback, 11u);
  EXPECT_EQ(all[0].error, 12u);
  EXPECT_EQ(all[0].webview, webview);
}

// The handler answers, then returns false. The router's own "not found" does not go out as well,
// because a responder answers at most once.
TEST_F(Routing, CallIsAnsweredOnceEvenWhenTheHandlerAnswersAndDeclines) {
  start({}, [](CommandRequest request) {
    auto& r = request.resolver;
    resolve_command(r.webview, r.responder, CommandError{"mine"}, r.command, r.callback, r.error);
    return false;
  });
  handle_page_message(*app, message("x"));
  const auto all = answers.all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].rejection(), nlohmann::json("mine"));
}

// With an app manifest, application commands need a grant too. fetch_api has none, so it is
// refused before the handler sees it. post_api is granted, so it reaches the handler with its one
// grant entry attached, and the handler then declines it.
TEST_F(Routing, ApplicationManifestPutsApplicationCommandsToTheTest) {
  start(granting({"post_api"}, /*app_manifest=*/true), recording());
  EXPECT_EQ(send("fetch_api").rejection(), nlohmann::json("Command fetch_api not allowed by ACL"));
  EXPECT_TRUE(seen.empty());

  EXPECT_EQ(send("post_api").rejection(), nlohmann::json("Command post_api not found"));
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_TRUE(seen[0].grants.has_value());
  EXPECT_EQ(seen[0].grants->size(), 1u);
  // The channel fetch stays exempt.
  EXPECT_EQ(send(std::string(channel_fetch_command)).rejection(),
            nlohmann::json("channel id missing: the request has no Orrel-Channel-Id header"));
}

// Assigned after start but before send, so the message comes from window "other", which the
// "main"-only grant does not cover.
TEST_F(Routing, GrantsHoldOnlyForTheirWindow) {
  start(granting({"plugin:window|set_title"}));
  webview = std::make_shared<TestWebview>("other", "other");
  EXPECT_EQ(send("plugin:window|set_title").rejection(),
            nlohmann::json("Command plugin:window|set_title not allowed by ACL"));
}

// A wrong key must drop the message silently, whether it is a plugin command or not. The wrong
// keys tried are an empty key, one with its last character changed, one a character longer and one
// a character shorter.
TEST_F(Routing, MessageWithAnotherKeyIsDroppedUnanswered) {
  start({}, recording());
  const std::string key = app->invoke_key();
  std::string one_off = key;
  // Choosing 'b' when the last character is 'a', and 'a' otherwise, makes the key differ whatever
  // that character was.
  one_off.back() = one_off.back() == 'a' ? 'b' : 'a';
  for (const std::string& wrong : {std::string(), one_off, key + "x", key.substr(1)}) {
    auto m = message("fetch_api");
    m.invoke_key = wrong;
    handle_page_message(*app, std::move(m));
  }
  auto m = message("plugin:window|set_title");
  m.invoke_key = one_off;
  handle_page_message(*app, std::move(m));
  EXPECT_EQ(answers.size(), 0u);
  EXPECT_TRUE(seen.empty());

  // Nothing is kept for such a message: its answer function is let go of
  // at once, never called.
  auto held = std::make_shared<int>(0);
  // Only held's copy inside the responder's lambda keeps it alive. Expiry therefore proves the
  // router destroyed the responder, and called staying false proves it never invoked it.
  std::weak_ptr<int> watch = held;
  bool called = false;
  auto stranger = message("fetch_api");
  stranger.invoke_key = one_off;
  stranger.responder = CommandResponder(
      [held = std::move(held), &called](const WebviewHandle&, InvokeOutcome, const std::string&,
                                        std::uint32_t, std::uint32_t) { called = true; });
  handle_page_message(*app, std::move(stranger));
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(called);
}

// The default handler is the plain function default_command_handler, which declines an empty
// request. A captureless lambda stored as a function pointer can be read back through target the
// same way.
TEST(AppBuilder, DefaultsAndReplacedHandler) {
  AppBuilder builder = build_default_app();
  using Plain = bool (*)(CommandRequest);
  ASSERT_NE(builder.command_handler.target<Plain>(), nullptr);
  EXPECT_EQ(*builder.command_handler.target<Plain>(), &default_command_handler);
  EXPECT_FALSE(builder.command_handler(CommandRequest{}));

  const Plain replacement = [](CommandRequest) { return true; };
  builder.command_handler = replacement;
  EXPECT_EQ(*builder.command_handler.target<Plain>(), replacement);
  // The default builder always supplies a setup hook.
  ASSERT_TRUE(builder.setup);
}

// 20 characters is the Z85 length of 16 bytes, since every 4 bytes become 5 characters. Two
// builders must draw different keys.
TEST(AppBuilder, InvocationKeyIsFreshZ85) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  const std::string first = build_default_app().invoke_key;
  const std::string second = build_default_app().invoke_key;
  EXPECT_EQ(first.size(), 20u);
  EXPECT_EQ(first.find_first_not_of(alphabet), std::string::npos);
  EXPECT_NE(first, second);
}

// Checks z85_encode against fixed inputs and their expected outputs; 8 bytes give 10 characters.
TEST(Z85, EncodesTheReferenceVector) {
  const std::uint8_t bytes[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(detail::z85_encode(bytes), "HelloWorld");
  const std::uint8_t ends[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(detail::z85_encode(ends), "00000%nSc0");
}

// make_app_state refuses a window label containing a space, and a builder whose invoke key is
// empty. Labels made only of letters, digits, '-', '/', ':' and '_' pass.
TEST(MakeAppState, RefusesWhatWouldBreakTheShell) {
  AppContext context;
  context.config.app.windows = {WindowSpec{.label = "main window"}};
  auto made = make_app_state(build_default_app(), std::move(context), builtin_plugins());
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(shell_error_text(made.error()),
            "invalid window label `main window`: only letters, digits and the characters -, /, : "
            "and _ are allowed");

  AppBuilder keyless = build_default_app();
  keyless.invoke_key.clear();
  EXPECT_FALSE(make_app_state(std::move(keyless), AppContext{}, builtin_plugins()).has_value());

  AppContext good;
  good.config.app.windows = {WindowSpec{.label = "main"}, WindowSpec{.label = "a-b/c:d_E9"}};
  EXPECT_TRUE(make_app_state(build_default_app(), std::move(good), builtin_plugins()).has_value());
}

// The default setup hook succeeds, and run_setup returns a replaced hook's error unchanged.
TEST(MakeAppState, RunsTheSetupHook) {
  AppBuilder builder = build_default_app();
  EXPECT_TRUE(make_app_state(build_default_app(), AppContext{}, builtin_plugins())
                  .value()
                  ->run_setup()
                  .has_value());
  builder.setup = [](AppState&) -> std::expected<void, ShellError> {
    return std::unexpected(ShellError{"no window", "debug"});
  };
  auto app = make_app_state(std::move(builder), AppContext{}, builtin_plugins());
  EXPECT_EQ(app.value()->run_setup().error().text, "no window");
}

using WindowMaker = std::function<std::expected<void, ShellError>(const WindowSpec&)>;

// The panic message of the set-up step, or nothing when it passed.
std::string set_up_panic(AppState& app, const WindowMaker& create_window) {
  // set_up reports failure by throwing Panic. Returning its message lets tests compare strings,
  // and "" means set_up returned normally.
  try {
    app.set_up(create_window);
  } catch (const Panic& panic) {
    return panic.message();
  }
  return "";
}

// steps is shared so that the hook stored inside the app and the test append to one list. It stays
// alive however long either side holds it.
struct SetUpRecord {
  std::shared_ptr<std::vector<std::string>> steps = std::make_shared<std::vector<std::string>>();
  std::unique_ptr<AppState> app;
};

// Three windows, with b set not to be created. The hook records "hook" and returns hook_result.
SetUpRecord app_to_set_up(std::expected<void, ShellError> hook_result) {
  auto record = SetUpRecord{};
  AppContext context;
  context.config.app.windows = {WindowSpec{.label = "a"}, WindowSpec{.label = "b", .create = false},
                                WindowSpec{.label = "c"}};
  AppBuilder builder = build_default_app();
  builder.setup = [steps = record.steps, hook_result](AppState&) {
    steps->push_back("hook");
    return hook_result;
  };
  record.app = make_app_state(std::move(builder), std::move(context), builtin_plugins()).value();
  return record;
}

// Windows are created in config order, b is skipped, and the hook runs only after every window.
TEST(SetUp, CreatesTheWindowsToCreateInOrderThenRunsTheHook) {
  auto record = app_to_set_up({});
  auto& steps = *record.steps;
  EXPECT_EQ(set_up_panic(*record.app,
                         [&steps](const WindowSpec& window) -> std::expected<void, ShellError> {
                           steps.push_back(window.label);
                           return {};
                         }),
            "");
  EXPECT_EQ(steps, (std::vector<std::string>{"a", "c", "hook"}));
}

// The first failing window stops set_up before window c and before the hook. The panic message
// prefixes the error text with "Failed to setup app: ".
TEST(SetUp, AFailureIsThePanicFailedToSetupApp) {
  auto failing_window = app_to_set_up({});
  auto& steps = *failing_window.steps;
  EXPECT_EQ(set_up_panic(*failing_window.app,
                         [&steps](const WindowSpec& window) -> std::expected<void, ShellError> {
                           steps.push_back(window.label);
                           return std::unexpected(ShellError{"no window", "debug"});
                         }),
            "Failed to setup app: no window");
  EXPECT_EQ(steps, std::vector<std::string>{"a"});

  auto failing_hook = app_to_set_up(std::unexpected(ShellError{"no hook", "debug"}));
  EXPECT_EQ(set_up_panic(*failing_hook.app,
                         [](const WindowSpec&) -> std::expected<void, ShellError> { return {}; }),
            "Failed to setup app: no hook");
  // Here the window callback records nothing, so "hook" alone shows the hook ran, and that it was
  // the step that failed.
  EXPECT_EQ(*failing_hook.steps, std::vector<std::string>{"hook"});
}

}  // namespace
}  // namespace orrel
