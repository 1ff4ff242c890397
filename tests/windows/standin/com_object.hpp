#pragma once

// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <WebView2.h>
// clang-format on

#include <wrl/client.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "log.hpp"
#include "ui_thread.hpp"

namespace standin {

using Microsoft::WRL::ComPtr;

std::string iid_text(REFIID iid);
std::string hresult_text(HRESULT result);

// A reference-counted object for one chain of interfaces ending in Top; it
// answers QueryInterface for IUnknown and for what `answers` names. Every
// call is checked to come from the UI thread; once `closed_` is set, calls
// fail as the real engine's do after Close.
template <class Top>
class ComObject : public Top {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (const HRESULT wrong = on_ui_thread(name_, "QueryInterface"); FAILED(wrong)) return wrong;
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || answers(iid)) {
      *out = static_cast<Top*>(this);
      this->AddRef();
      return S_OK;
    }
    log("query_interface_refused", {{"object", name_}, {"iid", iid_text(iid)}});
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    on_ui_thread(name_, "AddRef");
    return ++references_;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    on_ui_thread(name_, "Release");
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  explicit ComObject(const char* name) : name_(name) {}
  virtual ~ComObject() = default;
  virtual bool answers(REFIID iid) const = 0;

  HRESULT enter(const char* method) const {
    if (const HRESULT wrong = on_ui_thread(name_, method); FAILED(wrong)) return wrong;
    if (closed_) {
      log("after_close", {{"object", name_}, {"method", method}});
      return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    return S_OK;
  }
  HRESULT not_implemented(const char* method) const {
    if (const HRESULT refused = enter(method); FAILED(refused)) return refused;
    log("not_implemented", {{"object", name_}, {"method", method}});
    return E_NOTIMPL;
  }

  const char* name_;
  bool closed_ = false;

 private:
  std::atomic<ULONG> references_{1};
};

// A new object, its first reference owned by the pointer.
template <class T, class... Args>
ComPtr<T> make(Args&&... args) {
  ComPtr<T> made;
  made.Attach(new T(std::forward<Args>(args)...));
  return made;
}

// Hands out a plain value through an out parameter.
template <class T, class V>
HRESULT give(T* out, V value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

// Hands out a reference to `object` through an out parameter.
template <class Interface, class T>
HRESULT hand_out_object(const ComPtr<T>& object, Interface** out) {
  if (!out) return E_POINTER;
  *out = object.Get();
  if (*out) (*out)->AddRef();
  return S_OK;
}

// The calling method's guard: a refused call returns at once.
#define STANDIN_ENTER(method)                                                   \
  do {                                                                          \
    if (const HRESULT refused = enter(method); FAILED(refused)) return refused; \
  } while (false)

// A method the stand-in does not model: E_NOTIMPL, and a line in the log.
#define STANDIN_NOT_IMPLEMENTED(method, ...)               \
  HRESULT STDMETHODCALLTYPE method(__VA_ARGS__) override { \
    return not_implemented(#method);                       \
  }

// The handlers of one event, in the order they were added; each add gets a
// token of its own and remove takes it out.
template <class Handler>
class EventList {
 public:
  explicit EventList(const char* name) : name_(name) {}

  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    token->value = next_token();
    handlers_.emplace_back(token->value, handler);
    log("add_handler", {{"name", name_}, {"token", token->value}});
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    bool found = false;
    for (auto at = handlers_.begin(); at != handlers_.end(); ++at) {
      if (at->first == token.value) {
        handlers_.erase(at);
        found = true;
        break;
      }
    }
    log("remove_handler", {{"name", name_}, {"token", token.value}, {"found", found}});
    return S_OK;
  }
  // Each handler called in turn; a handler may add or remove handlers.
  template <class Sender, class Args>
  void raise(Sender* sender, Args* args) {
    const auto snapshot = handlers_;
    for (const auto& [token, handler] : snapshot) {
      const HRESULT result = handler->Invoke(sender, args);
      if (FAILED(result)) {
        log("handler_failed",
            {{"name", name_}, {"token", token}, {"result", hresult_text(result)}});
      }
    }
  }
  std::size_t size() const { return handlers_.size(); }
  void clear() { handlers_.clear(); }

 private:
  static std::int64_t next_token() {
    static std::int64_t last = 0;
    return ++last;
  }

  const char* name_;
  std::vector<std::pair<std::int64_t, ComPtr<Handler>>> handlers_;
};

// add_ and remove_ for one event, over a list named <event>_handlers.
#define STANDIN_EVENT(event, Handler)                                                    \
  HRESULT STDMETHODCALLTYPE add_##event(Handler* handler, EventRegistrationToken* token) \
      override {                                                                         \
    STANDIN_ENTER("add_" #event);                                                        \
    return event##_handlers.add(handler, token);                                         \
  }                                                                                      \
  HRESULT STDMETHODCALLTYPE remove_##event(EventRegistrationToken token) override {      \
    STANDIN_ENTER("remove_" #event);                                                     \
    return event##_handlers.remove(token);                                               \
  }                                                                                      \
  EventList<Handler> event##_handlers {                                                  \
#event                                                                               \
  }

}  // namespace standin
