/*
 * Checks the built-in permission catalogue from build_app_context against a separate description
 * of the expected manifests. catalogue() builds one context lazily and shares it across all tests,
 * and manifest() looks a manifest up by name. Each manifest is expected to hold one allow and one
 * deny entry per command, ordered by bytes, plus a default set of allow entries. The catalogue
 * itself holds no grants, so no command finds any.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <lumra/app_context.hpp>
#include <numeric>
#include <ranges>
#include <string>
#include <vector>

#include "expected_catalogue.hpp"

namespace orrel {
namespace {

using testing::expected_manifests;
using testing::ExpectedManifest;

const PermissionCatalogue& catalogue() {
  // The function-local static builds the context once, on first use, and every test reads that
  // same object through a const reference.
  static const AppContext context = build_app_context();
  return context.permissions;
}

const PermissionManifest& manifest(std::string_view name) {
  // at rejects an unknown name by throwing, which fails the calling test instead of reading a
  // missing entry.
  return catalogue().manifests.at(std::string(name));
}

// Splits on single spaces and drops empty pieces, so extra spaces add no empty command: "a  b"
// gives {"a", "b"}.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  for (const auto word : std::views::split(text, ' ')) {
    if (!word.empty()) out.emplace_back(word.begin(), word.end());
  }
  return out;
}

// The rule, forwards and back, written here apart from the code under test.
std::string identifier_of(std::string_view prefix, std::string command) {
  // Underscores become hyphens: "set_title" with "allow-" gives "allow-set-title".
  std::ranges::replace(command, '_', '-');
  return std::string(prefix) + command;
}

std::string command_of(std::string_view identifier, std::string_view prefix) {
  // Cuts prefix.size() bytes without comparing them, then turns hyphens into underscores, so
  // "deny-set-title" with "deny-" gives "set_title".
  std::string command(identifier.substr(prefix.size()));
  std::ranges::replace(command, '-', '_');
  return command;
}

std::vector<std::string> keys(const PermissionManifest& m) {
  std::vector<std::string> out;
  // The keys come in the map's iteration order, which the tests compare against expected
  // orderings.
  for (const auto& [key, permission] : m.permissions) out.push_back(key);
  return out;
}

TEST(Catalogue, TenManifestsInByteOrderWithTheirCounts) {
  struct Count {
    const char* name;
    std::size_t permissions;
    std::size_t defaults;
  };
  // A permission count covers allow and deny entries together, so it is twice the manifest's
  // command count; "core" has no entries of its own.
  const Count counts[] = {{"core", 0, 9},           {"core:app", 28, 7},   {"core:event", 8, 4},
                          {"core:image", 10, 5},    {"core:menu", 44, 22}, {"core:path", 16, 8},
                          {"core:resources", 2, 1}, {"core:tray", 22, 11}, {"core:webview", 36, 4},
                          {"core:window", 152, 26}};
  std::vector<std::string> names;
  for (const auto& [name, m] : catalogue().manifests) names.push_back(name);
  std::vector<std::string> expected;
  for (const Count& c : counts) expected.emplace_back(c.name);
  // The manifests must appear in exactly this order, with none added or missing.
  EXPECT_EQ(names, expected);

  std::size_t permissions = 0;
  for (const Count& c : counts) {
    SCOPED_TRACE(c.name);
    const PermissionManifest& m = manifest(c.name);
    EXPECT_EQ(m.permissions.size(), c.permissions);
    // The ASSERT ends the whole test, because the next line dereferences default_set.
    ASSERT_TRUE(m.default_set.has_value());
    EXPECT_EQ(m.default_set->permissions.size(), c.defaults);
    permissions += m.permissions.size();
  }
  // 0+28+8+10+44+16+2+22+36+152 = 318.
  EXPECT_EQ(permissions, 318u);
  const std::size_t commands = std::accumulate(
      std::begin(expected_manifests), std::end(expected_manifests), std::size_t{0},
      [](std::size_t n, const ExpectedManifest& e) { return n + words(e.commands).size(); });
  // 159 is half of 318: counted from the expected command lists alone, each command must account
  // for exactly one allow and one deny entry.
  EXPECT_EQ(commands, 159u);
}

// Every entry, of every manifest: key, identifier and command agree by the
// rule both ways, and the halves follow the manifest's command list.
TEST(Catalogue, EveryPermissionFollowsTheRule) {
  for (const ExpectedManifest& expected : expected_manifests) {
    SCOPED_TRACE(expected.name);
    const PermissionManifest& m = manifest(expected.name);
    const std::vector<std::string> commands = words(expected.commands);
    // The allow half comes first because 'a' sorts before 'd'. Within each half the keys follow
    // the command list, so that list must already be in byte order once underscores become
    // hyphens.
    std::vector<std::string> want;
    for (const auto& c : commands) want.push_back(identifier_of("allow-", c));
    for (const auto& c : commands) want.push_back(identifier_of("deny-", c));
    EXPECT_EQ(keys(m), want);

    for (const auto& [key, p] : m.permissions) {
      SCOPED_TRACE(key);
      EXPECT_EQ(p.identifier, key);
      const bool allows = key.starts_with("allow-");
      // A key with neither prefix stops the test, since command_of would otherwise cut the wrong
      // number of bytes.
      ASSERT_TRUE(allows || key.starts_with("deny-"));
      const std::string command = command_of(key, allows ? "allow-" : "deny-");
      // Rebuilding the key from the derived command checks the rule in the other direction.
      EXPECT_EQ(identifier_of(allows ? "allow-" : "deny-", command), key);
      // An allow entry lists its command only as allowed, and a deny entry only as denied; the
      // other list stays empty.
      EXPECT_EQ(p.allowed_commands, allows ? std::vector{command} : std::vector<std::string>{});
      EXPECT_EQ(p.denied_commands, allows ? std::vector<std::string>{} : std::vector{command});
      // Built-in entries carry nothing beyond the command: no description, scopes, platforms or
      // version.
      EXPECT_EQ(p.description, std::nullopt);
      EXPECT_EQ(p.allowed_scope, std::nullopt);
      EXPECT_EQ(p.denied_scope, std::nullopt);
      EXPECT_EQ(p.platforms, std::nullopt);
      EXPECT_EQ(p.version, std::nullopt);
    }
  }
}

TEST(Catalogue, DefaultSetsNameTheirOwnAllowPermissionsInTheirOrder) {
  for (const ExpectedManifest& expected : expected_manifests) {
    SCOPED_TRACE(expected.name);
    const PermissionManifest& m = manifest(expected.name);
    ASSERT_TRUE(m.default_set.has_value());
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->description, "");
    // The default list must match the expected one in order, not just in members.
    EXPECT_EQ(m.default_set->permissions, words(expected.default_set));
    // The default set is the manifest's only set.
    EXPECT_TRUE(m.permission_sets.empty());
    EXPECT_EQ(m.global_scope_schema, std::nullopt);
    for (const std::string& name : m.default_set->permissions) {
      SCOPED_TRACE(name);
      EXPECT_FALSE(name.starts_with("deny-"));
      if (expected.name == "core") {
        // "<manifest>:default", naming a manifest that has a default set.
        ASSERT_TRUE(name.ends_with(":default"));
        // Dropping eight bytes removes ":default", so "core:app:default" looks up "core:app".
        const auto named = catalogue().manifests.find(name.substr(0, name.size() - 8));
        ASSERT_NE(named, catalogue().manifests.end());
        // core's default set must not name its own default.
        EXPECT_NE(named->first, "core");
        EXPECT_TRUE(named->second.default_set.has_value());
      } else {
        // In every other manifest, each member is an allow identifier that this same manifest
        // holds.
        EXPECT_TRUE(name.starts_with("allow-"));
        EXPECT_TRUE(m.permissions.contains(name));
      }
    }
  }
}

// Where a '-' meets a letter, or one identifier is the start of another: the
// pairs stand next to each other, the shorter first.
TEST(Catalogue, IdentifiersSortByBytesInBothHalves) {
  struct Order {
    const char* manifest;
    const char* first;  // without the "allow-"/"deny-" prefix
    const char* second;
  };
  // Each pair sits at a spot where byte order is easy to get wrong. '-' sorts before any letter,
  // so "set-max-size" precedes "set-maximizable". A prefix sorts before the names it starts, so
  // "emit" precedes "emit-to".
  const Order orders[] = {
      {"core:event", "emit", "emit-to"},
      {"core:menu", "remove", "remove-at"},
      {"core:menu", "set-as-window-menu", "set-as-windows-menu-for-nsapp"},
      {"core:app", "name", "orrel-version"},
      {"core:app", "orrel-version", "register-listener"},
      {"core:path", "resolve", "resolve-directory"},
      {"core:tray", "set-icon", "set-icon-as-template"},
      {"core:webview", "create-webview", "create-webview-window"},
      {"core:window", "set-max-size", "set-maximizable"},
      {"core:window", "set-min-size", "set-minimizable"},
      {"core:window", "set-size", "set-size-constraints"},
      {"core:window", "set-size-constraints", "set-skip-taskbar"},
      {"core:window", "set-title", "set-title-bar-style"},
      {"core:window", "set-always-on-bottom", "set-always-on-top"},
      {"core:window", "is-maximizable", "is-maximized"},
      {"core:window", "inner-size", "internal-toggle-maximize"},
  };
  for (const Order& o : orders) {
    // Both halves are checked, since each must keep the same relative order under its own prefix.
    for (const std::string prefix : {"allow-", "deny-"}) {
      const std::string first = prefix + o.first;
      const std::string second = prefix + o.second;
      SCOPED_TRACE(std::string(o.manifest) + ": " + first + " < " + second);
      const auto& map = manifest(o.manifest).permissions;
      const auto a = map.find(first);
      const auto b = map.find(second);
      ASSERT_NE(a, map.end());
      ASSERT_NE(b, map.end());
      // std::next(a) == b means the pair is adjacent: no key sorts between them.
      EXPECT_EQ(std::next(a), b);
    }
  }

  const std::vector<std::string> window = keys(manifest("core:window"));
  // 152 entries means 76 commands. Indexes 0 to 75 are the allow half and 76 to 151 the deny half,
  // and both halves start and end with the same commands.
  ASSERT_EQ(window.size(), 152u);
  EXPECT_EQ(window[0], "allow-available-monitors");
  EXPECT_EQ(window[75], "allow-unminimize");
  EXPECT_EQ(window[76], "deny-available-monitors");
  EXPECT_EQ(window[151], "deny-unminimize");
  EXPECT_EQ(keys(manifest("core:resources")),
            (std::vector<std::string>{"allow-close", "deny-close"}));
}

// The same identifier in several manifests: each manifest answers with its
// own entry, and only the manifests that list the command answer at all.
TEST(Catalogue, LookupsStayInTheirManifest) {
  struct Shared {
    const char* command;
    std::vector<std::string> in;
  };
  // Each list must follow the catalogue's manifest iteration order, because found is gathered in
  // that order and compared as a whole.
  const Shared shared[] = {
      {"close", {"core:resources", "core:window"}},
      {"new", {"core:image", "core:menu", "core:tray"}},
      {"set_icon", {"core:menu", "core:tray", "core:window"}},
      {"set_title", {"core:tray", "core:window"}},
      {"is_enabled", {"core:menu", "core:window"}},
      {"set_enabled", {"core:menu", "core:window"}},
      {"resolve", {"core:path"}},
      {"set_size", {"core:window"}},
      {"size", {"core:image"}},
      {"print", {"core:webview"}},
  };
  for (const Shared& s : shared) {
    for (const std::string prefix : {"allow-", "deny-"}) {
      const std::string id = identifier_of(prefix, s.command);
      std::vector<std::string> found;
      std::vector<const CommandPermission*> entries;
      for (const auto& [name, m] : catalogue().manifests) {
        const auto entry = m.permissions.find(id);
        if (entry == m.permissions.end()) continue;
        found.push_back(name);
        entries.push_back(&entry->second);
        SCOPED_TRACE(name + " " + id);
        // An allow entry must name the command in its allowed list, and a deny entry in its denied
        // list.
        const auto& mine =
            prefix == "allow-" ? entry->second.allowed_commands : entry->second.denied_commands;
        EXPECT_EQ(mine, std::vector<std::string>{s.command});
      }
      EXPECT_EQ(found, s.in) << id;
      // Sorting the pointers and finding no equal neighbours shows that each manifest answered
      // with its own entry object.
      std::ranges::sort(entries);
      EXPECT_EQ(std::ranges::adjacent_find(entries), entries.end()) << id;
    }
  }

  // Default-set membership goes by manifest too.
  struct Membership {
    const char* identifier;
    std::vector<std::string> defaults_of;
  };
  // core:window holds allow-set-icon, but its default set does not, so membership is checked per
  // manifest. An empty list means that no default set holds the identifier.
  const Membership memberships[] = {
      {"allow-close", {"core:resources"}},
      {"allow-new", {"core:image", "core:menu", "core:tray"}},
      {"allow-set-icon", {"core:menu", "core:tray"}},
      {"allow-set-title", {"core:tray"}},
      {"allow-is-enabled", {"core:menu", "core:window"}},
      {"allow-set-enabled", {"core:menu"}},
      {"allow-title", {"core:window"}},
      {"allow-internal-toggle-maximize", {"core:window"}},
      {"allow-toggle-maximize", {}},
      {"allow-create-webview", {}},
      {"allow-app-hide", {}},
  };
  for (const Membership& expected : memberships) {
    std::vector<std::string> in;
    for (const auto& [name, m] : catalogue().manifests) {
      // default_set is dereferenced without a check, relying on every manifest having one, as the
      // earlier tests assert.
      if (std::ranges::count(m.default_set->permissions, expected.identifier) != 0) {
        in.push_back(name);
      }
    }
    EXPECT_EQ(in, expected.defaults_of) << expected.identifier;
  }
}

TEST(Catalogue, HoldsNoGrantAndFindsNone) {
  const PermissionCatalogue& c = catalogue();
  // With no grants resolved, every grant table is empty and no application manifest is recorded.
  EXPECT_TRUE(c.allowed_commands.empty());
  EXPECT_TRUE(c.denied_commands.empty());
  EXPECT_TRUE(c.command_scopes.empty());
  EXPECT_TRUE(c.global_scopes.empty());
  EXPECT_TRUE(c.command_scope_states.empty());
  EXPECT_FALSE(c.has_app_manifest);

  // Starts with the two bridge commands and adds every built-in command in page form: 159 built-in
  // plus 2 gives 161.
  std::vector<std::string> full_names{"fetch_api", "post_api"};
  for (const ExpectedManifest& expected : expected_manifests) {
    const std::string_view name = expected.name;
    if (name == "core") continue;
    for (const std::string& command : words(expected.commands)) {
      // substr(5) drops "core:", so "core:window" with "set_title" gives
      // "plugin:window|set_title".
      full_names.push_back("plugin:" + std::string(name.substr(5)) + "|" + command);
    }
  }
  ASSERT_EQ(full_names.size(), 161u);
  for (const std::string& full : full_names) {
    // With an empty catalogue, no command, built-in or bridge, finds grants for these labels and
    // this origin.
    EXPECT_EQ(find_command_grants(c, full, "main", "main", "http://localhost:8080"), std::nullopt)
        << full;
  }
}

}  // namespace
}  // namespace orrel
