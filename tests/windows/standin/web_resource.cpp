/*
 * Implements the web-resource objects handed to a host. Request and response headers sit over a
 * list of name-value pairs with case-insensitive lookup, and an iterator walks a copy of such a
 * list. The request and the response hold URI, method, status, reason and content, and the event
 * args carry a request in and a host's response out. Header text is parsed by parse_header_lines
 * and strings leave through hand_out. record_response reads any response back through its COM
 * interfaces alone, so a host's own response object is recorded the same way as one built here.
 */
#include "web_resource.hpp"

#include "text.hpp"

namespace standin {
namespace {

// Walks the copy it was built from, so later changes to the headers object do not reach it; at_
// equals size once past the end.
class HeadersIterator final : public ComObject<ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit HeadersIterator(HeaderList headers)
      : ComObject("headers_iterator"), headers_(std::move(headers)) {}

  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    STANDIN_ENTER("GetCurrentHeader");
    if (!name || !value) return E_POINTER;
    // Past the end it answers ERROR_INVALID_INDEX and hands out nothing.
    if (at_ >= headers_.size()) return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
    if (const HRESULT copied = hand_out(headers_[at_].first, name); FAILED(copied)) return copied;
    return hand_out(headers_[at_].second, value);
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has_current) override {
    STANDIN_ENTER("get_HasCurrentHeader");
    return give(has_current, at_ < headers_.size());
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override {
    STANDIN_ENTER("MoveNext");
    if (!has_next) return E_POINTER;
    // at_ stops at size, so MoveNext past the end keeps answering FALSE; with 2 headers, at_ goes
    // 0→1 (TRUE), 1→2 (FALSE), then stays 2 (FALSE).
    if (at_ < headers_.size()) ++at_;
    *has_next = at_ < headers_.size();
    return S_OK;
  }

 protected:
  bool answers(REFIID iid) const override {
    return IsEqualIID(iid, IID_ICoreWebView2HttpHeadersCollectionIterator);
  }

 private:
  HeaderList headers_;
  std::size_t at_ = 0;
};

HRESULT iterator_over(HeaderList headers, ICoreWebView2HttpHeadersCollectionIterator** out) {
  return give(out, make<HeadersIterator>(std::move(headers)).Detach());
}

// Every header with that name, in list order, for GetHeaders; duplicates are all kept.
HeaderList named(const HeaderList& headers, LPCWSTR name) {
  HeaderList found;
  for (const auto& header : headers) {
    if (equal_ignoring_case(header.first, name)) found.push_back(header);
  }
  return found;
}

// A null name gives E_INVALIDARG and a null out pointer E_POINTER. *value is cleared before the
// lookup, so a missing header leaves it null with ERROR_NOT_FOUND; with duplicates only the first
// match is returned.
HRESULT header_value(const HeaderList& headers, LPCWSTR name, LPWSTR* value) {
  if (!name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = nullptr;
  const std::wstring* found = find_header(headers, name);
  if (!found) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  return hand_out(*found, value);
}

HRESULT contains(const HeaderList& headers, LPCWSTR name, BOOL* value) {
  if (!name) return E_INVALIDARG;
  return give(value, find_header(headers, name) != nullptr);
}

// Reads in 4096-byte chunks, starting from the stream's current position, until a short read or a
// failure. A stream whose length is an exact multiple of 4096 ends on one more read of 0 bytes.
std::string read_stream(IStream* stream) {
  std::string body;
  char chunk[4096];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = stream->Read(chunk, sizeof chunk, &read);
    body.append(chunk, read);
    if (FAILED(result) || read < sizeof chunk) break;
  }
  return body;
}

// Each header becomes a two-element array [name, value], in list order.
nlohmann::json header_record(const HeaderList& headers) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, value] : headers) list.push_back({utf8(name), utf8(value)});
  return list;
}

}  // namespace

// The first case-insensitive match wins. The pointer points into headers and is valid only while
// that list is unchanged.
const std::wstring* find_header(const HeaderList& headers, std::wstring_view name) {
  for (const auto& header : headers) {
    if (equal_ignoring_case(header.first, name)) return &header.second;
  }
  return nullptr;
}

// Splits at \n, drops one trailing \r and keeps lines that have a colon. The name is everything
// before the colon, untrimmed, and the value loses leading spaces only. E.g. "Content-Type:
// text/plain\r\nX:1" gives (Content-Type, text/plain) and (X, 1); a line without a colon is
// skipped.
HeaderList parse_header_lines(std::wstring_view text) {
  HeaderList headers;
  while (!text.empty()) {
    const std::size_t end = text.find(L'\n');
    std::wstring_view line = text.substr(0, end);
    text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(end + 1);
    if (line.ends_with(L'\r')) line.remove_suffix(1);
    const std::size_t colon = line.find(L':');
    if (colon == std::wstring_view::npos) continue;
    std::wstring_view value = line.substr(colon + 1);
    while (value.starts_with(L' ')) value.remove_prefix(1);
    headers.emplace_back(line.substr(0, colon), value);
  }
  return headers;
}

