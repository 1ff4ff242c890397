#pragma once

#include <functional>
#include <string>
#include <vector>

#include "com_object.hpp"
#include "event_args.hpp"
#include "page.hpp"
#include "settings.hpp"
#include "web_resource.hpp"

namespace standin {

// The web view: records what the host asks of it, and plays the page and
// the engine's events for the scenario.
class WebView final : public ComObject<ICoreWebView2> {
 public:
  // Starts with a fresh Settings object and an about:blank source; parent_ is only stored.
  explicit WebView(HWND parent);

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  // Returns S_OK once the URI is queued; a cancellation by a NavigationStarting handler is not
  // reported through this call.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  STANDIN_NOT_IMPLEMENTED(NavigateToString, LPCWSTR)
  STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler);
  // Each STANDIN_EVENT supplies a Name_handlers list, which close() empties and the engine-side
  // methods raise.
  STANDIN_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler);
  STANDIN_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler);
  STANDIN_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler);
  STANDIN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler);
  STANDIN_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler);
  STANDIN_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler);
  STANDIN_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler);
  STANDIN_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler);
  STANDIN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler);
  // Runs the completed handler through a posted task with an id of the form 1, 2, 3 and so on.
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  STANDIN_NOT_IMPLEMENTED(CapturePreview, COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                          ICoreWebView2CapturePreviewCompletedHandler*)
  HRESULT STDMETHODCALLTYPE Reload() override;
  // Malformed JSON is rejected with E_INVALIDARG, and valid messages go to the Page.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
  STANDIN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler);
  STANDIN_NOT_IMPLEMENTED(CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR,
                          ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
  STANDIN_NOT_IMPLEMENTED(get_BrowserProcessId, UINT32*)
  STANDIN_NOT_IMPLEMENTED(get_CanGoBack, BOOL*)
  STANDIN_NOT_IMPLEMENTED(get_CanGoForward, BOOL*)
  STANDIN_NOT_IMPLEMENTED(GoBack)
  STANDIN_NOT_IMPLEMENTED(GoForward)
  STANDIN_NOT_IMPLEMENTED(GetDevToolsProtocolEventReceiver, LPCWSTR,
                          ICoreWebView2DevToolsProtocolEventReceiver**)
  STANDIN_NOT_IMPLEMENTED(Stop)
  STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler);
  STANDIN_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler);
  STANDIN_NOT_IMPLEMENTED(get_DocumentTitle, LPWSTR*)
  STANDIN_NOT_IMPLEMENTED(AddHostObjectToScript, LPCWSTR, VARIANT*)
  STANDIN_NOT_IMPLEMENTED(RemoveHostObjectFromScript, LPCWSTR)
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;
  STANDIN_EVENT(ContainsFullScreenElementChanged,
                ICoreWebView2ContainsFullScreenElementChangedEventHandler);
  STANDIN_NOT_IMPLEMENTED(get_ContainsFullScreenElement, BOOL*)
  STANDIN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler);
  // Filters are only recorded here; deliver_request checks them for each request.
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE
  RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  STANDIN_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler);

  // The engine's side, on the UI thread.
  HWND parent() const { return parent_; }
  // The URI of the last navigation that was not cancelled, or about:blank.
  const std::wstring& source() const { return source_; }
  bool closed() const { return closed_; }
  // Cannot be undone, since nothing resets closed_.
  void close();
  // The Page that begin_document starts and fail_process may end.
  Page& page() { return page_; }
  // Called whenever a document begins or an answer arrives.
  void set_observer(std::function<void()> observer) { observer_ = std::move(observer); }

  // Starts a document later (NavigationStarting, ContentLoading, the key
  // from the start-up scripts, NavigationCompleted); `cause` is logged.
  void begin_document_later(std::wstring uri, const char* cause);
  // The page posts a message, as chrome.webview.postMessage does.
  void deliver_message(const std::string& json);
  // A request the page makes: handed to the WebResourceRequested handlers
  // when a filter matches; the log line tells what came back.
  void deliver_request(const std::string& label, const std::wstring& uri,
                       const std::wstring& method, HeaderList headers,
                       COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
  // Only the browser-process-exited and render-process-exited kinds end the document, and each
  // kind raises ProcessFailed unless the view is closed.
  void fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

 protected:
  bool answers(REFIID iid) const override;

 private:
  // id is the text given to the add-completed handler and matched by
  // RemoveScriptToExecuteOnDocumentCreated.
  struct Script {
    std::wstring id;
    std::wstring text;
  };
  // pattern uses '*' and '?' as pattern_matches reads them, and context ALL takes every request
  // context.
  struct Filter {
    std::wstring pattern;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  };

  // Runs the navigation at once; it is reached only through the task that begin_document_later
  // posts.
  void begin_document(const std::wstring& uri, const char* cause);
  void notify() const;

  HWND parent_;
  ComPtr<Settings> settings_;
  // Also what Reload uses before any navigation.
  std::wstring source_ = L"about:blank";
  std::vector<Script> scripts_;
  // Only grows, so the next script id is this value plus one.
  int scripts_added_ = 0;
  std::vector<Filter> filters_;
  // The last navigation number used; the first navigation is numbered 1.
  UINT64 navigation_ = 0;
  Page page_;
  // Empty after close(), and notify checks it before calling.
  std::function<void()> observer_;
};

// Whether a filter's pattern takes the URI: '*' stands for any run of
// characters, '?' for one.
bool pattern_matches(std::wstring_view pattern, std::wstring_view uri);

// The name a resource context has in log lines, or unknown when it is out of range.
const char* resource_context_name(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);

}  // namespace standin
