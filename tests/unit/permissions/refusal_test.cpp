/*
 * Sends page messages through handle_page_message to an app state built from the program's own
 * context. It checks which commands are refused before they reach the application handler. The
 * Refusal fixture installs a handler that records each request and declines it, so a command that
 * passes the permission test shows up in seen and is answered as not found. With the default
 * catalogue every built-in command is refused, while the bridge commands pass without grants. Once
 * an application manifest is recorded, the bridge commands are refused too.
 */
#include <gtest/gtest.h>

#include <lumra/app_context.hpp>
#include <orrel/builtin_permissions.hpp>
#include <orrel/builtin_plugins.hpp>
#include <orrel/shell.hpp>
#include <ranges>
#include <string>
#include <vector>

#include "answers.hpp"
#include "expected_catalogue.hpp"

namespace orrel {
namespace {

using testing::Answers;
using testing::TestWebview;

// Every built-in command as a page invokes it: "plugin:<group>|<command>".
std::vector<std::string> builtin_full_names() {
  std::vector<std::string> names;
  for (const auto& expected : testing::expected_manifests) {
    const std::string_view manifest = expected.name;
    // Skips "core", which has no commands of its own; substr(5) drops the "core:" prefix from the
    // rest.
    if (!manifest.starts_with("core:")) continue;
    for (const auto word : std::views::split(expected.commands, ' ')) {
      names.push_back("plugin:" + std::string(manifest.substr(5)) + "|" +
                      std::string(word.begin(), word.end()));
    }
  }
  return names;
}

// The shell's permission test against the context the program builds, with
// an application handler that records what reaches it and handles nothing.
class Refusal : public ::testing::Test {
 protected:
  // This must run before rejection_of, which dereferences app.
  void start(AppContext context) {
    AppBuilder builder = build_default_app();
    // Returning false leaves the request unhandled, and the tests below expect a "not found"
    // rejection for such a command.
    builder.command_handler = [this](CommandRequest request) {
      seen.push_back(std::move(request));
      return false;
    };
    auto made = make_app_state(std::move(builder), std::move(context), builtin_plugins());
    ASSERT_TRUE(made.has_value());
    app = std::move(*made);
  }

  nlohmann::json rejection_of(const std::string& command) {
    // Counting answers before the send checks that each message gets exactly one answer. A missing
    // or extra answer yields null JSON rather than some other rejection.
    const std::size_t before = answers.size();
    handle_page_message(*app, PageMessage{.webview = webview,
                                          .invoke_key = app->invoke_key(),
                                          .command = command,
                                          .payload = nlohmann::json{{"endpoint", "/items"}},
                                          .headers = {},
                                          .callback = 1,
                                          .error = 2,
                                          .origin = "http://localhost:8080",
                                          .responder = answers.responder()});
    const auto all = answers.all();
    EXPECT_EQ(all.size(), before + 1) << command;
    return all.size() == before + 1 ? all.back().rejection() : nlohmann::json();
  }

  std::vector<std::string> seen_names() const {
    std::vector<std::string> names;
    for (const auto& request : seen) names.push_back(request.message.command);
    return names;
  }

  std::shared_ptr<TestWebview> webview = std::make_shared<TestWebview>("main", "main");
  std::unique_ptr<AppState> app;
  Answers answers;
  std::vector<CommandRequest> seen;
};

TEST_F(Refusal, EveryBuiltinCommandIsRefusedAndTheBridgeCommandsPass) {
  start(build_app_context());
  const std::vector<std::string> builtins = builtin_full_names();
  ASSERT_EQ(builtins.size(), 159u);
  for (const std::string& full : builtins) {
    // Each built-in command gets the ACL message, and seen stays empty, so none of them reached
    // the handler.
    EXPECT_EQ(rejection_of(full), nlohmann::json("Command " + full + " not allowed by ACL"));
  }
  EXPECT_TRUE(seen.empty());

  // The channel fetch command gets past the permission test and fails on the missing channel
  // header instead.
  EXPECT_EQ(rejection_of(std::string(channel_fetch_command)),
            nlohmann::json("channel id missing: the request has no Orrel-Channel-Id header"));

  // Unhandled by this recording handler, so "not found"; the point is that
  // they got past the test and reached it without grants.
  EXPECT_EQ(rejection_of("fetch_api"), nlohmann::json("Command fetch_api not found"));
  EXPECT_EQ(rejection_of("post_api"), nlohmann::json("Command post_api not found"));
  EXPECT_EQ(rejection_of("version"), nlohmann::json("Command version not found"));
  EXPECT_EQ(seen_names(), (std::vector<std::string>{"fetch_api", "post_api", "version"}));
  // The bridge commands reached the handler with no grants attached.
  for (const auto& request : seen) EXPECT_EQ(request.grants, std::nullopt);
}

TEST_F(Refusal, AnApplicationManifestPutsTheBridgeCommandsToTheTest) {
  AppContext context = build_app_context();
  // The manifests are the same and the grants are empty, but has_app_manifest is set, so the
  // bridge commands now need grants like any other command.
  context.permissions = new_permission_catalogue(builtin_permission_manifests(),
                                                 ResolvedGrants{.allowed_commands = {},
                                                                .denied_commands = {},
                                                                .command_scopes = {},
                                                                .global_scopes = {},
                                                                .has_app_manifest = true});
  start(std::move(context));
  for (const char* command : {"fetch_api", "post_api", "version"}) {
    EXPECT_EQ(rejection_of(command),
              nlohmann::json("Command " + std::string(command) + " not allowed by ACL"));
  }
  EXPECT_EQ(rejection_of("plugin:window|set_title"),
            nlohmann::json("Command plugin:window|set_title not allowed by ACL"));
  // Even with an application manifest recorded, the channel fetch command still gets past the
  // permission test.
  EXPECT_EQ(rejection_of(std::string(channel_fetch_command)),
            nlohmann::json("channel id missing: the request has no Orrel-Channel-Id header"));
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace orrel
