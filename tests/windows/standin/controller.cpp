/*
 * Records how the shell places its web view. Each getter answers from a field, and each setter
 * stores its value and logs one line. Every method first passes STANDIN_ENTER, so after Close has
 * set closed_, later calls, including a second Close, fail with ERROR_INVALID_STATE. The
 * Controller makes its own WebView on the same parent when it is built and closes it in Close.
 */
#include "controller.hpp"

namespace standin {
namespace {

// Logged as the array [left, top, right, bottom].
nlohmann::json rect_record(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

// A client rect of 0,0,800,600 gives [800, 600]. If GetClientRect fails, as on a destroyed window,
// the result is JSON null.
nlohmann::json client_size(HWND window) {
  RECT client{};
  if (!GetClientRect(window, &client)) return nullptr;
  return {client.right - client.left, client.bottom - client.top};
}

// make gives the controller the web view's first reference.
Controller::Controller(HWND parent)
    : ComObject("controller"), parent_(parent), webview_(make<WebView>(parent)) {}

HRESULT Controller::get_IsVisible(BOOL* visible) {
  STANDIN_ENTER("get_IsVisible");
  return give(visible, visible_);
}

// Any nonzero BOOL is logged as true.
HRESULT Controller::put_IsVisible(BOOL visible) {
  STANDIN_ENTER("put_IsVisible");
  visible_ = visible;
  log("controller.put_IsVisible", {{"value", visible != FALSE}});
  return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
  STANDIN_ENTER("get_Bounds");
  return give(bounds, bounds_);
}

HRESULT Controller::put_Bounds(RECT bounds) {
  STANDIN_ENTER("put_Bounds");
  bounds_ = bounds;
  log("controller.put_Bounds",
      {{"value", rect_record(bounds)}, {"parent_client", client_size(parent_)}});
  return S_OK;
}

HRESULT Controller::get_ZoomFactor(double* zoom) {
  STANDIN_ENTER("get_ZoomFactor");
  return give(zoom, zoom_);
}

HRESULT Controller::put_ZoomFactor(double zoom) {
  STANDIN_ENTER("put_ZoomFactor");
  zoom_ = zoom;
  log("controller.put_ZoomFactor", {{"value", zoom}});
  return S_OK;
}

// Sets both fields and writes one log line of its own, not the two put_ lines.
HRESULT Controller::SetBoundsAndZoomFactor(RECT bounds, double zoom) {
  STANDIN_ENTER("SetBoundsAndZoomFactor");
  bounds_ = bounds;
  zoom_ = zoom;
  log("controller.SetBoundsAndZoomFactor", {{"bounds", rect_record(bounds)}, {"zoom", zoom}});
  return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  STANDIN_ENTER("MoveFocus");
  log("controller.MoveFocus", {{"reason", static_cast<int>(reason)}});
  return S_OK;
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
  STANDIN_ENTER("get_ParentWindow");
  return give(parent, parent_);
}

HRESULT Controller::put_ParentWindow(HWND parent) {
  STANDIN_ENTER("put_ParentWindow");
  // The old parent is replaced only after the new handle has been logged as an integer.
  log("controller.put_ParentWindow", {{"value", reinterpret_cast<std::uintptr_t>(parent)}});
  parent_ = parent;
  return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
  STANDIN_ENTER("NotifyParentWindowPositionChanged");
  log("controller.NotifyParentWindowPositionChanged");
  return S_OK;
}

// closed_ is set first, so handlers run from here on are refused. Clearing the lists releases the
// handler references the controller held.
HRESULT Controller::Close() {
  STANDIN_ENTER("Close");
  log("controller.Close");
  closed_ = true;
  ZoomFactorChanged_handlers.clear();
  MoveFocusRequested_handlers.clear();
  GotFocus_handlers.clear();
  LostFocus_handlers.clear();
  AcceleratorKeyPressed_handlers.clear();
  webview_->close();
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** webview) {
  STANDIN_ENTER("get_CoreWebView2");
  // The caller receives a new reference to the same web view on every call.
  return hand_out_object(webview_, webview);
}

HRESULT Controller::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) {
  STANDIN_ENTER("get_DefaultBackgroundColor");
  return give(color, background_);
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) {
  STANDIN_ENTER("put_DefaultBackgroundColor");
  background_ = color;
  // Logged in the order [A, R, G, B].
  log("controller.put_DefaultBackgroundColor", {{"value", {color.A, color.R, color.G, color.B}}});
  return S_OK;
}

// Both controller interfaces are answered by this one object; the base answers IUnknown.
bool Controller::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2Controller) ||
         IsEqualIID(iid, IID_ICoreWebView2Controller2);
}

}  // namespace standin
