#pragma once

#include <optional>
#include <orrel/url.hpp>
#include <orrel/window.hpp>
#include <string>
#include <vector>

namespace orrel {

struct SecuritySettings {
  // Freeze the page's base object prototype before the page's scripts run.
  bool freeze_prototype = false;
};

struct AppSettings {
  std::vector<WindowSpec> windows{};
  SecuritySettings security{};
  // Publish the shell's script interface on every page's window object.
  bool with_global_script = false;
};

struct BuildSettings {
  // The development server the front end comes from, if any.
  std::optional<Url> dev_url{};
};

struct AppConfig {
  std::optional<std::string> product_name{};
  std::optional<std::string> version{};
  std::string identifier{};
  AppSettings app{};
  BuildSettings build{};
};

}  // namespace orrel
