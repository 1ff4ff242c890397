#include "webview.hpp"

#include "text.hpp"

namespace standin {

// Greedy wildcard match that keeps one backtrack point: on a mismatch after a '*', the star takes
// one more URI character and matching resumes just past it. For pattern a*c against abc, 'a'
// matches, '*' records star=1, 'c' fails against 'b', so u moves to 2 and 'c' matches 'c'; p
// reaches 3, the end of the pattern, so the result is true.
bool pattern_matches(std::wstring_view pattern, std::wstring_view uri) {
  std::size_t p = 0;
  std::size_t u = 0;
  // npos means no '*' has been seen yet, so a mismatch fails at once; star_u is the URI position
  // where the last '*' currently begins.
  std::size_t star = std::wstring_view::npos;
  std::size_t star_u = 0;
  while (u < uri.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == uri[u])) {
      ++p;
      ++u;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      star_u = u;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      u = ++star_u;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

const char* resource_context_name(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  static constexpr const char* names[] = {"all",          "document",
                                          "stylesheet",   "image",
                                          "media",        "font",
                                          "script",       "xml_http_request",
                                          "fetch",        "text_track",
                                          "event_source", "websocket",
                                          "manifest",     "signed_exchange",
                                          "ping",         "csp_violation_report",
                                          "other"};
  // Indexes the table by the enum's numeric value; any value past the 17 names is reported as
  // unknown instead of being read out of bounds.
  const auto at = static_cast<std::size_t>(context);
  return at < std::size(names) ? names[at] : "unknown";
}

WebView::WebView(HWND parent)
    : ComObject("webview"), parent_(parent), settings_(make<Settings>()) {}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
  STANDIN_ENTER("get_Settings");
  return hand_out_object(settings_, settings);
}

HRESULT WebView::get_Source(LPWSTR* uri) {
  STANDIN_ENTER("get_Source");
  return hand_out(source_, uri);
}

HRESULT WebView::Navigate(LPCWSTR uri) {
  STANDIN_ENTER("Navigate");
  // A null URI is rejected before it is logged or queued.
  if (!uri) return E_INVALIDARG;
  log("webview.Navigate", {{"uri", utf8(uri)}});
  // Handed to begin_document_later instead of run here, so S_OK comes back even if a handler later
  // cancels the navigation.
  begin_document_later(uri, "navigate");
  return S_OK;
}

HRESULT WebView::Reload() {
  STANDIN_ENTER("Reload");
  // Reloads whatever source_ holds, which is about:blank until a navigation has gone through.
  log("webview.Reload", {{"uri", utf8(source_)}});
  begin_document_later(source_, "reload");
  return S_OK;
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  STANDIN_ENTER("AddScriptToExecuteOnDocumentCreated");
  if (!script) return E_INVALIDARG;
  // Ids are the pre-incremented counter as text (1, 2, 3 and so on), and the counter never goes
  // down, so an id freed by removal is never handed out again; the logged index is that count
  // minus one.
  const std::wstring id = std::to_wstring(++scripts_added_);
  scripts_.push_back({id, script});
  log("webview.AddScriptToExecuteOnDocumentCreated",
      {{"index", scripts_added_ - 1}, {"id", utf8(id)}, {"text", utf8(script)}});
  if (handler) {
    // The ComPtr captured by the lambda keeps a reference to the handler until the posted task has
    // invoked it.
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> done(handler);
    post_task([done, id] { done->Invoke(S_OK, id.c_str()); });
  }
  return S_OK;
}

HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
  STANDIN_ENTER("RemoveScriptToExecuteOnDocumentCreated");
  if (!id) return E_INVALIDARG;
  // Removes every script with that id; an unknown id is logged with found false but still returns
  // S_OK.
  const auto removed = std::erase_if(scripts_, [id](const Script& s) { return s.id == id; });
  log("webview.RemoveScriptToExecuteOnDocumentCreated", {{"id", utf8(id)}, {"found", removed > 0}});
  return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR script,
                               ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  STANDIN_ENTER("ExecuteScript");
  if (!script) return E_INVALIDARG;
  log("webview.ExecuteScript", {{"text", utf8(script)}});
  if (handler) {
    ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> done(handler);
    // The script is never run; the handler always gets S_OK and the JSON text null.
    post_task([done] { done->Invoke(S_OK, L"null"); });
  }
  return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR json) {
  STANDIN_ENTER("PostWebMessageAsJson");
  if (!json) return E_INVALIDARG;
  const std::string text = utf8(json);
  // Parses without exceptions, so malformed JSON yields a discarded value instead of throwing.
  const auto message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded()) {
    log("webview.PostWebMessageAsJson", {{"valid", false}, {"json", text}});
    return E_INVALIDARG;
  }
  // Page::answer gets both the parsed value and the original text, and the observer is told after
  // it.
  page_.answer(message, text);
  notify();
  return S_OK;
}

