// The loader's two entry points the host uses.

#include <shlobj.h>

#include "environment.hpp"
#include "scenario.hpp"
#include "text.hpp"

namespace standin {
namespace {

// What the real loader answers on a machine without the runtime.
bool runtime_missing() {
  // Only the exact text "1" means the runtime is missing; an unset variable or any other value
  // means the runtime is present.
  return environment_value(L"LUMRA_STANDIN_NO_RUNTIME") == L"1";
}

// Gives JSON null when the variable is unset and its UTF-8 text otherwise, so the log tells an
// unset variable apart from an empty one.
nlohmann::json browser_folder_variable() {
  const auto value = environment_value(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  return value ? nlohmann::json(utf8(*value)) : nlohmann::json();
}

// The logged folder stays JSON null when the known-folder lookup fails.
nlohmann::json local_app_data() {
  wchar_t* path = nullptr;
  nlohmann::json folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path)))
    folder = utf8(path);
  // Freed whether or not the lookup succeeded, since the shell API asks for that, and freeing a
  // still-null pointer does nothing.
  CoTaskMemFree(path);
  return folder;
}

// Turns the apartment type into the label logged under "apartment"; any type not listed is logged
// as "other".
const char* apartment_name(APTTYPE type) {
  switch (type) {
    case APTTYPE_STA:
      return "sta";
    case APTTYPE_MAINSTA:
      return "main_sta";
    case APTTYPE_MTA:
      return "mta";
    case APTTYPE_NA:
      return "neutral";
    default:
      return "other";
  }
}

// Takes a pointer-to-member getter so every string option goes through one read, take and convert
// path; a failing getter logs the text "(failed)", while a null string logs JSON null.
nlohmann::json option_text(
    HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*),
    ICoreWebView2EnvironmentOptions* options) {
  LPWSTR value = nullptr;
  if (FAILED((options->*get)(&value))) return "(failed)";
  const auto text = take_co_task_string(value);
  return text ? nlohmann::json(utf8(*text)) : nlohmann::json();
}

// A null options pointer is logged as JSON null. The single sign-on flag is a BOOL rather than a
// string, so it is read on its own.
nlohmann::json options_record(ICoreWebView2EnvironmentOptions* options) {
  if (!options) return nullptr;
  using Options = ICoreWebView2EnvironmentOptions;
  BOOL single_sign_on = FALSE;
  const HRESULT sso = options->get_AllowSingleSignOnUsingOSPrimaryAccount(&single_sign_on);
  return {{"additional_browser_arguments",
           option_text(&Options::get_AdditionalBrowserArguments, options)},
          {"language", option_text(&Options::get_Language, options)},
          {"target_compatible_browser_version",
           option_text(&Options::get_TargetCompatibleBrowserVersion, options)},
          {"allow_single_sign_on",
           SUCCEEDED(sso) ? nlohmann::json(single_sign_on != FALSE) : "(failed)"}};
}

// The thread that asked for the version before there was a UI thread.
DWORD version_thread = 0;
// Never destroyed, like the objects it plays on.
Scenario* scenario = nullptr;

}  // namespace
}  // namespace standin

using namespace standin;

// The thread check runs first; when it fails nothing is logged or recorded and its result is
// returned unchanged.
STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR folder, LPWSTR* version) {
  if (const HRESULT wrong = on_ui_thread("loader", "GetAvailableCoreWebView2BrowserVersionString");
      FAILED(wrong)) {
    return wrong;
  }
  // Only the first caller's thread is kept; CreateCoreWebView2EnvironmentWithOptions compares it
  // with its own thread later.
  if (version_thread == 0) version_thread = GetCurrentThreadId();
  const bool missing = runtime_missing();
  // The call is logged before the argument checks, so even a call with a null out-pointer appears
  // in the log.
  log("loader.GetAvailableCoreWebView2BrowserVersionString",
      {{"folder", text_or_null(folder)},
       {"browser_folder_variable", browser_folder_variable()},
       {"runtime", !missing}});
  if (!version) return E_POINTER;
  *version = nullptr;
  // The out-pointer was already cleared, so a caller that ignores this error still sees null
  // rather than a stale pointer.
  if (missing) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return hand_out(runtime_version, version);
}

// Logs what the host passed, then checks in a fixed order (COM apartment, handler, runtime) and
// only after all three succeed posts the completion as a task.
STDAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR folder, PCWSTR data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (const HRESULT wrong = on_ui_thread("loader", "CreateCoreWebView2EnvironmentWithOptions");
      FAILED(wrong)) {
    return wrong;
  }
  APTTYPE apartment{};
  APTTYPEQUALIFIER qualifier{};
  const HRESULT com = CoGetApartmentType(&apartment, &qualifier);
  nlohmann::json fields = {
      {"folder", text_or_null(folder)},
      {"browser_folder_variable", browser_folder_variable()},
      {"user_data_folder", text_or_null(data_folder)},
      {"local_app_data", local_app_data()},
      {"apartment", SUCCEEDED(com) ? nlohmann::json(apartment_name(apartment)) : nlohmann::json()},
      {"runtime", !runtime_missing()}};
  // The options are the host's object: read on the calling thread, before
  // the call returns.
  fields["options"] = options_record(options);
  log("loader.CreateCoreWebView2EnvironmentWithOptions", std::move(fields));
  // The version was asked on a thread other than the one now creating the environment, which is
  // logged as off-thread use of the version call.
  if (version_thread != 0 && version_thread != GetCurrentThreadId()) {
    log("off_thread", {{"object", "loader"},
                       {"method", "GetAvailableCoreWebView2BrowserVersionString"},
                       {"thread", version_thread},
                       {"ui_thread", GetCurrentThreadId()}});
  }
  // The failure from CoGetApartmentType is returned as-is, after the logging above has been done.
  if (FAILED(com)) return com;  // COM not initialised on this thread
  if (!handler) return E_POINTER;
  if (runtime_missing()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

  // The calling thread is adopted before any task is posted.
  adopt_ui_thread();
  // Loaded once per process and released into a pointer that is never freed; it stays null when no
  // scenario variable is set.
  if (!scenario) scenario = Scenario::load().release();
  // The reference keeps the host's handler alive until the posted task runs, after this call has
  // already returned S_OK.
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done(handler);
  post_task([done] {
    const auto environment = make<Environment>(scenario);
    log("environment_created");
    // A failing handler is logged but cannot change the S_OK this function has already returned.
    const HRESULT result = done->Invoke(S_OK, environment.Get());
    if (FAILED(result)) {
      log("handler_failed", {{"name", "environment created"}, {"result", hresult_text(result)}});
    }
  });
  return S_OK;
}
