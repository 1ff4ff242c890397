/*
 * Hosts one window's WebView2 engine through a chain of asynchronous steps: start asks the loader
 * for an environment, on_environment asks it for a controller, on_controller reaches the view,
 * set_up_view configures it, registers event handlers and adds the start-up scripts, and
 * on_script_added navigates once the last script is confirmed. Each engine callback holds only a
 * weak reference to the host. The document_ counter ties each command answer to the document that
 * asked, and closed_, set by destroyed, turns late engine callbacks into no-ops.
 */
#include "webview_host.hpp"

#include <objbase.h>

#include <nlohmann/json.hpp>
#include <orrel/json_string.hpp>
#include <orrel/page_wire.hpp>
#include <orrel/raw_stderr.hpp>
#include <orrel/thread.hpp>
#include <variant>

#include "environment_options.hpp"
#include "webview_engine.hpp"
#include "webview_settings.hpp"
#include "wide_text_win32.hpp"

namespace orrel::win32 {
namespace {

using EnvironmentDone = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using ControllerDone = ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
using ScriptDone = ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;

std::string text_of(const CoText& text) {
  return detail::from_wide(text.get());
}

// The message the page script settles a call with: [id, value], the id
// telling success (the callback id) from failure (the error id).
std::string answer_json(InvokeOutcome outcome, std::uint32_t callback, std::uint32_t error) {
  // A failure is settled under the error id, e.g. error id 7 gives "[7,<error as JSON>]".
  if (auto* failure = std::get_if<CommandError>(&outcome)) {
    return "[" + std::to_string(error) + "," + error_json(failure->value) + "]";
  }
  // The body is one of three kinds: JSON text taken as it stands, text encoded as a JSON string,
  // or bytes written as a JSON array.
  auto& body = std::get<ResponseBody>(outcome).value;
  std::string value;
  if (auto* json = std::get_if<std::string>(&body)) {
    value = std::move(*json);
  } else if (auto* text = std::get_if<ResponseText>(&body)) {
    value = std::get<std::string>(encode_json_string(std::move(text->text))->value);
  } else {
    value = bytes_as_json_array(std::get<std::vector<std::uint8_t>>(body));
  }
  // E.g. callback id 3 and value {"a":1} give "[3,{"a":1}]"; the reserve lets the value and
  // closing bracket be appended without regrowing.
  std::string json = "[" + std::to_string(callback) + ",";
  json.reserve(json.size() + value.size() + 1);
  json += value;
  json += ']';
  return json;
}

// Everything after scheme://host[:port] of an address.
std::string_view path_of(std::string_view uri) {
  const std::size_t authority = uri.find("://");
  if (authority == std::string_view::npos) return {};
  const std::size_t path = uri.find_first_of("/?#", authority + 3);
  return path == std::string_view::npos ? std::string_view{} : uri.substr(path);
}

const wchar_t* reason_for(int status) {
  // Only 200 is reported as OK; every other status gets the same phrase.
  return status == 200 ? L"OK" : L"Internal Server Error";
}

std::string process_kind_name(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return "the browser process exited";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      return "the page's process exited";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return "the page's process stopped responding";
    default:
      return "a process exited";
  }
}

}  // namespace

// The host keeps a reference to window_spec, so the spec must outlive it; handle_ is made once
// here and stays the same across engine restarts.
WebviewHost::WebviewHost(HostContext context, const WindowSpec& window_spec, HWND window,
                         std::string url)
    : context_(std::move(context)),
      window_spec_(window_spec),
      window_(window),
      url_(std::move(url)),
      handle_(std::make_shared<Win32Webview>(window_spec.label)) {}

std::expected<void, ShellError> WebviewHost::start() {
  EngineOptions options{engine_browser_arguments(window_spec_), L"",
                        LUMRA_WEBVIEW2_TARGET_VERSION};
  ComRef<ICoreWebView2EnvironmentOptions> engine_options =
      ComRef<ICoreWebView2EnvironmentOptions>::adopt(make_environment_options(std::move(options)));
  const std::filesystem::path data_folder =
      web_data_folder(context_.app.context().config, window_spec_);

  // The completion handler holds a weak pointer; once the host is gone the lock fails and the
  // callback only returns S_OK to the engine.
  ComRef<EnvironmentDone> done = ComRef<EnvironmentDone>::adopt(
      make_handler<EnvironmentDone, HRESULT, ICoreWebView2Environment*>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [self = weak_from_this()](HRESULT result, ICoreWebView2Environment* environment) {
            if (auto host = self.lock()) return host->on_environment(result, environment);
            return S_OK;
          }));
  // The browser folder stays null: the loader then honours
  // WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, which the fixed-runtime mode sets.
  const HRESULT started = context_.loader.create_environment(nullptr, data_folder.c_str(),
                                                             engine_options.get(), done.get());
  // Only a failure reported at once comes back to the caller; failures in later steps go to
  // context_.fail, since start has returned by then.
  if (FAILED(started)) {
    return std::unexpected(
        shell_error(ShellError::Kind::webview_environment,
                    {.label = window_spec_.label,
                     .cause = hresult_text(started),
                     .cause_debug = std::to_string(static_cast<long>(started))}));
  }
  return {};
}

