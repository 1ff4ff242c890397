#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <orrel/url.hpp>
#include <string>
#include <variant>

namespace orrel {

// A page reference: a web address (http or https), a front-end page (a path
// relative to the front end), or an address with another scheme.
struct ExternalPage {
  Url url{};
};
struct AppPage {
  std::filesystem::path path{};
};
struct CustomProtocolPage {
  Url url{};
};
using WindowPage = std::variant<ExternalPage, AppPage, CustomProtocolPage>;

enum class Theme { light, dark };

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
};

// One window's settings, in the shell's declared order, each defaulting to
// the shell's default. Sizes and positions are logical pixels.
struct WindowSpec {
  std::string label = "main";
  bool create = true;
  WindowPage page = AppPage{"index.html"};
  std::optional<std::string> user_agent{};
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x{};
  std::optional<double> y{};
  double width = 800.0;
  double height = 600.0;
  std::optional<double> min_width{};
  std::optional<double> min_height{};
  std::optional<double> max_width{};
  std::optional<double> max_height{};
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Orrel App";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<Theme> theme{};
  bool incognito = false;
  std::optional<std::string> parent{};
  bool zoom_hotkeys_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools{};
  std::optional<Color> background_color{};
  bool javascript_disabled = false;
  std::optional<std::filesystem::path> data_directory{};
};

// Whether a label is one the shell accepts: letters, digits, '-', '/', ':'
// and '_', at least one character.
bool is_valid_window_label(std::string_view label);

}  // namespace orrel
