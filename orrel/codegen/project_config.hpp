#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace orrel::codegen {

// What config/app.json holds, checked against the schema (config_schema.hpp).
struct ProjectConfig {
  std::string file;
  nlohmann::json document;
  // What the rest of the context needs besides the configuration stage.
  std::string product_name;
  std::string version;
  bool page_script_interface = false;
};

// Reads and checks the file; throws ConfigError naming the file and the key.
ProjectConfig read_project_config(const std::filesystem::path& file);

// The same for a text that stands for the file `name`.
ProjectConfig parse_project_config(const std::string& text, const std::string& name);

}  // namespace orrel::codegen
