#pragma once

#include <string>

#include "com_object.hpp"

namespace standin {

// A boolean setting: put recorded with its value, get answers what was put.
#define STANDIN_BOOL_SETTING(name, initial)                    \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override { \
    STANDIN_ENTER("get_" #name);                               \
    return give(value, name##_);                               \
  }                                                            \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {  \
    STANDIN_ENTER("put_" #name);                               \
    name##_ = value;                                           \
    log("settings.put_" #name, {{"value", value != FALSE}});   \
    return S_OK;                                               \
  }                                                            \
  BOOL name##_ = initial

// The web view's settings, with the real engine's defaults.
class Settings final : public ComObject<ICoreWebView2Settings3> {
 public:
  Settings();

  // Every setting here starts TRUE; the second macro argument is the value a get answers before
  // any put.
  STANDIN_BOOL_SETTING(IsScriptEnabled, TRUE);
  STANDIN_BOOL_SETTING(IsWebMessageEnabled, TRUE);
  STANDIN_BOOL_SETTING(AreDefaultScriptDialogsEnabled, TRUE);
  STANDIN_BOOL_SETTING(IsStatusBarEnabled, TRUE);
  STANDIN_BOOL_SETTING(AreDevToolsEnabled, TRUE);
  STANDIN_BOOL_SETTING(AreDefaultContextMenusEnabled, TRUE);
  STANDIN_BOOL_SETTING(AreHostObjectsAllowed, TRUE);
  STANDIN_BOOL_SETTING(IsZoomControlEnabled, TRUE);
  STANDIN_BOOL_SETTING(IsBuiltInErrorPageEnabled, TRUE);
  STANDIN_BOOL_SETTING(AreBrowserAcceleratorKeysEnabled, TRUE);

  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override;

 protected:
  bool answers(REFIID iid) const override;

 private:
  // Starts as default_user_agent from settings.cpp and holds whatever put_UserAgent last stored.
  std::wstring user_agent_;
};

#undef STANDIN_BOOL_SETTING

}  // namespace standin
