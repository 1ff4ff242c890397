// Drives the stand-in engine the way a shell would, plus what no good shell
// does: an answer that is not JSON, a call from another thread, an answer
// for a document that is gone. Loads WebView2Loader.dll from its own
// folder; the page's key is "standinhostkey000001".
//
//   echo      answered [callback, data]
//   refuse    rejected [error, "refused"]
//   bad_json  a text that is no JSON is posted first (must be refused)
//   off_thread  posted from another thread first (must be refused)
//   slow      answered 500 ms later

// clang-format off
#include <windows.h>
#include <WebView2.h>
#include <shlwapi.h>
// clang-format on

#include <atomic>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace {

// Must equal the first element of a call array in on_message, or the message is dropped
// unanswered; on_controller also writes it into a document script.
constexpr char key[] = "standinhostkey000001";

// A minimal COM handler, one class per interface and callable. It answers IUnknown and the given
// iid, and Invoke forwards its arguments to the stored callable. The count starts at 1, so the
// pointer that callback() returns already owns a reference, which goes to the add_ or Create call;
// the host keeps no pointer of its own.
template <class Interface, class Fn, class... Args>
class Callback final : public Interface {
 public:
  Callback(const IID& iid, Fn fn) : iid_(iid), fn_(std::move(fn)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *out = this;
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
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  // Atomic so AddRef and Release need no lock whichever thread calls them.
  std::atomic<ULONG> refs_{1};
  // A reference, not a copy: every caller passes one of the SDK's global IID constants, which
  // outlive the object.
  const IID& iid_;
  Fn fn_;
};

// Args come before Fn, so callers spell out the Invoke signature and Fn is deduced, e.g.
// callback<Handler, HRESULT, ICoreWebView2Environment*>(iid, on_environment).
template <class Interface, class... Args, class Fn>
Interface* callback(const IID& iid, Fn fn) {
  return new Callback<Interface, Fn, Args...>(iid, std::move(fn));
}

// The sizing call counts the terminating null because the input length is -1, so the string gets
// length - 1 characters and the second call writes the null at out[size()]; e.g. L"ab" gives
// length 3 and a 2-byte string.
std::string narrow(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  return out;
}

// Same sizing as narrow, in the other direction.
std::wstring widen(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), length);
  return out;
}

// The one host state that all callbacks share. It is filled in order: window in main, environment
// in on_environment, then controller and webview in on_controller.
struct Host {
  HWND window = nullptr;
  ICoreWebView2Environment* environment = nullptr;
  ICoreWebView2Controller* controller = nullptr;
  ICoreWebView2* webview = nullptr;
};
Host host;

// Every answer the callers build is a two-element array [id, value].
void post(const nlohmann::json& answer) {
  host.webview->PostWebMessageAsJson(widen(answer.dump()).c_str());
}

// Expects a six-element array: [key, command, callback id, error id, …, data]. A message that does
// not parse, is not an array, has another length or carries another key is ignored; S_OK is
// returned either way.
HRESULT on_message(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR json = nullptr;
  if (FAILED(args->get_WebMessageAsJson(&json))) return S_OK;
  // With allow_exceptions false, bad text yields a discarded value instead of throwing, and
  // is_array rejects it below.
  const auto call = nlohmann::json::parse(narrow(json), nullptr, false);
  CoTaskMemFree(json);
  if (!call.is_array() || call.size() != 6 || call[0] != key) return S_OK;
  const std::string command = call[1];
  const std::uint32_t callback_id = call[2];
  const std::uint32_t error_id = call[3];
  // Posts malformed JSON itself, then reports on the error id whether the engine returned
  // E_INVALIDARG for it.
  if (command == "bad_json") {
    const HRESULT refused = host.webview->PostWebMessageAsJson(L"[1, not json");
    post({error_id, refused == E_INVALIDARG ? "refused" : "accepted"});
  } else if (command == "off_thread") {
    HRESULT result = S_OK;
    // Joined at once, so the captured reference to result stays valid. The post comes from a
    // thread other than the UI thread, so "refused" means the engine answered RPC_E_WRONG_THREAD.
    std::thread([&result] { result = host.webview->PostWebMessageAsJson(L"[0, 0]"); }).join();
    post({callback_id, result == RPC_E_WRONG_THREAD ? "refused" : "accepted"});
  } else if (command == "slow") {
    // Static so the capture-less timer procedure can read it; a capturing lambda could not convert
    // to TIMERPROC.
    static std::uint32_t slow_id = 0;
    slow_id = callback_id;
    // A thread timer with no window: its procedure runs from DispatchMessageW in main's loop,
    // kills its own timer so it fires once, and answers about 500 ms later.
    SetTimer(nullptr, 0, 500, [](HWND, UINT, UINT_PTR timer, DWORD) {
      KillTimer(nullptr, timer);
      post({slow_id, "slow"});
    });
  } else if (command == "refuse") {
    post({error_id, "refused"});
  } else {
    // echo and any unrecognized command answer [callback id, data], where data is element 5 passed
    // back unchanged.
    post({callback_id, call[5]});
  }
  return S_OK;
}