HRESULT WebView::PostWebMessageAsString(LPCWSTR text) {
  STANDIN_ENTER("PostWebMessageAsString");
  if (!text) return E_INVALIDARG;
  log("webview.PostWebMessageAsString", {{"text", utf8(text)}});
  // Only logged; the message goes no further.
  return S_OK;
}

HRESULT WebView::OpenDevToolsWindow() {
  STANDIN_ENTER("OpenDevToolsWindow");
  log("webview.OpenDevToolsWindow");
  return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri,
                                               COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  STANDIN_ENTER("AddWebResourceRequestedFilter");
  if (!uri) return E_INVALIDARG;
  // Duplicates are kept, so the same pattern and context may be added twice.
  filters_.push_back({uri, context});
  log("webview.AddWebResourceRequestedFilter",
      {{"uri", utf8(uri)}, {"context", resource_context_name(context)}});
  return S_OK;
}

HRESULT WebView::RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  STANDIN_ENTER("RemoveWebResourceRequestedFilter");
  if (!uri) return E_INVALIDARG;
  // Both the exact pattern text and the context must match; all equal entries are removed at once,
  // and E_INVALIDARG reports that none were found.
  const auto removed = std::erase_if(
      filters_, [&](const Filter& f) { return f.pattern == uri && f.context == context; });
  log("webview.RemoveWebResourceRequestedFilter",
      {{"uri", utf8(uri)}, {"context", resource_context_name(context)}, {"found", removed > 0}});
  return removed > 0 ? S_OK : E_INVALIDARG;
}

bool WebView::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2);
}

void WebView::close() {
  // Tasks already posted by begin_document_later check this flag and do nothing.
  closed_ = true;
  // The engine lets go of every handler once closed.
  NavigationStarting_handlers.clear();
  ContentLoading_handlers.clear();
  SourceChanged_handlers.clear();
  HistoryChanged_handlers.clear();
  NavigationCompleted_handlers.clear();
  FrameNavigationStarting_handlers.clear();
  FrameNavigationCompleted_handlers.clear();
  ScriptDialogOpening_handlers.clear();
  PermissionRequested_handlers.clear();
  ProcessFailed_handlers.clear();
  WebMessageReceived_handlers.clear();
  NewWindowRequested_handlers.clear();
  DocumentTitleChanged_handlers.clear();
  ContainsFullScreenElementChanged_handlers.clear();
  WebResourceRequested_handlers.clear();
  WindowCloseRequested_handlers.clear();
  // Dropping the observer stops notify from calling back into the host after close.
  observer_ = nullptr;
}

void WebView::notify() const {
  if (observer_) observer_();
}

void WebView::begin_document_later(std::wstring uri, const char* cause) {
  // Holds a reference so the web view lives until the posted task has run; begin_document then
  // checks closed_.
  ComPtr<WebView> self(this);
  post_task([self, uri = std::move(uri), cause] { self->begin_document(uri, cause); });
}

