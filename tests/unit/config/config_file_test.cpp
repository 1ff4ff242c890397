/*
 * Checks that the project configuration reader rejects mistakes with a message naming the file and
 * the key. Each case starts from a known-good JSON document, makes one change at a JSON pointer,
 * passes the dumped text to parse_project_config under the name "app.json" and compares the
 * ConfigError text. Other tests cover the good document being accepted and turned into a config
 * stage, input that is not an object or not JSON, and a file that cannot be read.
 */
#include <gtest/gtest.h>

#include <optional>

#include "config_writer.hpp"
#include "project_config.hpp"
#include "strict_json.hpp"

namespace orrel::codegen {
namespace {

using nlohmann::json;

// The application's own configuration, as a starting point for broken ones.
json good_config() {
  // Parsed anew on each call, so every case gets its own copy to change.
  return json::parse(R"({
    "product": {"name": "Lumra", "version": "2.4.7", "identifier": "com.tolvanic.lumra"},
    "windows": [{"label": "main", "page": "index.html", "title": "Lumra",
                 "width": 1200, "height": 800}],
    "page_script_interface": true,
    "frontend": {"dev_server": "http://localhost:8080/", "folder": "../www"},
    "bundle": {"active": true, "targets": "all", "icons": ["a.png", "b.png", "c.png"],
               "windows": {"allow_downgrades": true,
                           "webview_install": {"mode": "download_bootstrapper",
                                               "silent": true}}}
  })");
}

// Gives the error text, or "accepted" when parsing succeeds, so a failed EXPECT_EQ shows what came
// back either way.
std::string error_of(const json& document) {
  try {
    parse_project_config(document.dump(), "app.json");
  } catch (const ConfigError& error) {
    return error.what();
  }
  return "accepted";
}

TEST(ConfigFile, TheGoodOneIsAccepted) {
  const ProjectConfig config = parse_project_config(good_config().dump(), "app.json");
  EXPECT_EQ(config.product_name, "Lumra");
  EXPECT_EQ(config.version, "2.4.7");
  EXPECT_TRUE(config.page_script_interface);
  // Only checks that the generated stage contains the config initializer; the rest of its text is
  // not checked here.
  EXPECT_NE(write_config_stage(config).find("orrel::AppConfig config{"), std::string::npos);
}

struct Broken {
  const char* pointer;        // where the change goes
  std::optional<json> value;  // absent: the key is removed
  const char* message;        // after "app.json: key "
};

// 4294967295 is 2^32 - 1, so 4294967296 is one past it; negative and too-large whole numbers get
// the range message alone, while 1.5 adds ", found a fraction". Keys such as build and security
// are absent from the good document and are created by the assignment in the test, so optional
// sections are checked too.
const Broken kBroken[] = {
    // Unknown keys, at every depth.
    {"/produkt", json::object(), "\"produkt\": unknown key"},
    {"/windows/0/wdith", 1200, "\"windows[0].wdith\": unknown key"},
    {"/frontend/dev_sever", "http://localhost:8080/", "\"frontend.dev_sever\": unknown key"},
    {"/build/runer", "make", "\"build.runer\": unknown key"},
    {"/security/freeze_prototyp", true, "\"security.freeze_prototyp\": unknown key"},
    {"/bundle/linux/deb/dependz", json::array({"libc6"}),
     "\"bundle.linux.deb.dependz\": unknown key"},
    {"/bundle/macos/dmg/window_sizes", json::object(),
     "\"bundle.macos.dmg.window_sizes\": unknown key"},
    {"/windows/0/effects", json{{"radious", 2}}, "\"windows[0].effects.radious\": unknown key"},
    {"/build/runner", json{{"command", "make"}, {"cwdd", "."}},
     "\"build.runner.cwdd\": unknown key"},
    // Values of the wrong kind.
    {"/windows/0/width", "1200", "\"windows[0].width\": must be a number, found a string"},
    {"/page_script_interface", 1,
     "\"page_script_interface\": must be true or false, found a number"},
    {"/bundle/icons/2", 3, "\"bundle.icons[2]\": must be a string, found a number"},
    {"/windows", json::object(), "\"windows\": must be a list, found an object"},
    {"/windows/0", "main", "\"windows[0]\": must be an object, found a string"},
    {"/security", json::array(), "\"security\": must be an object, found a list"},
    {"/bundle/linux/rpm/epoch", -1,
     "\"bundle.linux.rpm.epoch\": must be a whole number from 0 to 4294967295"},
    {"/bundle/linux/rpm/epoch", 1.5,
     "\"bundle.linux.rpm.epoch\": must be a whole number from 0 to 4294967295, found a fraction"},
    {"/bundle/android/min_sdk_version", 4294967296,
     "\"bundle.android.min_sdk_version\": must be a whole number from 0 to 4294967295"},
    {"/bundle/linux/deb/files", json{{"usr/share/x", 1}},
     "\"bundle.linux.deb.files.usr/share/x\": must be a string, found a number"},
    // Values of the right kind that the shell would not take.
    {"/windows/0/label", "main window",
     "\"windows[0].label\": not a window label: use letters, digits, \"-\", \"/\", \":\" and "
     "\"_\""},
    {"/windows/0/parent", "",
     "\"windows[0].parent\": not a window label: use letters, digits, "
     "\"-\", \"/\", \":\" and \"_\""},
    {"/windows/0/theme", "blue", "\"windows[0].theme\": must be one of light, dark"},
    {"/windows/0/background_color", "#12345",
     "\"windows[0].background_color\": must be a colour \"#rrggbb\" or \"#rrggbbaa\""},
    {"/windows/0/data_store_identifier", "00ff",
     "\"windows[0].data_store_identifier\": must be 32 hex digits (16 bytes)"},
    {"/windows/0/proxy", "http://proxy:99999",
     "\"windows[0].proxy\": not an address that parses: invalid port number"},
    {"/windows/0/prevent_overflow", json{{"width", 4}},
     "\"windows[0].prevent_overflow.height\": missing"},
    {"/frontend/url", "http://localhost:8080/",
     "\"frontend.url\": cannot stand together with \"frontend.folder\"; give one of them"},
    {"/bundle/targets", "exe",
     "\"bundle.targets\": must be \"all\" or a package kind (deb, rpm, appimage, msi, nsis, app, "
     "dmg)"},
    {"/bundle/windows/webview_install", json{{"mode", "skip"}, {"silent", true}},
     "\"bundle.windows.webview_install.silent\": does not apply to the mode \"skip\""},
    {"/bundle/windows/webview_install", json{{"mode", "fixed_runtime"}},
     "\"bundle.windows.webview_install.folder\": missing"},
    {"/security/pattern", "isolation",
     "\"security.pattern\": must be \"brownfield\" or an isolation object"},
    {"/tray_icon", json{{"title", "Lumra"}}, "\"tray_icon.icon\": missing"},
    {"/product/identifier", std::nullopt, "\"product.identifier\": missing"},
};

TEST(ConfigFile, MistakesStopTheBuildNamingFileAndKey) {
  for (const Broken& broken : kBroken) {
    SCOPED_TRACE(broken.pointer);
    // A fresh copy per case keeps earlier changes from leaking into later ones.
    json document = good_config();
    const json::json_pointer pointer(broken.pointer);
    if (broken.value) {
      // nlohmann's non-const operator[] with a json_pointer creates missing objects along the
      // path, so "/build/runer" yields {"build": {"runer": "make"}}.
      document[pointer] = *broken.value;
    } else {
      // Removal works through the parent: "/product/identifier" erases the key "identifier" from
      // the "product" object.
      document[pointer.parent_pointer()].erase(pointer.back());
    }
    EXPECT_EQ(error_of(document), std::string("app.json: key ") + broken.message);
  }
}

TEST(ConfigFile, NotAnObjectOrNotJson) {
  EXPECT_EQ(error_of(json::array()), "app.json: the top level must be an object, found a list");
  // The last: a number too large for a double.
  for (const char* text : {"{\"product\": ", "{\"windows\": [{\"width\": 1e400}]}"}) {
    try {
      parse_project_config(text, "app.json");
      ADD_FAILURE() << "accepted " << text;
    } catch (const ConfigError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with("app.json: not valid JSON: ")) << text;
    }
  }
}

TEST(ConfigFile, AMissingFileIsNamed) {
  try {
    read_project_config("/nonexistent/app.json");
    ADD_FAILURE() << "accepted";
  } catch (const ConfigError& error) {
    // The message must start with the path exactly as given.
    EXPECT_STREQ(error.what(), "/nonexistent/app.json: cannot be read");
  }
}

}  // namespace
}  // namespace orrel::codegen
