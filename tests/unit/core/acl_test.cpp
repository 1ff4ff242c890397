/*
 * Tests that new_permission_catalogue keeps the manifests and resolved grants it is given and
 * makes one scope state per command scope. Also tests how find_command_grants matches a command
 * against window, webview and origin, with denied grants taking precedence over allowed ones.
 */
#include <gtest/gtest.h>

#include <orrel/acl.hpp>

namespace orrel {
namespace {

// Builds a grant for the listed windows and origins, with no webviews and no scope id.
ResolvedCommandGrant grant(std::vector<std::string> windows, std::vector<std::string> origins) {
  return {
      .windows = std::move(windows), .webviews = {}, .origins = std::move(origins), .scope = {}};
}

TEST(PermissionCatalogue, KeepsWhatItIsGivenAndMakesScopeStores) {
  ManifestMap manifests;
  manifests["core:window"].default_set = PermissionSet{"default", "", {"allow-set-title"}};
  ResolvedGrants grants;
  grants.allowed_commands["plugin:window|set_title"] = {grant({"main"}, {"*"})};
  // The scope ids 7 and 3 go in out of order, yet the first state is 3, so command_scope_states is
  // kept ordered by id.
  grants.command_scopes[7] = ResolvedScope{{nlohmann::json("a")}, {}};
  grants.command_scopes[3] = ResolvedScope{};
  grants.has_app_manifest = true;

  const PermissionCatalogue catalogue =
      new_permission_catalogue(std::move(manifests), std::move(grants));
  ASSERT_EQ(catalogue.manifests.size(), 1u);
  EXPECT_EQ(catalogue.manifests.at("core:window").default_set->identifier, "default");
  EXPECT_EQ(catalogue.allowed_commands.size(), 1u);
  EXPECT_TRUE(catalogue.denied_commands.empty());
  EXPECT_EQ(catalogue.command_scopes.size(), 2u);
  ASSERT_EQ(catalogue.command_scope_states.size(), 2u);
  EXPECT_EQ(catalogue.command_scope_states.begin()->first, 3u);
  EXPECT_TRUE(catalogue.has_app_manifest);
}

TEST(PermissionCatalogue, EmptyGrantsFindNothing) {
  const auto catalogue = new_permission_catalogue({}, {});
  EXPECT_FALSE(catalogue.has_app_manifest);
  EXPECT_TRUE(catalogue.command_scope_states.empty());
  // With no grants at all, neither a plugin-style command nor a plain one finds anything.
  EXPECT_EQ(find_command_grants(catalogue, "plugin:window|set_title", "main", "main", "local"),
            std::nullopt);
  EXPECT_EQ(find_command_grants(catalogue, "fetch_api", "main", "main", "local"), std::nullopt);
}

TEST(FindCommandGrants, MatchesWindowWebviewAndOrigin) {
  ResolvedGrants grants;
  grants.allowed_commands["cmd"] = {
      grant({"main"}, {"http://localhost:8080"}),
      {.windows = {}, .webviews = {"side"}, .origins = {"*"}, .scope = 4},
  };
  const auto catalogue = new_permission_catalogue({}, std::move(grants));

  // Only the first grant applies here: window main matches and the origin is listed exactly. The
  // second grant lists no windows and names another webview.
  const auto main = find_command_grants(catalogue, "cmd", "main", "main", "http://localhost:8080");
  ASSERT_TRUE(main.has_value());
  EXPECT_EQ(main->size(), 1u);
  EXPECT_EQ(find_command_grants(catalogue, "cmd", "main", "main", "http://evil.example"),
            std::nullopt);
  // A window outside the list gets nothing, even with a matching origin.
  EXPECT_EQ(find_command_grants(catalogue, "cmd", "other", "other", "http://localhost:8080"),
            std::nullopt);
  // The second grant lists no windows but webview "side", and any origin via "*". A call from that
  // webview in any window matches and carries scope 4.
  const auto side = find_command_grants(catalogue, "cmd", "other", "side", "anything");
  ASSERT_TRUE(side.has_value());
  EXPECT_EQ(side->front().scope, 4u);
  EXPECT_EQ(find_command_grants(catalogue, "cmd2", "main", "main", "http://localhost:8080"),
            std::nullopt);
}

// The deny for window main overrides the allow-all grant. Window other is not denied, so the allow
// still applies there.
TEST(FindCommandGrants, DeniedGrantsWin) {
  ResolvedGrants grants;
  grants.allowed_commands["cmd"] = {grant({"*"}, {"*"})};
  grants.denied_commands["cmd"] = {grant({"main"}, {"*"})};
  const auto catalogue = new_permission_catalogue({}, std::move(grants));
  EXPECT_EQ(find_command_grants(catalogue, "cmd", "main", "main", "local"), std::nullopt);
  EXPECT_TRUE(find_command_grants(catalogue, "cmd", "other", "other", "local").has_value());
}

}  // namespace
}  // namespace orrel
