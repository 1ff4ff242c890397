/*
 * Holds the settings object's user agent. It starts as the engine's default string. get_UserAgent
 * returns a CoTaskMemAlloc copy made by hand_out. put_UserAgent replaces the string and logs the
 * new value; a null pointer gets E_INVALIDARG and leaves the old value in place.
 */
#include "settings.hpp"

#include "text.hpp"

namespace standin {

// What the engine reports before anyone changes it.
constexpr wchar_t default_user_agent[] =
    L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    L"Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0";

Settings::Settings() : ComObject("settings"), user_agent_(default_user_agent) {}

HRESULT Settings::get_UserAgent(LPWSTR* value) {
  STANDIN_ENTER("get_UserAgent");
  return hand_out(user_agent_, value);
}

HRESULT Settings::put_UserAgent(LPCWSTR value) {
  STANDIN_ENTER("put_UserAgent");
  if (!value) return E_INVALIDARG;
  user_agent_ = value;
  log("settings.put_UserAgent", {{"value", utf8(value)}});
  return S_OK;
}

// True for the three settings interface IDs and false for any other iid; the boolean getters and
// putters come from the header's macro.
bool Settings::answers(REFIID iid) const {
  return IsEqualIID(iid, IID_ICoreWebView2Settings) ||
         IsEqualIID(iid, IID_ICoreWebView2Settings2) || IsEqualIID(iid, IID_ICoreWebView2Settings3);
}

}  // namespace standin
