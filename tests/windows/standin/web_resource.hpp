#pragma once

// The objects of a web-resource request: its headers, the request, the
// response the host makes with CreateWebResourceResponse, and the event's
// arguments.

#include <string>
#include <utility>
#include <vector>

#include "com_object.hpp"

namespace standin {

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// Header names compare without regard to case, as in HTTP.
const std::wstring* find_header(const HeaderList& headers, std::wstring_view name);

// The headers of a request, kept as an ordered list of name and value pairs, so the same name may
// appear more than once.
class RequestHeaders final : public ComObject<ICoreWebView2HttpRequestHeaders> {
 public:
  explicit RequestHeaders(HeaderList headers);

  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                       ICoreWebView2HttpHeadersCollectionIterator** value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override;

 protected:
  bool answers(REFIID iid) const override;

 private:
  // Insertion order is kept, and the vector type itself never merges pairs that share a name.
  HeaderList headers_;
};

// The response side of the headers, which can only be appended to, never set or removed.
class ResponseHeaders final : public ComObject<ICoreWebView2HttpResponseHeaders> {
 public:
  explicit ResponseHeaders(HeaderList headers);

  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                       ICoreWebView2HttpHeadersCollectionIterator** value) override;
  HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override;

  // Gives the raw pairs directly, without going through the COM iterator.
  const HeaderList& headers() const { return headers_; }

 protected:
  bool answers(REFIID iid) const override;

 private:
  HeaderList headers_;
};

class WebResourceRequest final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  // URI, method and header list are all the request is built from; there is no content stream
  // among the arguments.
  WebResourceRequest(std::wstring uri, std::wstring method, HeaderList headers);

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override;
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;

 protected:
  // Names the one interface this object answers to.
  bool answers(REFIID iid) const override;

 private:
  std::wstring uri_;
  std::wstring method_;
  // Request body, held as a reference-counted stream.
  ComPtr<IStream> content_;
  // Held through a ComPtr, so the headers object is reference-counted separately from the request
  // that owns it.
  ComPtr<RequestHeaders> headers_;
};

class WebResourceResponse final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  // The stream, status, reason and headers a response is made from.
  WebResourceResponse(IStream* content, int status, std::wstring reason, HeaderList headers);

  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override;
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;

 protected:
  bool answers(REFIID iid) const override;

 private:
  // The body stream, held as a reference-counted pointer.
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  // Reference-counted separately from the response, like the request's headers.
  ComPtr<ResponseHeaders> headers_;
};

class WebResourceRequestedArgs final
    : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  // The request arrives as a ComPtr, so the caller and these arguments refer to the same
  // WebResourceRequest object.
  WebResourceRequestedArgs(ComPtr<WebResourceRequest> request,
                           COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
  // Handlers cannot defer here, and deliver_request reads the response as soon as the event has
  // been raised, so a response has to be put before the handler returns.
  STANDIN_NOT_IMPLEMENTED(GetDeferral, ICoreWebView2Deferral**)
  HRESULT STDMETHODCALLTYPE
  get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

  // Non-owning pointer; it is null when response_ is empty, which is how deliver_request tells
  // that no handler answered.
  ICoreWebView2WebResourceResponse* response() const { return response_.Get(); }

 protected:
  bool answers(REFIID iid) const override;

 private:
  ComPtr<WebResourceRequest> request_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  // A ComPtr, so the response outlives the handler that created it.
  ComPtr<ICoreWebView2WebResourceResponse> response_;
};

// What the engine would send the page, read through the response's own
// interface: status, reason, headers and the body from the content stream
// where the stream stands.
nlohmann::json record_response(ICoreWebView2WebResourceResponse* response);

// The header lines CreateWebResourceResponse takes ("Name: value", one per
// line, CRLF or LF apart).
HeaderList parse_header_lines(std::wstring_view text);

}  // namespace standin
