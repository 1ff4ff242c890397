#pragma once

#include <string>

#include "com_object.hpp"

namespace standin {

class Scenario;

class Environment final : public ComObject<ICoreWebView2Environment> {
 public:
  // The scenario (if any) plays on the first controller's web view.
  explicit Environment(Scenario* scenario);

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
  STANDIN_EVENT(NewBrowserVersionAvailable, ICoreWebView2NewBrowserVersionAvailableEventHandler);

 protected:
  bool answers(REFIID iid) const override;

 private:
  Scenario* scenario_;
};

// The version the stand-in reports for its runtime.
inline constexpr wchar_t runtime_version[] = L"131.0.2903.112";

}  // namespace standin
