#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <orrel/url.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orrel {

// A page reference: a web address (http or https), a front-end page (a path
// relative to the front end), or an address with another scheme.
struct ExternalPage {
  Url url{};
  friend bool operator==(const ExternalPage&, const ExternalPage&) = default;
};
struct AppPage {
  std::filesystem::path path{};
  friend bool operator==(const AppPage&, const AppPage&) = default;
};
struct CustomProtocolPage {
  Url url{};
  friend bool operator==(const CustomProtocolPage&, const CustomProtocolPage&) = default;
};
using WindowPage = std::variant<ExternalPage, AppPage, CustomProtocolPage>;

// How a configuration's page text becomes a page reference: an http or https
// address is external, any other address a custom protocol, and every other
// text a front-end page.
WindowPage window_page_from_text(std::string_view text);

// Keeps the window inside the monitor's work area, optionally with a margin.
struct OverflowMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const OverflowMargin&, const OverflowMargin&) = default;
};
using PreventOverflow = std::variant<bool, OverflowMargin>;

enum class Theme { light, dark };

enum class TitleBarStyle { visible, transparent, overlay };

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

struct LogicalPosition {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

// The system backdrops a window can ask for; each platform takes those it has.
enum class WindowEffect {
  blur,
  acrylic,
  mica,
  mica_dark,
  mica_light,
  tabbed,
  tabbed_dark,
  tabbed_light,
  vibrancy,
};

// Whether an effect follows the window's active state or stays as set.
enum class WindowEffectState { follows_window_active_state, active, inactive };

struct WindowEffects {
  std::vector<WindowEffect> effects{};
  std::optional<WindowEffectState> state{};
  std::optional<double> radius{};
  std::optional<Color> color{};
  friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

enum class BackgroundThrottling { disabled, suspend, throttle };

enum class ScrollBarStyle { standard, fluent_overlay };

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
  std::optional<PreventOverflow> prevent_overflow{};
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Orrel App";
  bool fullscreen = false;
  // Takes the focus when it is created.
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
  std::optional<std::string> window_class{};
  std::optional<Theme> theme{};
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  // Where macOS puts the close, minimise and zoom buttons.
  std::optional<LogicalPosition> traffic_light_position{};
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier{};
  std::optional<std::string> browser_args{};
  bool shadow = true;
  std::optional<WindowEffects> window_effects{};
  bool incognito = false;
  // The label of another window.
  std::optional<std::string> parent{};
  std::optional<Url> proxy_url{};
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  // The scheme of the shell's own origin where the web view lets it choose.
  bool use_https_scheme = false;
  std::optional<bool> devtools{};
  std::optional<Color> background_color{};
  std::optional<BackgroundThrottling> background_throttling{};
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::filesystem::path> data_directory{};
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier{};
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;

  friend bool operator==(const WindowSpec&, const WindowSpec&) = default;
};

// Whether a label is one the shell accepts: letters, digits, '-', '/', ':'
// and '_', at least one character.
bool is_valid_window_label(std::string_view label);

}  // namespace orrel
