// The floor of the bridge benchmark: a bare WebKitGTK page with a
// script-message-with-reply handler that answers at once on the main thread,
// nothing else. It answers what the API server would (routes.hpp), with no
// HTTP, no JSON and no shell between.

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <string>

#include "arrivals.hpp"
#include "routes.hpp"

namespace {

// A text as a page string, made from its UTF-8 bytes, the cheapest way a
// bare host has to answer with a text.
JSCValue* bytes_value(JSCContext* context, GBytes* bytes) {
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

// The GBytes takes the text over rather than copying it.
JSCValue* text_value(JSCContext* context, std::string text) {
  auto* owned = new std::string(std::move(text));
  return bytes_value(context,
                     g_bytes_new_with_free_func(
                         owned->data(), owned->size(),
                         [](gpointer data) { delete static_cast<std::string*>(data); }, owned));
}

struct Floor {
  bench::Arrivals arrivals;
  const std::string big = bench::records_text(bench::kMiB);
};

std::string text_of(JSCValue* value) {
  std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_string(value), g_free);
  return text.get();
}

JSCValue* string_value(JSCContext* context, const std::string& text) {
  return jsc_value_new_string(context, text.c_str());
}

JSCValue* answer_to(Floor& floor, JSCContext* context, JSCValue* message) {
  JSCValue* endpoint_value = jsc_value_object_get_property_at_index(message, 0);
  const std::string endpoint = text_of(endpoint_value);
  g_object_unref(endpoint_value);
  const auto route = bench::route_of(endpoint);
  if (route.kind == "short" || route.kind == "big" || route.kind == "post") {
    floor.arrivals.record(route.kind);
  }
  if (route.kind == "short") return string_value(context, "hello");
  if (route.kind == "big") {
    return bytes_value(context, g_bytes_new_static(floor.big.data(), floor.big.size()));
  }
  if (route.kind == "post") {
    // Answered short with the argument's length, read without converting
    // it: what the main thread spends here is WebKit's own.
    JSCValue* data = jsc_value_object_get_property_at_index(message, 1);
    JSCValue* length = jsc_value_object_get_property(data, "length");
    const auto answer = std::to_string(jsc_value_to_int32(length));
    g_object_unref(length);
    g_object_unref(data);
    return string_value(context, answer);
  }
  if (route.kind == "inflight") return string_value(context, "n" + std::string(route.rest));
  if (route.kind == "mark") {
    floor.arrivals.mark(route.rest, bench::main_thread_cpu_ns(getpid()));
    if (route.rest == "started") bench::Arrivals::print_started();
  } else if (route.kind == "huge") {
    // Made in place, so the peak is WebKit's own.
    const std::size_t size = bench::number_of(route.rest);
    const std::string block = bench::records_text(bench::kMiB);
    std::string text;
    text.reserve(size);
    while (text.size() < size) text.append(block, 0, std::min(block.size(), size - text.size()));
    return text_value(context, std::move(text));
  } else if (route.kind == "done") {
    floor.arrivals.print();
  }
  return string_value(context, "ok");
}

// Messages are [endpoint, arguments' JSON text].
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& floor = *static_cast<Floor*>(data);
  JSCValue* answer = answer_to(floor, jsc_value_get_context(message), message);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* url = argc > 1 ? argv[1] : "http://localhost:8080/index.html";
  auto* floor = new Floor;

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::floor", G_CALLBACK(on_message),
                   floor);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "floor", nullptr);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bridge floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
