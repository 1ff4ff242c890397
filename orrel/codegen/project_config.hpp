#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orrel::codegen {

// The settings of one window as the configuration file gives them; anything
// left out takes the shell's default when the record is built.
struct WindowConfig {
  std::string label;
  bool create = true;
  std::string page = "index.html";
  std::optional<std::string> title;
  std::optional<double> width;
  std::optional<double> height;
};

// What config/app.json holds.
struct ProjectConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  bool page_script_interface = false;
  std::optional<std::string> dev_server;
  std::optional<std::string> frontend_folder;
  bool bundle_active = false;
  std::string bundle_targets = "all";
  std::vector<std::string> icons;
};

// Reads and checks the file; throws ConfigError naming the file and the key.
ProjectConfig read_project_config(const std::filesystem::path& file);

}  // namespace orrel::codegen
