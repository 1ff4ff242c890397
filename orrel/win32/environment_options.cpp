/*
 * Implements the engine's environment-options interface over a plain EngineOptions value. Getters
 * return fresh copies allocated with CoTaskMemAlloc for the caller to free with CoTaskMemFree;
 * setters replace the stored text, storing null as empty.
 */
#include "environment_options.hpp"

#include <cstring>

#include "com_handler.hpp"

namespace orrel::win32 {
namespace {

HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  // Counts the terminating null, so "ab" copies three wide characters, six bytes.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(EngineOptions options)
      : ComObject(IID_ICoreWebView2EnvironmentOptions), options_(std::move(options)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(options_.browser_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    options_.browser_arguments = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return copy_out(options_.language, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    options_.language = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(options_.target_version, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    options_.target_version = value ? value : L"";
    return S_OK;
  }
  // Single sign-on is always reported off, and the setter below accepts any value without storing
  // it.
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override {
    return S_OK;
  }

 private:
  EngineOptions options_;
};

}  // namespace

ICoreWebView2EnvironmentOptions* make_environment_options(EngineOptions options) {
  // The object starts with the one reference ComObject gives it; the caller owns that reference,
  // and the last Release deletes the object.
  return new EnvironmentOptions(std::move(options));
}

}  // namespace orrel::win32
