#pragma once

#include "com_object.hpp"
#include "webview.hpp"

namespace standin {

// Places the web view in its parent window; every change is recorded.
class Controller final : public ComObject<ICoreWebView2Controller2> {
 public:
  explicit Controller(HWND parent);

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom) override;
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override;
  // Creates ZoomFactorChanged_handlers; the later STANDIN_EVENT lines do the same for their
  // events.
  STANDIN_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler);
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  STANDIN_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler);
  STANDIN_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler);
  STANDIN_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler);
  STANDIN_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler);
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override;
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override;

  // Gives the concrete WebView rather than an interface, so the environment can pass it to a
  // scenario.
  const ComPtr<WebView>& webview() const { return webview_; }

 protected:
  bool answers(REFIID iid) const override;

 private:
  // Set by the constructor and by put_ParentWindow, and read by put_Bounds for its log line.
  HWND parent_;
  ComPtr<WebView> webview_;
  BOOL visible_ = TRUE;
  RECT bounds_{};
  double zoom_ = 1.0;
  // Fields are alpha, red, green and blue, so this is opaque white.
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
};

// The parent's client area in physical pixels, as the log shows it.
nlohmann::json client_size(HWND window);

}  // namespace standin
