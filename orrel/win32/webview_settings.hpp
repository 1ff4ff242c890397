#pragma once

// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <WebView2.h>
// clang-format on

#include <orrel/window.hpp>
#include <string>

namespace orrel::win32 {

// The engine's command-line arguments for the window: its own browser
// arguments, then the proxy.
std::wstring engine_browser_arguments(const WindowSpec& window_spec);

// The window's settings that the engine's settings object has a place for.
void apply_view_settings(ICoreWebView2Settings* settings, const WindowSpec& window_spec);

// What the controller holds: whether files may be dropped on the page, and
// the colour shown before and under the page (clear for a transparent
// window, else the window's background colour if it has one).
void apply_controller_settings(ICoreWebView2Controller* controller, const WindowSpec& window_spec);

}  // namespace orrel::win32
