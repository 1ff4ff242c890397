#pragma once

// The engine reports completions and events through one-method COM objects;
// this makes one from a callable.

// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <WebView2.h>
// clang-format on

#include <atomic>
#include <utility>

namespace orrel::win32 {

// IUnknown for an object that offers one interface besides it; made with one
// reference, deleted with its last.
template <class Interface>
class ComObject : public Interface {
 public:
  explicit ComObject(const IID& iid) : iid_(iid) {}
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
  const IID& iid_;
};

template <class Interface, class Fn, class... Args>
class CallbackHandler final : public ComObject<Interface> {
 public:
  CallbackHandler(const IID& iid, Fn fn) : ComObject<Interface>(iid), fn_(std::move(fn)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  Fn fn_;
};

// A new handler holding one reference, which the caller hands on or releases.
template <class Interface, class... Args, class Fn>
Interface* make_handler(const IID& iid, Fn fn) {
  return new CallbackHandler<Interface, Fn, Args...>(iid, std::move(fn));
}

// Owns one reference to a COM object.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller owns.
  static ComRef adopt(T* raw) {
    ComRef ref;
    ref.raw_ = raw;
    return ref;
  }
  // Adds a reference of its own.
  static ComRef share(T* raw) {
    if (raw) raw->AddRef();
    return adopt(raw);
  }
  ComRef(const ComRef& other) : raw_(other.raw_) {
    if (raw_) raw_->AddRef();
  }
  ComRef(ComRef&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  ComRef& operator=(ComRef other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~ComRef() {
    if (raw_) raw_->Release();
  }

  T* get() const { return raw_; }
  T* operator->() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  // For out-parameters: releases what is held first.
  T** put() {
    *this = ComRef();
    return &raw_;
  }
  // The same object under another of its interfaces, or nothing.
  template <class U>
  ComRef<U> query(const IID& iid) const {
    ComRef<U> other;
    if (raw_) raw_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  T* raw_ = nullptr;
};

// A text the engine allocated, freed with CoTaskMemFree.
class CoText {
 public:
  CoText() = default;
  CoText(const CoText&) = delete;
  CoText& operator=(const CoText&) = delete;
  ~CoText() { CoTaskMemFree(text_); }
  LPWSTR* put() {
    CoTaskMemFree(std::exchange(text_, nullptr));
    return &text_;
  }
  const wchar_t* get() const { return text_ ? text_ : L""; }
  bool empty() const { return text_ == nullptr || *text_ == L'\0'; }

 private:
  LPWSTR text_ = nullptr;
};

}  // namespace orrel::win32
