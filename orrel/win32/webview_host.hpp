#pragma once

// windows.h before the headers that build on it.
// clang-format off
#include <windows.h>
#include <WebView2.h>
// clang-format on

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <orrel/command.hpp>
#include <orrel/error.hpp>
#include <orrel/shell.hpp>
#include <orrel/webview.hpp>
#include <string>

#include "answer_queue.hpp"
#include "com_handler.hpp"
#include "native_window.hpp"
#include "webview2_loader.hpp"

namespace orrel::win32 {

// The core's handle on one web view. Calls carry it to worker threads; it
// holds nothing of the engine's.
class Win32Webview final : public Webview {
 public:
  explicit Win32Webview(std::string label) : label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  // Each window holds exactly one web view, under the window's label.
  const std::string& window_label() const override { return label_; }

 private:
  std::string label_;
};

// What a web view host needs of the shell around it.
struct HostContext {
  AppState& app;
  MainThreadQueue& main_thread;
  WebviewLoader loader;
  // A failure of the engine after set-up has returned: the shell's fatal
  // error, raised from the event loop.
  std::function<void(ShellError)> fail;
};

// One window's WebView2: the engine's environment and controller, the page
// bridge, the shell's own scheme. Main thread only; lives as long as its
// window.
class WebviewHost final : public WindowEvents, public std::enable_shared_from_this<WebviewHost> {
 public:
  WebviewHost(HostContext context, const WindowSpec& window_spec, HWND window, std::string url);
  WebviewHost(const WebviewHost&) = delete;
  WebviewHost& operator=(const WebviewHost&) = delete;

  // Starts the engine; the rest happens as the engine reports back.
  std::expected<void, ShellError> start();
  void resized() override { fit_to_window(); }
  void moved() override;
  void shown(bool visible) override;
  void focused() override;
  // The window is going: the engine goes with it.
  void destroyed() override;

 private:
  HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment);
  HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
  void on_script_added(HRESULT result);
  HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT on_resource_request(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  std::expected<void, ShellError> set_up_view();
  void fit_to_window();
  void deliver(std::uint64_t document, const std::wstring& message, std::uint32_t error);
  AnswerFn answer_for_document();
  void engine_failed(const std::string& step, HRESULT result);

  HostContext context_;
  const WindowSpec& window_spec_;
  HWND window_;
  std::string url_;
  std::shared_ptr<Win32Webview> handle_;
  ComRef<ICoreWebView2Environment> environment_;
  ComRef<ICoreWebView2Controller> controller_;
  ComRef<ICoreWebView2> view_;
  // Counts documents: an answer meant for an earlier one is dropped.
  std::uint64_t document_ = 0;
  int scripts_pending_ = 0;
  bool visible_ = true;
  bool closed_ = false;
};

}  // namespace orrel::win32
