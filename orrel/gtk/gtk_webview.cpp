/*
 * Reads the URI of a web view's top-frame document and reduces it to its origin.
 */
#include "gtk_webview.hpp"

#include <orrel/shell.hpp>

namespace orrel::gtk {

std::string page_origin(WebKitWebView* view) {
  const char* uri = view == nullptr ? nullptr : webkit_web_view_get_uri(view);
  return uri == nullptr ? std::string() : origin_of_url(uri);
}

}  // namespace orrel::gtk
