#pragma once

#include <string>

namespace orrel::win32 {

// The runtime's download page, the one link the dialog opens.
inline constexpr wchar_t runtime_download_page[] =
    L"https://developer.microsoft.com/microsoft-edge/webview2/";

// Tells the user that the WebView2 runtime is missing, with a link to its
// download page, under the window's title; returns once dismissed.
void show_runtime_missing_dialog(const std::string& title);

}  // namespace orrel::win32
