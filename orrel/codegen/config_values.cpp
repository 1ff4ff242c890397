/*
 * Turns single configuration values into the text of C++ expressions for the generated builder.
 * Each public `*_value` function checks the JSON form of one ConfigValue and returns one
 * expression; a wrong form goes to `value.fail`, after which these functions are written not to
 * continue. URL forms also append parse statements to `before` under a variable named from `name`,
 * and their expression moves out of that variable, so those statements must come first. Object
 * forms read keys through a StrictObject with `require` and `take`; where `finish` is called, it
 * comes after every known key has been read.
 */
#include "config_values.hpp"

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <orrel/url.hpp>
#include <orrel/window.hpp>
#include <vector>

#include "context_writer.hpp"
#include "strict_json.hpp"

namespace orrel::codegen {

namespace {

std::string literal(std::string_view text) {
  return cpp_string_literal(text);
}

// Puts ", " only between items: {"a", "b", "c"} gives "a, b, c", and an empty vector gives "", so
// callers emit an empty braced list.
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// Each text becomes its own std::string expression: ["a", "b"] gives
// std::vector<std::string>{std::string("a"), std::string("b")}.
std::string texts_expression(const ConfigValue& value) {
  std::vector<std::string> items;
  for (const auto& text : value.texts()) items.push_back(text_expression(text));
  return "std::vector<std::string>{" + joined(items) + "}";
}

// The same as texts_expression, but each element becomes a std::filesystem::path.
std::string paths_expression(const ConfigValue& value) {
  std::vector<std::string> items;
  for (const auto& text : value.texts()) items.push_back(path_expression(text));
  return "std::vector<std::filesystem::path>{" + joined(items) + "}";
}

// An object whose every value is a text.
std::string text_map_expression(const ConfigValue& value) {
  StrictObject object = value.object();
  std::vector<std::string> items;
  // Keys come from the raw JSON items, while each value is read through `require(key).text()` on
  // the StrictObject; `finish` is not called here.
  for (const auto& [key, unused] : value.json().items()) {
    items.push_back("{" + text_expression(key) + ", " +
                    text_expression(object.require(key).text()) + "}");
  }
  return "std::map<std::string, std::string>{" + joined(items) + "}";
}

// Builds the message "must be <forms>, found <kind>"; [[noreturn]] lets callers write the form
// check with no else branch.
[[noreturn]] void fail_form(const ConfigValue& value, const std::string& forms) {
  value.fail("must be " + forms + ", found " + kind_name(value.json()));
}

// Accepts either letter case; -1 marks anything else, which hex_bytes treats as "not hex".
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a text of hex digits, or nothing when it is not one.
std::optional<std::vector<int>> hex_bytes(std::string_view text) {
  // An odd length cannot make whole bytes, and rejecting it here keeps `text[at + 1]` inside the
  // text.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<int> bytes;
  for (std::size_t at = 0; at < text.size(); at += 2) {
    const int high = hex_digit(text[at]);
    const int low = hex_digit(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Two digits make one byte: "1f" gives 1 * 16 + 15 = 31.
    bytes.push_back(high * 16 + low);
  }
  return bytes;
}

// A text or an object; the object's keys are read by `read`.
template <class Read>
std::string text_or_object(const ConfigValue& value, std::string_view type, Read read) {
  // A plain string becomes `type(std::string("…"))`; an object is handed to `read`, which builds
  // the argument.
  if (value.json().is_string()) {
    return std::string(type) + "(" + text_expression(value.text()) + ")";
  }
  if (!value.json().is_object()) fail_form(value, "a string or an object");
  StrictObject object = value.object();
  std::string expression = read(object);
  // Comes after `read`, so it sees the keys that `read` has taken.
  object.finish();
  return std::string(type) + "(" + expression + ")";
}

// Designated initialisers for those members the object has.
class Members {
 public:
  // The first member gets "." and later ones ", .": add("a", "1"), add("b", "2"), in("T") gives
  // T{.a = 1, .b = 2}. Designated initialisers must follow the type's declaration order, so the
  // add calls must come in that order.
  void add(std::string_view member, const std::string& expression) {
    text_ += (text_.empty() ? "." : ", .") + std::string(member) + " = " + expression;
  }
  // With no add calls this gives T{}, which leaves every member at its default.
  std::string in(std::string_view type) const { return std::string(type) + "{" + text_ + "}"; }

 private:
  std::string text_;
};

// Each text equals its enumerator; "all" is not here because bundle_targets_value handles it
// first.
constexpr Choice bundle_kinds[] = {
    {"deb", "deb"},   {"rpm", "rpm"}, {"appimage", "appimage"}, {"msi", "msi"},
    {"nsis", "nsis"}, {"app", "app"}, {"dmg", "dmg"},
};

// A linear match; an unknown text reaches `value.fail`, which is why no return follows the loop.
std::string bundle_kind(const ConfigValue& value) {
  for (const auto& kind : bundle_kinds) {
    if (value.text() == kind.text) return "orrel::BundleKind::" + std::string(kind.enumerator);
  }
  value.fail("must be \"all\" or a package kind (deb, rpm, appimage, msi, nsis, app, dmg)");
}

}  // namespace

// Wraps the literal in std::string(...) so the expression has type std::string, not that of a
// character array.
std::string text_expression(std::string_view text) {
  return "std::string(" + literal(text) + ")";
}

std::string path_expression(std::string_view text) {
  return "std::filesystem::path(" + literal(text) + ")";
}

// %.17g prints enough digits to read the same double back. ".0" is added when there is no "." or
// "e", so the result stays a floating literal: 3 gives "3.0", while 0.5 and 1e+20 are left as they
// are.
std::string number_expression(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  std::string text = buffer;
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Emits four lines: a declaration from parse_url, then a panic built from `unexpected_error`, the
// error's debug text and `call_site`. Those names must exist where the statements land. The
// returned `std::move(*name)` must be used once, after those lines.
std::string url_expression(std::string_view text, Statements& before, const std::string& name) {
  before.add("auto " + name + " = orrel::parse_url(" + literal(text) + ");");
  before.add("if (!" + name + ") {");
  before.add("  orrel::panic(std::string(unexpected_error) + orrel::url_error_debug_text(" + name +
             ".error()), call_site);");
  before.add("}");
  return "std::move(*" + name + ")";
}

// Parses while code is generated, so a bad address stops generation with the parse error text
// instead of only panicking when the builder runs.
void check_url(const ConfigValue& value) {
  const auto url = parse_url(value.text());
  if (!url) value.fail("not an address that parses: " + url_error_text(url.error()));
}

std::string window_page_value(const ConfigValue& value, Statements& before,
                              const std::string& name) {
  // An AppPage keeps the text as a path with no parse step. The other kinds are parsed at run time
  // into a variable named `name` + "_url": for a `name` of "w" that is "w_url".
  const WindowPage page = window_page_from_text(value.text());
  if (std::holds_alternative<AppPage>(page)) {
    return "orrel::WindowPage(orrel::AppPage{" + path_expression(value.text()) + "})";
  }
  // Any page that is neither AppPage nor ExternalPage is emitted as CustomProtocolPage.
  const char* kind =
      std::holds_alternative<ExternalPage>(page) ? "ExternalPage" : "CustomProtocolPage";
  return "orrel::WindowPage(orrel::" + std::string(kind) + "{" +
         url_expression(value.text(), before, name + "_url") + "})";
}

std::string prevent_overflow_value(const ConfigValue& value, Statements&, const std::string&) {
  // A boolean maps directly; an object needs width and height, each in 0..UINT32_MAX: {"width": 8,
  // "height": 4} gives OverflowMargin{8u, 4u}.
  if (value.json().is_boolean()) {
    return std::string("orrel::PreventOverflow(") + (value.flag() ? "true" : "false") + ")";
  }
  if (!value.json().is_object()) fail_form(value, "true, false or an object with a margin");
  StrictObject margin = value.object();
  const auto width = margin.require("width").integer(0, UINT32_MAX);
  const auto height = margin.require("height").integer(0, UINT32_MAX);
  margin.finish();
  return "orrel::PreventOverflow(orrel::OverflowMargin{" + std::to_string(width) + "u, " +
         std::to_string(height) + "u})";
}

std::string color_value(const ConfigValue& value, Statements&, const std::string&) {
  const std::string& text = value.text();
  // Only a text that starts with '#' is decoded. "#ff8000" gives bytes 255, 128, 0 and then
  // Color{255, 128, 0, 255}. "#fff" has an odd digit count, so it fails.
  const auto bytes =
      text.starts_with('#') ? hex_bytes(std::string_view(text).substr(1)) : std::nullopt;
  if (!bytes || (bytes->size() != 3 && bytes->size() != 4)) {
    value.fail("must be a colour \"#rrggbb\" or \"#rrggbbaa\"");
  }
  // Six digits give three bytes, so alpha defaults to fully opaque, 255.
  const int alpha = bytes->size() == 4 ? (*bytes)[3] : 255;
  return "orrel::Color{" + std::to_string((*bytes)[0]) + ", " + std::to_string((*bytes)[1]) + ", " +
         std::to_string((*bytes)[2]) + ", " + std::to_string(alpha) + "}";
}

std::string data_store_id_value(const ConfigValue& value, Statements&, const std::string&) {
  // Takes bare hex with no '#'; exactly 32 digits are needed. Each byte is written in decimal, so
  // "00ff…" starts {0, 255, …}.
  const auto bytes = hex_bytes(value.text());
  if (!bytes || bytes->size() != 16) value.fail("must be 32 hex digits (16 bytes)");
  std::vector<std::string> items;
  for (const int byte : *bytes) items.push_back(std::to_string(byte));
  return "std::array<std::uint8_t, 16>{" + joined(items) + "}";
}

std::string csp_value(const ConfigValue& value, Statements&, const std::string&) {
  // A string is kept as one policy text. An object maps each directive to a list of texts, read
  // through `require(key)`.
  if (value.json().is_string()) {
    return "orrel::ContentSecurityPolicy(" + text_expression(value.text()) + ")";
  }
  if (!value.json().is_object()) fail_form(value, "a string or an object of directives");
  StrictObject directives = value.object();
  std::vector<std::string> items;
  for (const auto& [key, unused] : value.json().items()) {
    items.push_back("{" + text_expression(key) + ", " + texts_expression(directives.require(key)) +
                    "}");
  }
  return "orrel::ContentSecurityPolicy(std::map<std::string, std::vector<std::string>>{" +
         joined(items) + "})";
}

std::string asset_csp_value(const ConfigValue& value, Statements&, const std::string&) {
  // Both forms wrap in AssetCspUnchanged: a boolean as is, or an array as a list of directive
  // texts.
  if (value.json().is_boolean()) {
    return std::string("orrel::AssetCspUnchanged(") + (value.flag() ? "true" : "false") + ")";
  }
  if (!value.json().is_array()) fail_form(value, "true, false or a list of directives");
  return "orrel::AssetCspUnchanged(" + texts_expression(value) + ")";
}

std::string asset_scope_value(const ConfigValue& value, Statements&, const std::string&) {
  // An array is one allow-style list of paths. In the object form, allow and deny may each be
  // absent; {} gives AssetScopeLists{}, and allow is added before deny to keep member order.
  if (value.json().is_array()) return "orrel::AssetScope(" + paths_expression(value) + ")";
  if (!value.json().is_object())
    fail_form(value, "a list of paths or an object with allow and deny");
  StrictObject lists = value.object();
  Members members;
  if (auto allow = lists.take("allow")) members.add("allow", paths_expression(*allow));
  if (auto deny = lists.take("deny")) members.add("deny", paths_expression(*deny));
  lists.finish();
  return "orrel::AssetScope(" + members.in("orrel::AssetScopeLists") + ")";
}

std::string pattern_value(const ConfigValue& value, Statements&, const std::string&) {
  if (value.json().is_string()) {
    // The only string accepted is "brownfield". The object form needs an "isolation" key holding a
    // folder path.
    if (value.text() != "brownfield") value.fail("must be \"brownfield\" or an isolation object");
    return "orrel::PatternSettings(orrel::BrownfieldPattern{})";
  }
  if (!value.json().is_object()) fail_form(value, "\"brownfield\" or an isolation object");
  StrictObject isolation = value.object();
  const std::string dir = path_expression(isolation.require("isolation").text());
  isolation.finish();
  return "orrel::PatternSettings(orrel::IsolationPattern{" + dir + "})";
}

std::string headers_value(const ConfigValue& value, Statements&, const std::string&) {
  return text_map_expression(value);
}

std::string runner_value(const ConfigValue& value, Statements&, const std::string&) {
  // A string is the command alone. An object needs "command" and may add "cwd" and "args", added
  // in that order.
  return text_or_object(value, "orrel::Runner", [](StrictObject& object) {
    Members members;
    members.add("command", text_expression(object.require("command").text()));
    if (auto cwd = object.take("cwd")) members.add("cwd", path_expression(cwd->text()));
    if (auto args = object.take("args")) members.add("args", texts_expression(*args));
    return members.in("orrel::RunnerCommand");
  });
}

std::string dev_hook_value(const ConfigValue& value, Statements&, const std::string&) {
  return text_or_object(value, "orrel::DevHook", [](StrictObject& object) {
    Members members;
    members.add("script", text_expression(object.require("script").text()));
    if (auto cwd = object.take("cwd")) members.add("cwd", path_expression(cwd->text()));
    // An optional "wait" flag follows the script and cwd.
    if (auto wait = object.take("wait")) members.add("wait", wait->flag() ? "true" : "false");
    return members.in("orrel::DevHookScript");
  });
}

std::string hook_value(const ConfigValue& value, Statements&, const std::string&) {
  return text_or_object(value, "orrel::Hook", [](StrictObject& object) {
    Members members;
    members.add("script", text_expression(object.require("script").text()));
    if (auto cwd = object.take("cwd")) members.add("cwd", path_expression(cwd->text()));
    return members.in("orrel::HookScript");
  });
}

std::string frontend_source_value(const ConfigValue& value, Statements& before,
                                  const std::string& name) {
  // The form is the last dotted segment of the key path: "build.frontend.url" gives "url". With no
  // dot, rfind returns npos and npos + 1 wraps to 0, so the whole path is used.
  const std::string& path = value.path();
  const std::string form = path.substr(path.rfind('.') + 1);
  if (form == "files") return "orrel::FrontendSource(" + paths_expression(value) + ")";
  if (form == "url") {
    // The address is checked now and parsed again when the builder runs.
    check_url(value);
    return "orrel::FrontendSource(" + url_expression(value.text(), before, name + "_url") + ")";
  }
  // Any form other than "files" or "url" becomes a single folder path.
  return "orrel::FrontendSource(" + path_expression(value.text()) + ")";
}

std::string bundle_targets_value(const ConfigValue& value, Statements&, const std::string&) {
  // "all" gives AllBundleKinds, and any other string gives one kind. ["deb", "rpm"] gives a vector
  // of orrel::BundleKind::deb and orrel::BundleKind::rpm.
  if (value.json().is_string()) {
    if (value.text() == "all") return "orrel::BundleTargets(orrel::AllBundleKinds{})";
    return "orrel::BundleTargets(" + bundle_kind(value) + ")";
  }
  if (!value.json().is_array()) fail_form(value, "\"all\", a package kind or a list of them");
  std::vector<std::string> kinds;
  for (const auto& item : value.list()) kinds.push_back(bundle_kind(item));
  return "orrel::BundleTargets(std::vector<orrel::BundleKind>{" + joined(kinds) + "})";
}

std::string updater_artifacts_value(const ConfigValue& value, Statements&, const std::string&) {
  if (value.json().is_boolean()) {
    return std::string("orrel::UpdaterArtifacts(") + (value.flag() ? "true" : "false") + ")";
  }
  // The is_string test runs first, so text() is only called on a string.
  if (!value.json().is_string() || value.text() != "compatible") {
    value.fail("must be true, false or \"compatible\"");
  }
  return "orrel::UpdaterArtifacts(orrel::CompatibleUpdaterArtifacts{})";
}

std::string resources_value(const ConfigValue& value, Statements&, const std::string&) {
  // Unlike asset_scope_value, the list form here is emitted as texts, not paths; the object form
  // is a text-to-text map.
  if (value.json().is_array()) return "orrel::BundleResources(" + texts_expression(value) + ")";
  if (!value.json().is_object()) fail_form(value, "a list of paths or an object of paths");
  return "orrel::BundleResources(" + text_map_expression(value) + ")";
}

std::string webview_install_value(const ConfigValue& value, Statements&, const std::string&) {
  static constexpr Choice modes[] = {
      {"skip", "WebviewSkip"},
      {"download_bootstrapper", "WebviewDownloadBootstrapper"},
      {"embed_bootstrapper", "WebviewEmbedBootstrapper"},
      {"offline_installer", "WebviewOfflineInstaller"},
      {"fixed_runtime", "WebviewFixedRuntime"},
  };
  // The value must be an object with a "mode". The loop does not break, but the mode texts are
  // distinct, so at most one matches.
  StrictObject install = value.object();
  const ConfigValue mode = install.require("mode");
  const Choice* chosen = nullptr;
  for (const auto& choice : modes) {
    if (mode.text() == choice.text) chosen = &choice;
  }
  if (!chosen) {
    mode.fail(
        "must be one of skip, download_bootstrapper, embed_bootstrapper, "
        "offline_installer, fixed_runtime");
  }
  // "silent" applies to the three bootstrapper and installer modes. "folder" is required for
  // fixed_runtime and rejected for every other mode: {"mode": "skip", "silent": true} fails on
  // "silent".
  const bool has_silent = chosen->text != "skip" && chosen->text != "fixed_runtime";
  const bool has_folder = chosen->text == "fixed_runtime";
  Members members;
  if (auto silent = install.take("silent")) {
    if (!has_silent) silent->fail("does not apply to the mode \"" + mode.text() + "\"");
    members.add("silent", silent->flag() ? "true" : "false");
  }
  if (has_folder) {
    members.add("folder", path_expression(install.require("folder").text()));
  } else if (auto folder = install.take("folder")) {
    folder->fail("does not apply to the mode \"" + mode.text() + "\"");
  }
  install.finish();
  // For example, fixed_runtime gives WebviewInstallMode(orrel::WebviewFixedRuntime{.folder =
  // std::filesystem::path(...)}).
  return "orrel::WebviewInstallMode(" + members.in("orrel::" + std::string(chosen->enumerator)) +
         ")";
}

std::string sign_command_value(const ConfigValue& value, Statements&, const std::string&) {
  // A string is the command alone; an object needs "command" and may add "args".
  return text_or_object(value, "orrel::SignCommand", [](StrictObject& object) {
    Members members;
    members.add("command", text_expression(object.require("command").text()));
    if (auto args = object.take("args")) members.add("args", texts_expression(*args));
    return members.in("orrel::SignCommandWithArgs");
  });
}

}  // namespace orrel::codegen