RequestHeaders::RequestHeaders(HeaderList headers)
    : ComObject("request_headers"), headers_(std::move(headers)) {}

HRESULT RequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  STANDIN_ENTER("GetHeader");
  return header_value(headers_, name, value);
}

HRESULT RequestHeaders::GetHeaders(LPCWSTR name,
                                   ICoreWebView2HttpHeadersCollectionIterator** value) {
  STANDIN_ENTER("GetHeaders");
  if (!name) return E_INVALIDARG;
  return iterator_over(named(headers_, name), value);
}

HRESULT RequestHeaders::Contains(LPCWSTR name, BOOL* value) {
  STANDIN_ENTER("Contains");
  return contains(headers_, name, value);
}

// Replaces only the first case-insensitive match, keeping that entry's name spelling, and appends
// when there is no match. The change is logged before it is made.
HRESULT RequestHeaders::SetHeader(LPCWSTR name, LPCWSTR value) {
  STANDIN_ENTER("SetHeader");
  if (!name || !value) return E_INVALIDARG;
  log("request_headers.SetHeader", {{"name", utf8(name)}, {"value", utf8(value)}});
  for (auto& header : headers_) {
    if (equal_ignoring_case(header.first, name)) {
      header.second = value;
      return S_OK;
    }
  }
  headers_.emplace_back(name, value);
  return S_OK;
}

HRESULT RequestHeaders::RemoveHeader(LPCWSTR name) {
  STANDIN_ENTER("RemoveHeader");
  if (!name) return E_INVALIDARG;
  log("request_headers.RemoveHeader", {{"name", utf8(name)}});
  // Removes every header of that name; a name that is not present still succeeds.
  std::erase_if(headers_,
                [name](const auto& header) { return equal_ignoring_case(header.first, name); });
  return S_OK;
}

HRESULT RequestHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) {
  STANDIN_ENTER("GetIterator");
  return iterator_over(headers_, value);
}

bool RequestHeaders::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2HttpRequestHeaders);
}

ResponseHeaders::ResponseHeaders(HeaderList headers)
    : ComObject("response_headers"), headers_(std::move(headers)) {}

// Appends even when the name is already present, so a response may carry a name more than once,
// unlike SetHeader on requests.
HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
  STANDIN_ENTER("AppendHeader");
  if (!name || !value) return E_INVALIDARG;
  headers_.emplace_back(name, value);
  return S_OK;
}

HRESULT ResponseHeaders::Contains(LPCWSTR name, BOOL* value) {
  STANDIN_ENTER("Contains");
  return contains(headers_, name, value);
}

HRESULT ResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  STANDIN_ENTER("GetHeader");
  return header_value(headers_, name, value);
}

HRESULT ResponseHeaders::GetHeaders(LPCWSTR name,
                                    ICoreWebView2HttpHeadersCollectionIterator** value) {
  STANDIN_ENTER("GetHeaders");
  if (!name) return E_INVALIDARG;
  return iterator_over(named(headers_, name), value);
}

HRESULT ResponseHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) {
  STANDIN_ENTER("GetIterator");
  return iterator_over(headers_, value);
}

bool ResponseHeaders::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2HttpResponseHeaders);
}

// The headers object is built once here and get_Headers hands out that same object, so SetHeader
// changes are seen by later readers of this request.
WebResourceRequest::WebResourceRequest(std::wstring uri, std::wstring method, HeaderList headers)
    : ComObject("web_resource_request"),
      uri_(std::move(uri)),
      method_(std::move(method)),
      headers_(make<RequestHeaders>(std::move(headers))) {}

HRESULT WebResourceRequest::get_Uri(LPWSTR* uri) {
  STANDIN_ENTER("get_Uri");
  return hand_out(uri_, uri);
}

HRESULT WebResourceRequest::put_Uri(LPCWSTR uri) {
  STANDIN_ENTER("put_Uri");
  if (!uri) return E_INVALIDARG;
  log("web_resource_request.put_Uri", {{"value", utf8(uri)}});
  uri_ = uri;
  return S_OK;
}

HRESULT WebResourceRequest::get_Method(LPWSTR* method) {
  STANDIN_ENTER("get_Method");
  return hand_out(method_, method);
}

HRESULT WebResourceRequest::put_Method(LPCWSTR method) {
  STANDIN_ENTER("put_Method");
  if (!method) return E_INVALIDARG;
  log("web_resource_request.put_Method", {{"value", utf8(method)}});
  method_ = method;
  return S_OK;
}

HRESULT WebResourceRequest::get_Content(IStream** content) {
  STANDIN_ENTER("get_Content");
  return hand_out_object(content_, content);
}