void WebviewHost::engine_failed(const std::string& step, HRESULT result) {
  // cause_debug carries the HRESULT as a signed decimal beside the readable text.
  context_.fail(shell_error(ShellError::Kind::webview,
                            {.label = window_spec_.label,
                             .step = step,
                             .cause = hresult_text(result),
                             .cause_debug = std::to_string(static_cast<long>(result))}));
}

HRESULT WebviewHost::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  // The window may have been destroyed while the environment was being made.
  if (closed_) return S_OK;
  if (FAILED(result) || environment == nullptr) {
    // A success with a null environment is reported as E_POINTER.
    engine_failed("the WebView2 environment could not be created",
                  FAILED(result) ? result : E_POINTER);
    return S_OK;
  }
  // Kept beyond this step: on_resource_request builds its responses from it.
  environment_ = ComRef<ICoreWebView2Environment>::share(environment);
  ComRef<ControllerDone> done = ComRef<ControllerDone>::adopt(
      make_handler<ControllerDone, HRESULT, ICoreWebView2Controller*>(
          IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
          [self = weak_from_this()](HRESULT result, ICoreWebView2Controller* controller) {
            if (auto host = self.lock()) return host->on_controller(result, controller);
            return S_OK;
          }));
  const HRESULT asked = environment_->CreateCoreWebView2Controller(window_, done.get());
  // The request's own failure is reported here; the engine still gets S_OK.
  if (FAILED(asked)) engine_failed("the WebView2 controller could not be created", asked);
  return S_OK;
}

HRESULT WebviewHost::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (closed_) {
    // A controller arriving after the window has gone is closed at once rather than kept.
    if (controller != nullptr) controller->Close();
    return S_OK;
  }
  if (FAILED(result) || controller == nullptr) {
    engine_failed("the WebView2 controller could not be created",
                  FAILED(result) ? result : E_POINTER);
    return S_OK;
  }
  controller_ = ComRef<ICoreWebView2Controller>::share(controller);
  const HRESULT got = controller_->get_CoreWebView2(view_.put());
  // A success with a null view counts as E_POINTER.
  if (FAILED(got) || !view_) {
    engine_failed("the WebView2 view could not be reached", FAILED(got) ? got : E_POINTER);
    return S_OK;
  }
  // start has long returned, so a set-up error can only go to context_.fail.
  if (auto ready = set_up_view(); !ready) context_.fail(std::move(ready.error()));
  return S_OK;
}

