#include "project_config.hpp"

#include <fstream>
#include <sstream>

#include "config_writer.hpp"
#include "strict_json.hpp"

namespace orrel::codegen {

ProjectConfig parse_project_config(const std::string& text, const std::string& name) {
  ProjectConfig config;
  config.file = name;
  try {
    config.document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    // Syntax errors, and numbers too large for a double.
    throw ConfigError(name + ": not valid JSON: " + error.what());
  }
  // Writing the stage checks every key and value; the text itself is written
  // again when it is wanted.
  ConfigDocument document(config.document, name);
  write_config_statements(document);

  const auto& product = config.document.at("product");
  config.product_name = product.at("name").get<std::string>();
  config.version = product.at("version").get<std::string>();
  config.page_script_interface = config.document.value("page_script_interface", false);
  return config;
}

ProjectConfig read_project_config(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ConfigError(file.string() + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  return parse_project_config(text.str(), file.string());
}

}  // namespace orrel::codegen
