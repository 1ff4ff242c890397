#include "runtime_missing_dialog.hpp"

// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <string>

#include "wide_text_win32.hpp"

namespace orrel::win32 {
namespace {

HRESULT CALLBACK on_dialog_event(HWND dialog, UINT event, WPARAM, LPARAM lparam, LONG_PTR) {
  if (event == TDN_HYPERLINK_CLICKED) {
    // Only the link this dialog carries is opened.
    const std::wstring_view target(reinterpret_cast<const wchar_t*>(lparam));
    if (target == runtime_download_page) {
      ShellExecuteW(dialog, L"open", runtime_download_page, nullptr, nullptr, SW_SHOWNORMAL);
    }
  }
  return S_OK;
}

}  // namespace

void show_runtime_missing_dialog(const std::string& title) {
  const std::wstring window_title = detail::to_wide(title);
  const std::wstring content =
      std::wstring(
          L"This application shows its window with the Microsoft Edge WebView2 "
          L"runtime, which is not installed on this computer. Install it from ") +
      L"<a href=\"" + runtime_download_page + L"\">the WebView2 download page</a>" +
      L" and start the application again.";

  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION | TDF_SIZE_TO_CONTENT;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = window_title.c_str();
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszMainInstruction = L"The WebView2 runtime could not be found";
  config.pszContent = content.c_str();
  config.pfCallback = on_dialog_event;
  // Nothing to do when the dialog cannot be shown: set-up fails either way.
  TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace orrel::win32
