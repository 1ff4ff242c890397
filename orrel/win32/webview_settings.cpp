#include "webview_settings.hpp"

#include "com_handler.hpp"
#include "wide_text_win32.hpp"

namespace orrel::win32 {

std::wstring engine_browser_arguments(const WindowSpec& window_spec) {
  std::wstring arguments;
  if (window_spec.browser_args) arguments = detail::to_wide(*window_spec.browser_args);
  if (window_spec.proxy_url) {
    if (!arguments.empty()) arguments += L' ';
    arguments += L"--proxy-server=" + detail::to_wide(window_spec.proxy_url->as_string());
  }
  return arguments;
}

void apply_view_settings(ICoreWebView2Settings* settings, const WindowSpec& window_spec) {
  // As on Linux, developer tools only when the configuration asks for them.
  settings->put_AreDevToolsEnabled(window_spec.devtools.value_or(false));
  settings->put_IsScriptEnabled(!window_spec.javascript_disabled);
  settings->put_IsZoomControlEnabled(window_spec.zoom_hotkeys_enabled);
  // The bridge is the page's one way to the host.
  settings->put_IsWebMessageEnabled(TRUE);
  settings->put_AreHostObjectsAllowed(FALSE);
  if (window_spec.user_agent) {
    const auto with_agent = ComRef<ICoreWebView2Settings>::share(settings)
                                .query<ICoreWebView2Settings2>(IID_ICoreWebView2Settings2);
    if (with_agent) with_agent->put_UserAgent(detail::to_wide(*window_spec.user_agent).c_str());
  }
}

void apply_controller_settings(ICoreWebView2Controller* controller,
                               const WindowSpec& window_spec) {
  const auto shared = ComRef<ICoreWebView2Controller>::share(controller);
  if (!window_spec.drag_drop_enabled) {
    // Older runtimes lack the setting and always take drops.
    const auto with_drop = shared.query<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4);
    if (with_drop) with_drop->put_AllowExternalDrop(FALSE);
  }
  if (!window_spec.transparent && !window_spec.background_color) return;
  const auto with_colour = shared.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2);
  if (!with_colour) return;
  COREWEBVIEW2_COLOR colour{255, 255, 255, 255};
  if (window_spec.transparent) {
    colour = {0, 0, 0, 0};
  } else {
    const Color& c = *window_spec.background_color;
    // The engine takes only a clear or an opaque colour.
    colour = {static_cast<BYTE>(c.alpha == 0 ? 0 : 255), c.red, c.green, c.blue};
  }
  with_colour->put_DefaultBackgroundColor(colour);
}

}  // namespace orrel::win32