// Any stream, null included, replaces the content; the log line records that a put happened but
// not the stream.
HRESULT WebResourceRequest::put_Content(IStream* content) {
  STANDIN_ENTER("put_Content");
  log("web_resource_request.put_Content");
  content_ = content;
  return S_OK;
}

HRESULT WebResourceRequest::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
  STANDIN_ENTER("get_Headers");
  return hand_out_object(headers_, headers);
}

bool WebResourceRequest::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2WebResourceRequest);
}

// The content may be null, and the status and reason are stored as given without checks.
WebResourceResponse::WebResourceResponse(IStream* content, int status, std::wstring reason,
                                         HeaderList headers)
    : ComObject("web_resource_response"),
      content_(content),
      status_(status),
      reason_(std::move(reason)),
      headers_(make<ResponseHeaders>(std::move(headers))) {}

HRESULT WebResourceResponse::get_Content(IStream** content) {
  STANDIN_ENTER("get_Content");
  return hand_out_object(content_, content);
}

HRESULT WebResourceResponse::put_Content(IStream* content) {
  STANDIN_ENTER("put_Content");
  content_ = content;
  return S_OK;
}

HRESULT WebResourceResponse::get_Headers(ICoreWebView2HttpResponseHeaders** headers) {
  STANDIN_ENTER("get_Headers");
  return hand_out_object(headers_, headers);
}

HRESULT WebResourceResponse::get_StatusCode(int* status) {
  STANDIN_ENTER("get_StatusCode");
  return give(status, status_);
}

HRESULT WebResourceResponse::put_StatusCode(int status) {
  STANDIN_ENTER("put_StatusCode");
  status_ = status;
  return S_OK;
}

HRESULT WebResourceResponse::get_ReasonPhrase(LPWSTR* reason) {
  STANDIN_ENTER("get_ReasonPhrase");
  return hand_out(reason_, reason);
}

HRESULT WebResourceResponse::put_ReasonPhrase(LPCWSTR reason) {
  STANDIN_ENTER("put_ReasonPhrase");
  if (!reason) return E_INVALIDARG;
  reason_ = reason;
  return S_OK;
}

bool WebResourceResponse::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2WebResourceResponse);
}

// response_ starts empty and holds whatever put_Response last stored, null included.
WebResourceRequestedArgs::WebResourceRequestedArgs(ComPtr<WebResourceRequest> request,
                                                   COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
    : ComObject("web_resource_requested_args"), request_(std::move(request)), context_(context) {}

HRESULT WebResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
  STANDIN_ENTER("get_Request");
  return hand_out_object(request_, request);
}

HRESULT WebResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
  STANDIN_ENTER("get_Response");
  return hand_out_object(response_, response);
}

HRESULT WebResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
  STANDIN_ENTER("put_Response");
  response_ = response;
  return S_OK;
}

HRESULT WebResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  STANDIN_ENTER("get_ResourceContext");
  return give(context, context_);
}

bool WebResourceRequestedArgs::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2WebResourceRequestedEventArgs);
}

// Works on any response implementation because it reads only through the interface. A failing
// get_StatusCode records status as null. A null reason passes through value_or as "", so reason is
// recorded as a string in every case.
nlohmann::json record_response(ICoreWebView2WebResourceResponse* response) {
  nlohmann::json record = nlohmann::json::object();
  int status = 0;
  record["status"] =
      SUCCEEDED(response->get_StatusCode(&status)) ? nlohmann::json(status) : nullptr;
  LPWSTR reason = nullptr;
  response->get_ReasonPhrase(&reason);
  record["reason"] = text_or_null(take_co_task_string(reason).value_or(L"").c_str());

  HeaderList headers;
  ComPtr<ICoreWebView2HttpResponseHeaders> header_object;
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  // A missing headers object or iterator leaves the recorded header list empty.
  if (SUCCEEDED(response->get_Headers(&header_object)) && header_object &&
      SUCCEEDED(header_object->GetIterator(&iterator)) && iterator) {
    BOOL has_current = FALSE;
    // Stops at the first iterator failure and keeps the headers read so far; a null name or value
    // is stored as an empty string.
    while (SUCCEEDED(iterator->get_HasCurrentHeader(&has_current)) && has_current) {
      LPWSTR name = nullptr;
      LPWSTR value = nullptr;
      if (FAILED(iterator->GetCurrentHeader(&name, &value))) break;
      headers.emplace_back(take_co_task_string(name).value_or(L""),
                           take_co_task_string(value).value_or(L""));
      BOOL has_next = FALSE;
      if (FAILED(iterator->MoveNext(&has_next))) break;
    }
  }
  record["headers"] = header_record(headers);

  // body is null when there is no stream; otherwise it holds the stream's bytes from its current
  // position.
  ComPtr<IStream> content;
  if (SUCCEEDED(response->get_Content(&content)) && content) {
    record["body"] = read_stream(content.Get());
  } else {
    record["body"] = nullptr;
  }
  return record;
}

}  // namespace standin