// Serves each request that matches the filter set in on_controller with a 200 text/plain body.
// When the request has an origin header, its value is echoed in Access-Control-Allow-Origin so a
// cross-origin fetch from the page can read the body.
HRESULT on_request(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
  ICoreWebView2WebResourceRequest* request = nullptr;
  args->get_Request(&request);
  ICoreWebView2HttpRequestHeaders* headers = nullptr;
  request->get_Headers(&headers);
  LPWSTR origin = nullptr;
  std::wstring header_lines = L"Content-Type: text/plain";
  if (SUCCEEDED(headers->GetHeader(L"origin", &origin))) {
    header_lines += L"\r\nAccess-Control-Allow-Origin: " + std::wstring(origin);
    CoTaskMemFree(origin);
  }
  headers->Release();
  request->Release();
  static const char body[] = "served by the host";
  // sizeof body - 1 leaves out the terminating null, so the stream holds the 18 bytes of text.
  IStream* content = SHCreateMemStream(reinterpret_cast<const BYTE*>(body), sizeof body - 1);
  ICoreWebView2WebResourceResponse* response = nullptr;
  host.environment->CreateWebResourceResponse(content, 200, L"OK", header_lines.c_str(), &response);
  args->put_Response(response);
  response->Release();
  content->Release();
  return S_OK;
}

// Exit code 3 marks a failed controller creation; 2 marks a failed environment, and 4 to 8 mark
// failures in main.
HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result)) std::exit(3);
  host.controller = controller;
  // AddRef because the completion handler only lends its pointer; host keeps the controller until
  // WM_CLOSE closes it.
  controller->AddRef();
  RECT client{};
  GetClientRect(host.window, &client);
  controller->put_Bounds(client);
  controller->get_CoreWebView2(&host.webview);
  ICoreWebView2Settings* settings = nullptr;
  host.webview->get_Settings(&settings);
  settings->put_AreDevToolsEnabled(FALSE);
  settings->Release();
  // One token serves all three registrations; no handler is ever removed, so the values are not
  // kept.
  EventRegistrationToken token{};
  host.webview->add_WebMessageReceived(
      callback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
               ICoreWebView2WebMessageReceivedEventArgs*>(
          IID_ICoreWebView2WebMessageReceivedEventHandler, on_message),
      &token);
  host.webview->add_WebResourceRequested(
      callback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
               ICoreWebView2WebResourceRequestedEventArgs*>(
          IID_ICoreWebView2WebResourceRequestedEventHandler, on_request),
      &token);
  host.webview->add_ProcessFailed(
      callback<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
               ICoreWebView2ProcessFailedEventArgs*>(
          IID_ICoreWebView2ProcessFailedEventHandler,
          [](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs*) {
            // Any process failure is answered by reloading, the host reply that a scenario's
            // process_failed step waits for.
            return sender->Reload();
          }),
      &token);
  // Only requests to this host reach on_request, for every resource context.
  host.webview->AddWebResourceRequestedFilter(L"http://orrel.localhost/*",
                                              COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  // Wraps the key in a JavaScript string literal inside a document script.
  const std::wstring ipc = L"(function () {\n  const key = \"" + widen(key) + L"\";\n})();";
  host.webview->AddScriptToExecuteOnDocumentCreated(ipc.c_str(), nullptr);
  // Registered after the key script; neither registration passes a completion handler.
  host.webview->AddScriptToExecuteOnDocumentCreated(L"window.bundle = true;", nullptr);
  host.webview->Navigate(L"http://localhost:8080/");
  return S_OK;
}

// Exit code 2 if the environment could not be created; otherwise controller creation continues
// asynchronously in on_controller.
HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result)) std::exit(2);
  host.environment = environment;
  environment->AddRef();
  return environment->CreateCoreWebView2Controller(
      host.window,
      callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
               ICoreWebView2Controller*>(
          IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, on_controller));
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    // The controller is closed while its parent window still exists, before DestroyWindow tears
    // the window down.
    if (host.controller) host.controller->Close();
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    // Ends the GetMessageW loop in main, which then returns 0.
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main() {
  // Single-threaded apartment: the callbacks and the timer all run from this thread's message
  // loop.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 4;
  wchar_t path[MAX_PATH] = {};
  // The loader is taken from the executable's own folder, not from the DLL search path.
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  PathRemoveFileSpecW(path);
  PathAppendW(path, L"WebView2Loader.dll");
  HMODULE loader = LoadLibraryW(path);
  if (!loader) return 5;
  using Create =
      HRESULT(STDMETHODCALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  using Version = HRESULT(STDMETHODCALLTYPE*)(PCWSTR, LPWSTR*);
  auto create = reinterpret_cast<Create>(
      reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  auto version = reinterpret_cast<Version>(reinterpret_cast<void*>(
      GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
  if (!create || !version) return 6;
  LPWSTR found = nullptr;
  // The version query must succeed (exit code 7 otherwise) before any environment is created; the
  // string is freed unread.
  if (FAILED(version(nullptr, &found))) return 7;
  CoTaskMemFree(found);

  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"StandInHost";
  RegisterClassW(&window_class);
  host.window =
      CreateWindowExW(0, window_class.lpszClassName, L"stand-in host", WS_OVERLAPPEDWINDOW, 0, 0,
                      640, 480, nullptr, nullptr, window_class.hInstance, nullptr);
  ShowWindow(host.window, SW_SHOW);
  // A fixed user data folder; the browser folder and the options are left null.
  const HRESULT started =
      create(nullptr, L"C:\\standin-host-data", nullptr,
             callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                      ICoreWebView2Environment*>(
                 IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, on_environment));
  // Exit code 8 when creation could not even start; everything else happens in callbacks driven by
  // the loop below.
  if (FAILED(started)) return 8;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
