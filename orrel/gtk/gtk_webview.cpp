#include "gtk_webview.hpp"

#include <orrel/url.hpp>

namespace orrel::gtk {

void GtkWebview::detach() {
  widget_ = nullptr;
  release_parked();
}

void GtkWebview::park(WebKitScriptMessageReply* reply) {
  if (widget_ == nullptr) {
    webkit_script_message_reply_unref(reply);
    return;
  }
  parked_.push_back(reply);
}

void GtkWebview::release_parked() {
  for (auto* reply : parked_) webkit_script_message_reply_unref(reply);
  parked_.clear();
}

std::string page_origin(WebKitWebView* view) {
  const char* uri = view == nullptr ? nullptr : webkit_web_view_get_uri(view);
  if (uri == nullptr) return {};
  auto url = parse_url(uri);
  if (!url || !url->has_authority()) return {};
  std::string origin(url->scheme());
  origin += "://";
  origin += url->host();
  if (url->port()) origin += ":" + std::to_string(*url->port());
  return origin;
}

}  // namespace orrel::gtk
