#pragma once

#include <filesystem>
#include <optional>
#include <orrel/config.hpp>
#include <orrel/window.hpp>
#include <string>

namespace orrel::win32 {

// The environment variable through which the WebView2 loader is pointed at
// a runtime folder instead of the installed runtime.
inline constexpr wchar_t browser_folder_variable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// The folder of the running executable.
std::filesystem::path executable_folder();

// The fixed-runtime install mode ships the engine in a folder beside the
// executable: points the loader at it (a relative folder is taken from the
// executable's folder). Every other mode leaves the loader to find the
// installed runtime.
void apply_webview_install_mode(const WebviewInstallMode& mode);

// The shell's own origin for the window's pages, with a trailing "/": the
// engine serves them on a host name of their own, over https when the
// window asks for it.
std::string own_origin(const WindowSpec& window);

}  // namespace orrel::win32
