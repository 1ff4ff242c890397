/*
 * Argument objects passed to event handlers. Each one holds what it was built with and answers
 * only from that. Some answers are fixed: not an error page, not user-initiated, not redirected,
 * always a success with an unknown error status. Cancel is the only value a handler can change;
 * put_Cancel stores it and get_Cancel reads it back. Every getter passes STANDIN_ENTER, so a call
 * from outside the UI thread is refused.
 */
#include "event_args.hpp"

#include "text.hpp"

namespace standin {

// source_ and json_ are taken by value and moved in, so the object owns its text.
WebMessageReceivedArgs::WebMessageReceivedArgs(std::wstring source, std::wstring json)
    : ComObject("web_message_received_args"), source_(std::move(source)), json_(std::move(json)) {}

HRESULT WebMessageReceivedArgs::get_Source(LPWSTR* value) {
  STANDIN_ENTER("get_Source");
  return hand_out(source_, value);
}

HRESULT WebMessageReceivedArgs::get_WebMessageAsJson(LPWSTR* value) {
  STANDIN_ENTER("get_WebMessageAsJson");
  return hand_out(json_, value);
}

// *value is cleared first, so a failed call leaves null. Parsing with exceptions off makes bad
// JSON a discarded value, which is not a string. The JSON "\"hi\"" yields hi; {"a":1} or
// unparsable text gives E_INVALIDARG.
HRESULT WebMessageReceivedArgs::TryGetWebMessageAsString(LPWSTR* value) {
  STANDIN_ENTER("TryGetWebMessageAsString");
  if (!value) return E_POINTER;
  *value = nullptr;
  const auto parsed = nlohmann::json::parse(utf8(json_), nullptr, false);
  if (!parsed.is_string()) return E_INVALIDARG;
  return hand_out(wide(parsed.get<std::string>()), value);
}

bool WebMessageReceivedArgs::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2WebMessageReceivedEventArgs);
}

ContentLoadingArgs::ContentLoadingArgs(UINT64 navigation)
    : ComObject("content_loading_args"), navigation_(navigation) {}

HRESULT ContentLoadingArgs::get_IsErrorPage(BOOL* value) {
  STANDIN_ENTER("get_IsErrorPage");
  return give(value, FALSE);
}

HRESULT ContentLoadingArgs::get_NavigationId(UINT64* value) {
  STANDIN_ENTER("get_NavigationId");
  return give(value, navigation_);
}

bool ContentLoadingArgs::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2ContentLoadingEventArgs);
}

// Each navigation gets its own empty header collection, and get_RequestHeaders hands out that same
// object on every call.
NavigationStartingArgs::NavigationStartingArgs(std::wstring uri, UINT64 navigation)
    : ComObject("navigation_starting_args"),
      uri_(std::move(uri)),
      navigation_(navigation),
      headers_(make<RequestHeaders>(HeaderList{})) {}

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) {
  STANDIN_ENTER("get_Uri");
  return hand_out(uri_, uri);
}

HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* value) {
  STANDIN_ENTER("get_IsUserInitiated");
  // FALSE for every navigation, whatever started it.
  return give(value, FALSE);
}

HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* value) {
  STANDIN_ENTER("get_IsRedirected");
  return give(value, FALSE);
}

HRESULT NavigationStartingArgs::get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) {
  STANDIN_ENTER("get_RequestHeaders");
  // The caller gets a new reference to headers_, not a copy.
  return hand_out_object(headers_, headers);
}

HRESULT NavigationStartingArgs::get_Cancel(BOOL* cancel) {
  STANDIN_ENTER("get_Cancel");
  return give(cancel, cancel_);
}

// Accepts any BOOL and keeps it unchanged for get_Cancel.
HRESULT NavigationStartingArgs::put_Cancel(BOOL cancel) {
  STANDIN_ENTER("put_Cancel");
  cancel_ = cancel;
  return S_OK;
}

HRESULT NavigationStartingArgs::get_NavigationId(UINT64* value) {
  STANDIN_ENTER("get_NavigationId");
  return give(value, navigation_);
}

bool NavigationStartingArgs::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2NavigationStartingEventArgs);
}

NavigationCompletedArgs::NavigationCompletedArgs(UINT64 navigation)
    : ComObject("navigation_completed_args"), navigation_(navigation) {}

HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* value) {
  STANDIN_ENTER("get_IsSuccess");
  // Every completed navigation is reported as a success.
  return give(value, TRUE);
}

HRESULT NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) {
  STANDIN_ENTER("get_WebErrorStatus");
  // Paired with the fixed success, so the status says nothing of its own.
  return give(value, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
}

HRESULT NavigationCompletedArgs::get_NavigationId(UINT64* value) {
  STANDIN_ENTER("get_NavigationId");
  return give(value, navigation_);
}

bool NavigationCompletedArgs::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2NavigationCompletedEventArgs);
}

// kind_ is fixed at construction and is the only value these arguments carry.
ProcessFailedArgs::ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
    : ComObject("process_failed_args"), kind_(kind) {}

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) {
  STANDIN_ENTER("get_ProcessFailedKind");
  return give(value, kind_);
}

bool ProcessFailedArgs::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2ProcessFailedEventArgs);
}

}  // namespace standin