std::expected<void, ShellError> WebviewHost::set_up_view() {
  ComRef<ICoreWebView2Settings> settings;
  // View settings are applied only when the settings object can be reached; controller settings
  // below are applied either way.
  if (SUCCEEDED(view_->get_Settings(settings.put())) && settings) {
    apply_view_settings(settings.get(), window_spec_);
  }
  apply_controller_settings(controller_.get(), window_spec_);
  fit_to_window();
  // shown may have changed visible_ before the controller existed, so the stored value is applied
  // now.
  controller_->put_IsVisible(visible_ ? TRUE : FALSE);

  EventRegistrationToken token{};
  view_->add_WebMessageReceived(
      ComRef<ICoreWebView2WebMessageReceivedEventHandler>::adopt(
          make_handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                       ICoreWebView2WebMessageReceivedEventArgs*>(
              IID_ICoreWebView2WebMessageReceivedEventHandler,
              [self = weak_from_this()](ICoreWebView2*,
                                        ICoreWebView2WebMessageReceivedEventArgs* args) {
                if (auto host = self.lock()) return host->on_message(args);
                return S_OK;
              }))
          .get(),
      &token);
  // Each document that starts loading raises document_, which answer_for_document and deliver
  // compare.
  view_->add_ContentLoading(
      ComRef<ICoreWebView2ContentLoadingEventHandler>::adopt(
          make_handler<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*,
                       ICoreWebView2ContentLoadingEventArgs*>(
              IID_ICoreWebView2ContentLoadingEventHandler,
              [self = weak_from_this()](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
                // A new document: calls of the one before go unanswered.
                if (auto host = self.lock()) ++host->document_;
                return S_OK;
              }))
          .get(),
      &token);
  view_->add_ProcessFailed(
      ComRef<ICoreWebView2ProcessFailedEventHandler>::adopt(
          make_handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                       ICoreWebView2ProcessFailedEventArgs*>(
              IID_ICoreWebView2ProcessFailedEventHandler,
              [self = weak_from_this()](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                if (auto host = self.lock()) return host->on_process_failed(args);
                return S_OK;
              }))
          .get(),
      &token);

  const std::wstring own_filter = detail::to_wide(own_origin(window_spec_)) + L"*";
  view_->AddWebResourceRequestedFilter(own_filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  view_->add_WebResourceRequested(
      ComRef<ICoreWebView2WebResourceRequestedEventHandler>::adopt(
          make_handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                       ICoreWebView2WebResourceRequestedEventArgs*>(
              IID_ICoreWebView2WebResourceRequestedEventHandler,
              [self = weak_from_this()](ICoreWebView2*,
                                        ICoreWebView2WebResourceRequestedEventArgs* args) {
                if (auto host = self.lock()) return host->on_resource_request(args);
                return S_OK;
              }))
          .get(),
      &token);

  // Navigation waits until every start-up script is in place.
  std::vector<std::string> scripts{ipc_internals_script(context_.app.invoke_key())};
  // Global scripts follow the bridge script, so the bridge is added first.
  if (const auto& bundle = context_.app.context().global_scripts) {
    for (const auto script : bundle->scripts) scripts.emplace_back(script);
  }
  // The full count is set before the first add, so the countdown in on_script_added reaches zero
  // only with the last confirmation.
  scripts_pending_ = static_cast<int>(scripts.size());
  for (const std::string& script : scripts) {
    ComRef<ScriptDone> done =
        ComRef<ScriptDone>::adopt(make_handler<ScriptDone, HRESULT, LPCWSTR>(
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
            [self = weak_from_this()](HRESULT result, LPCWSTR) {
              if (auto host = self.lock()) host->on_script_added(result);
              return S_OK;
            }));
    const HRESULT added =
        view_->AddScriptToExecuteOnDocumentCreated(detail::to_wide(script).c_str(), done.get());
    // An add refused at once ends set-up; on_controller passes the error to context_.fail.
    if (FAILED(added)) {
      return std::unexpected(
          shell_error(ShellError::Kind::webview_script,
                      {.label = window_spec_.label, .cause = hresult_text(added)}));
    }
  }
  // Shown only now that the page has a view to show in, and only if the spec asks for it.
  if (window_spec_.visible) ShowWindow(window_, SW_SHOWNORMAL);
  return {};
}

void WebviewHost::on_script_added(HRESULT result) {
  // Late confirmations after destroyed, or while a restart has cleared view_, are ignored.
  if (closed_ || !view_) return;
  if (FAILED(result)) {
    engine_failed("a start-up script could not be added", result);
    return;
  }
  // E.g. the bridge script plus two global scripts start the count at 3; the third success
  // navigates to url_.
  if (--scripts_pending_ != 0) return;
  const HRESULT navigated = view_->Navigate(detail::to_wide(url_).c_str());
  if (FAILED(navigated)) engine_failed("the page could not be loaded", navigated);
}

AnswerFn WebviewHost::answer_for_document() {
  // The document number is taken when the call arrives, so an answer that arrives after the page
  // has changed is recognised as stale.
  return [self = weak_from_this(), queue = &context_.main_thread, document = document_](
             const WebviewHandle&, InvokeOutcome outcome, const std::string&,
             std::uint32_t callback, std::uint32_t error) {
    // Encoded where the answer comes from, so the main thread only posts it.
    std::wstring message = detail::to_wide(answer_json(std::move(outcome), callback, error));
    // The answer may come from another thread; the main-thread queue hands it back, where deliver
    // checks the host and document again.
    queue->push([self, document, message = std::move(message), error]() {
      if (auto host = self.lock()) host->deliver(document, message, error);
    });
  };
}

void WebviewHost::deliver(std::uint64_t document, const std::wstring& message,
                          std::uint32_t error) {
  // Answers for an earlier document, or after the window has gone, are dropped.
  if (closed_ || !view_ || document != document_) return;
  if (SUCCEEDED(view_->PostWebMessageAsJson(message.c_str()))) return;
  // Only a body that is not JSON can be refused; the call still settles.
  const std::string rejection = "[" + std::to_string(error) + "," +
                                error_json(std::string(not_json_answer)) + "]";
  view_->PostWebMessageAsJson(detail::to_wide(rejection).c_str());
}

HRESULT WebviewHost::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoText json;
  // A message that cannot be read as JSON is dropped.
  if (FAILED(args->get_WebMessageAsJson(json.put()))) return S_OK;
  WireMessage wire = decode_page_message_json(text_of(json));
  // A message that decodes to none of the page's message shapes is dropped without reply.
  if (std::holds_alternative<std::monostate>(wire)) return S_OK;

  CoText source;
  args->get_Source(source.put());
  if (auto* rejected = std::get_if<WireRejection>(&wire)) {
    // The key first, as for every call: a stranger learns nothing.
    if (!context_.app.key_matches(rejected->key)) return S_OK;
    // A malformed call from a key holder is settled as an error through the same document-bound
    // responder as any answer.
    resolve_command(handle_, CommandResponder(answer_for_document()),
                    CommandError{nlohmann::json(std::move(rejected->text))}, rejected->command,
                    rejected->callback, rejected->error);
    return S_OK;
  }
  auto& call = std::get<WireCall>(wire);
  // The origin is taken from the address of the document that sent the message.
  PageMessage message{
      .webview = handle_,
      .invoke_key = std::move(call.key),
      .command = std::move(call.command),
      .payload = std::move(call.payload),
      .headers = {},
      .callback = call.callback,
      .error = call.error,
      .origin = origin_of_url(text_of(source)),
      .responder = CommandResponder(answer_for_document()),
  };
  // Handing off to the core, which answers through the responder, possibly from another thread.
  handle_page_message(context_.app, std::move(message));
  return S_OK;
}

