#include "project_config.hpp"

#include <fstream>
#include <sstream>

#include "strict_json.hpp"

namespace orrel::codegen {

namespace {

WindowConfig read_window(StrictObject window) {
  WindowConfig spec;
  spec.label = window.text("label");
  spec.create = window.flag("create", spec.create);
  if (auto page = window.optional_text("page")) spec.page = *page;
  spec.title = window.optional_text("title");
  if (window.has("width")) spec.width = window.number("width", 0);
  if (window.has("height")) spec.height = window.number("height", 0);
  window.finish();
  return spec;
}

}  // namespace

ProjectConfig read_project_config(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ConfigError(file.string() + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& error) {
    throw ConfigError(file.string() + ": not valid JSON: " + error.what());
  }

  const std::string name = file.string();
  StrictObject top(json, "", name);
  ProjectConfig config;

  StrictObject product = top.object("product");
  config.product_name = product.text("name");
  config.version = product.text("version");
  config.identifier = product.text("identifier");
  product.finish();

  for (auto& window : top.objects("windows")) config.windows.push_back(read_window(window));
  config.page_script_interface = top.flag("page_script_interface", false);

  if (top.has("frontend")) {
    StrictObject frontend = top.object("frontend");
    config.dev_server = frontend.optional_text("dev_server");
    config.frontend_folder = frontend.optional_text("folder");
    frontend.finish();
  }

  if (top.has("bundle")) {
    StrictObject bundle = top.object("bundle");
    config.bundle_active = bundle.flag("active", false);
    if (auto targets = bundle.optional_text("targets")) config.bundle_targets = *targets;
    if (bundle.has("icons")) config.icons = bundle.texts("icons");
    bundle.finish();
  }
  top.finish();
  return config;
}

}  // namespace orrel::codegen
