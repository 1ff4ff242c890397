#pragma once

// The arguments of the events the stand-in raises.

#include <string>

#include "com_object.hpp"
#include "web_resource.hpp"

namespace standin {

// Holds the message's source and its JSON text; both getters hand them back through LPWSTR
// out-parameters.
class WebMessageReceivedArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageReceivedArgs(std::wstring source, std::wstring json);

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override;

 protected:
  bool answers(REFIID iid) const override;

 private:
  std::wstring source_;
  std::wstring json_;
};

class ContentLoadingArgs final : public ComObject<ICoreWebView2ContentLoadingEventArgs> {
 public:
  explicit ContentLoadingArgs(UINT64 navigation);

  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override;

 protected:
  bool answers(REFIID iid) const override;

 private:
  UINT64 navigation_;
};

// Carries the URI and navigation id for a starting navigation, plus the cancel flag a handler may
// set while handling the event.
class NavigationStartingArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::wstring uri, UINT64 navigation);

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override;

  // Any nonzero BOOL a handler put counts as cancelled, not only TRUE.
  bool cancelled() const { return cancel_ != FALSE; }

 protected:
  bool answers(REFIID iid) const override;

 private:
  std::wstring uri_;
  UINT64 navigation_;
  // Starts FALSE, so the navigation goes ahead unless some handler calls put_Cancel with a nonzero
  // value.
  BOOL cancel_ = FALSE;
  // The request headers object a handler gets from get_RequestHeaders, held by reference count for
  // the lifetime of these arguments.
  ComPtr<RequestHeaders> headers_;
};

class NavigationCompletedArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  explicit NavigationCompletedArgs(UINT64 navigation);

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override;

 protected:
  bool answers(REFIID iid) const override;

 private:
  UINT64 navigation_;
};

// Reports only the kind of failure it was built with; no other process detail is available to the
// handler.
class ProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override;

 protected:
  bool answers(REFIID iid) const override;

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

}  // namespace standin
