/*
 * Serves the shell's own URI scheme for a web context. A request's path goes to the core's
 * own_scheme_response, and its status, MIME type and body go back to WebKit as a stream. The
 * scheme is marked CORS-enabled and secure in each context it is registered in. Responses to a
 * view with a page origin grant that origin read access.
 */
#include "own_scheme.hpp"

#include <libsoup/soup.h>

#include <string>
#include <utility>

#include "gtk_webview.hpp"
#include "main_loop.hpp"

namespace orrel::gtk {
namespace {

void answer_request(WebKitURISchemeRequest* request, const AppState& app) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto response = own_scheme_response(app, path == nullptr ? "" : path);

  const auto size = static_cast<gssize>(response.body.size());
  // The body moves to the heap so the GBytes can point into it without a copy; the free function
  // deletes the string once the last reference to the bytes goes.
  auto* body = new std::string(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(reply, response.mime.c_str());
  // The page's own origin may read the answer; other origins get no grant.
  if (auto origin = page_origin(webkit_uri_scheme_request_get_web_view(request)); !origin.empty()) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
    soup_message_headers_append(headers, "Vary", "Origin");
    webkit_uri_scheme_response_set_http_headers(reply, headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
}

}  // namespace

void register_own_scheme(WebKitWebContext* context, const AppState& app) {
  webkit_web_context_register_uri_scheme(
      context, own_scheme,
      [](WebKitURISchemeRequest* request, gpointer data) {
        // The AppState arrives as the registration's user data, and guarded keeps a throw from
        // unwinding through WebKit's C callback.
        guarded([&] { answer_request(request, *static_cast<const AppState*>(data)); });
      },
      const_cast<AppState*>(&app), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, own_scheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, own_scheme);
}

}  // namespace orrel::gtk
