#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <orrel/webview.hpp>
#include <string>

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
  void detach() { widget_ = nullptr; }
  // Counts the documents that lost their web process. A call remembers the
  // count it was made under; an answer for an older one goes nowhere.
  std::uint64_t document() const { return document_; }
  void document_lost() { ++document_; }

 private:
  std::string label_;
  WebKitWebView* widget_ = nullptr;
  std::uint64_t document_ = 0;
};

// The origin of the view's top-frame document, as scheme://host[:port];
// empty when there is none.
std::string page_origin(WebKitWebView* view);

}  // namespace orrel::gtk
