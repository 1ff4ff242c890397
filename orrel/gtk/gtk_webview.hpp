#pragma once

#include <webkit2/webkit2.h>

#include <orrel/ipc.hpp>
#include <string>
#include <vector>

namespace orrel::gtk {

// The core's handle on one web view. Command messages carry it to worker
// threads, so the last reference may drop anywhere: everything that touches
// GTK happens on the main thread, through the methods below, while the
// widget lives.
class GtkWebview final : public Webview {
 public:
  explicit GtkWebview(std::string label) : label_(std::move(label)) {}

  const std::string& label() const override { return label_; }
  // Each window holds exactly one web view, under the window's label.
  const std::string& window_label() const override { return label_; }

  // Main thread only.
  WebKitWebView* widget() const { return widget_; }
  void attach(WebKitWebView* widget) { widget_ = widget; }
  // The widget is gone; parked replies go with it.
  void detach();
  // A call that will never be answered (wrong key, or dropped by its
  // handler). Holding its reply keeps the page's call pending, where letting
  // it go would settle the call with undefined.
  void park(WebKitScriptMessageReply* reply);
  // A new document replaced the one whose calls were parked.
  void release_parked();

 private:
  std::string label_;
  WebKitWebView* widget_ = nullptr;
  std::vector<WebKitScriptMessageReply*> parked_;
};

// The origin of the view's top-frame document, as scheme://host[:port];
// empty when there is none.
std::string page_origin(WebKitWebView* view);

}  // namespace orrel::gtk
