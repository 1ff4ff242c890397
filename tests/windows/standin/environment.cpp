#include "environment.hpp"

#include "controller.hpp"
#include "scenario.hpp"
#include "text.hpp"
#include "web_resource.hpp"

namespace standin {

Environment::Environment(Scenario* scenario) : ComObject("environment"), scenario_(scenario) {}

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  // The call is refused first, then a null handler, then a parent that is not a window; none of
  // these posts a task.
  STANDIN_ENTER("CreateCoreWebView2Controller");
  if (!handler) return E_POINTER;
  if (!IsWindow(parent)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
  log("environment.CreateCoreWebView2Controller",
      {{"parent", reinterpret_cast<std::uintptr_t>(parent)},
       {"parent_client", client_size(parent)},
       {"parent_visible", IsWindowVisible(parent) != FALSE}});
  // Holds a reference so the handler outlives the caller's own reference until the posted task
  // runs.
  ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> done(handler);
  Scenario* scenario = scenario_;
  post_task([done, parent, scenario] {
    const auto controller = make<Controller>(parent);
    // Every controller created here is passed to the scenario, when there is one.
    if (scenario) scenario->attach(controller->webview());
    log("controller_created");
    // The controller is lent, not given: the handler must AddRef to keep it, because `controller`
    // releases its reference when the task ends.
    const HRESULT result = done->Invoke(S_OK, controller.Get());
    if (FAILED(result))
      log("handler_failed", {{"name", "controller created"}, {"result", hresult_text(result)}});
  });
  return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                               LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
  STANDIN_ENTER("CreateWebResourceResponse");
  if (!response) return E_POINTER;
  log("environment.CreateWebResourceResponse", {{"status", status},
                                                {"reason", text_or_null(reason)},
                                                {"headers", text_or_null(headers)},
                                                {"content", content != nullptr}});
  *response = make<WebResourceResponse>(content, status, reason ? reason : L"",
                                        parse_header_lines(headers ? headers : L""))
                  .Detach();
  return S_OK;
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
  STANDIN_ENTER("get_BrowserVersionString");
  // Reports runtime_version from the header.
  return hand_out(runtime_version, version);
}

bool Environment::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2Environment);
}

}  // namespace standin