void WebView::begin_document(const std::wstring& uri, const char* cause) {
  if (closed_) return;
  // Every attempt gets a new number, cancelled or not, so navigation numbers in the log stay
  // distinct.
  const UINT64 navigation = ++navigation_;
  log("webview.navigation", {{"uri", utf8(uri)}, {"cause", cause}, {"navigation", navigation}});
  const auto starting = make<NavigationStartingArgs>(uri, navigation);
  NavigationStarting_handlers.raise(static_cast<ICoreWebView2*>(this), starting.Get());
  // A cancelled navigation leaves source_, the page and the observer untouched.
  if (starting->cancelled()) {
    log("webview.navigation_cancelled", {{"navigation", navigation}});
    return;
  }
  // Set before ContentLoading, so handlers that call get_Source already see the new URI.
  source_ = uri;
  ContentLoading_handlers.raise(static_cast<ICoreWebView2*>(this),
                                make<ContentLoadingArgs>(navigation).Get());
  std::vector<std::wstring> texts;
  // With scripts disabled the page gets an empty list, but the stored scripts stay for later
  // documents.
  if (settings_->IsScriptEnabled_) {
    for (const Script& script : scripts_) texts.push_back(script.text);
  }
  page_.begin_document(texts);
  NavigationCompleted_handlers.raise(static_cast<ICoreWebView2*>(this),
                                     make<NavigationCompletedArgs>(navigation).Get());
  notify();
}

void WebView::deliver_message(const std::string& json) {
  // The checks run in this order and the first one that applies gives the reason, so a closed view
  // reports closed even when it has no document.
  const char* dropped = nullptr;
  if (closed_) {
    dropped = "web view closed";
  } else if (!page_.live()) {
    dropped = "no document";
  } else if (!settings_->IsScriptEnabled_) {
    dropped = "scripts disabled";
  } else if (!settings_->IsWebMessageEnabled_) {
    dropped = "web messages disabled";
  }
  if (dropped) {
    log("page.message_dropped", {{"reason", dropped}});
    return;
  }
  // The message is tagged with source_ and the JSON is converted to wide text.
  const auto args = make<WebMessageReceivedArgs>(source_, wide(json));
  WebMessageReceived_handlers.raise(static_cast<ICoreWebView2*>(this), args.Get());
}

void WebView::deliver_request(const std::string& label, const std::wstring& uri,
                              const std::wstring& method, HeaderList headers,
                              COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  nlohmann::json fields = {{"label", label},
                           {"uri", utf8(uri)},
                           {"method", utf8(method)},
                           {"context", resource_context_name(context)}};
  bool filtered = false;
  for (const Filter& filter : filters_) {
    // A filter with the ALL context takes requests of any context, and the first matching filter
    // is enough.
    if ((filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
        pattern_matches(filter.pattern, uri)) {
      filtered = true;
      break;
    }
  }
  // When no filter matched or the view is closed, the request is only logged, with delivered false
  // and no request object made.
  fields["delivered"] = filtered && !closed_;
  if (!filtered || closed_) {
    log("page.request", std::move(fields));
    return;
  }
  const auto request = make<WebResourceRequest>(uri, method, std::move(headers));
  const auto args = make<WebResourceRequestedArgs>(request, context);
  // Counted before raising, so the log shows how many handlers were registered when the event
  // fired.
  fields["handlers"] = WebResourceRequested_handlers.size();
  WebResourceRequested_handlers.raise(static_cast<ICoreWebView2*>(this), args.Get());
  // Read right after raising, so only a response put during the handlers is recorded; otherwise
  // null is logged.
  fields["response"] = args->response() ? record_response(args->response()) : nullptr;
  log("page.request", std::move(fields));
}

void WebView::fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (closed_) return;
  // Only these take the document with them; after the others it lives on.
  const bool document_gone = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED ||
                             kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
  log("webview.process_failed",
      {{"kind", static_cast<int>(kind)}, {"document_gone", document_gone}});
  // The document is ended before the handlers run, so a handler that inspects the page already
  // finds it gone.
  if (document_gone) page_.end_document();
  ProcessFailed_handlers.raise(static_cast<ICoreWebView2*>(this),
                               make<ProcessFailedArgs>(kind).Get());
  notify();
}

}  // namespace standin