HRESULT WebviewHost::on_resource_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
  // Requests while the engine is missing or being restarted get no response from the host.
  if (!environment_ || !view_) return S_OK;
  ComRef<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return S_OK;
  CoText uri;
  request->get_Uri(uri.put());
  const std::string address = text_of(uri);
  // Only the path, with any query and fragment, picks the content.
  const SchemeResponse response = own_scheme_response(context_.app, path_of(address));

  std::string headers = "Content-Type: " + response.mime;
  // The page's own origin may read the answer; other origins get no grant.
  CoText page;
  view_->get_Source(page.put());
  // A page whose address yields no origin gets no cross-origin header at all.
  if (const std::string origin = origin_of_url(text_of(page)); !origin.empty()) {
    headers += "\r\nAccess-Control-Allow-Origin: " + origin + "\r\nVary: Origin";
  }

  ComRef<IStream> content;
  // With no memory handle and TRUE, the stream allocates its own memory and frees it when
  // released.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, content.put())) || !content) return S_OK;
  ULONG written = 0;
  content->Write(response.body.data(), static_cast<ULONG>(response.body.size()), &written);
  const LARGE_INTEGER start{};
  // The write leaves the position at the end; rewinding lets the engine read the body from its
  // start.
  content->Seek(start, STREAM_SEEK_SET, nullptr);

  ComRef<ICoreWebView2WebResourceResponse> answer;
  // If the response cannot be built, none is set and the request is left to the engine.
  if (SUCCEEDED(environment_->CreateWebResourceResponse(
          content.get(), response.status, reason_for(response.status),
          detail::to_wide(headers).c_str(), answer.put())) &&
      answer) {
    args->put_Response(answer.get());
  }
  return S_OK;
}

HRESULT WebviewHost::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  // Page-level losses are handled with a reload; only the browser process exiting needs the whole
  // engine again.
  const bool page_lost = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                         kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
  const bool engine_lost = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  // Other processes (a frame's, the GPU's, helpers) the engine restarts itself.
  if (!page_lost && !engine_lost) return S_OK;

  detail::write_stderr_ignoring_errors("the web view of window `" + window_spec_.label +
                                       "` failed (" + process_kind_name(kind) +
                                       "); loading the page again\n");
  // Whatever the old document was still waiting for goes nowhere.
  ++document_;
  // A reload keeps the environment and controller.
  if (page_lost) {
    view_->Reload();
    return S_OK;
  }
  // The whole engine is gone: start it again in the same window.
  ComRef<ICoreWebView2Controller> old = std::move(controller_);
  view_ = {};
  environment_ = {};
  if (old) old->Close();
  // A failed restart is fatal to the shell.
  if (auto restarted = start(); !restarted) context_.fail(std::move(restarted.error()));
  return S_OK;
}

// Before the controller exists there is nothing to size; set_up_view calls this once it does.
void WebviewHost::fit_to_window() {
  if (!controller_) return;
  RECT client{};
  GetClientRect(window_, &client);
  // The view fills the whole client area.
  controller_->put_Bounds(client);
}

void WebviewHost::moved() {
  // Keeps the engine's own pop-ups (menus, pickers) beside the window.
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void WebviewHost::shown(bool visible) {
  // A repeated state is ignored; before the controller exists the value is only stored for
  // set_up_view.
  if (visible == visible_) return;
  visible_ = visible;
  if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
}

void WebviewHost::focused() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebviewHost::destroyed() {
  // A second call does nothing.
  if (closed_) return;
  closed_ = true;
  // The view is released before the controller is closed; environment_ is dropped last.
  view_ = {};
  if (controller_) controller_->Close();
  controller_ = {};
  environment_ = {};
}

}  // namespace orrel::win32
