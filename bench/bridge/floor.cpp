// The floor of the bridge benchmark: a bare WebKitGTK page with a
// script-message-with-reply handler that answers at once, nothing else.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "arrivals.hpp"

namespace {

struct Floor {
  bench::Arrivals arrivals;
  std::string big = bench::big_answer_json();
};

std::string text_of(JSCValue* value) {
  std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_string(value), g_free);
  return text.get();
}

// Messages are [command, phase, text].
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& floor = *static_cast<Floor*>(data);
  JSCValue* command_value = jsc_value_object_get_property_at_index(message, 0);
  JSCValue* phase_value = jsc_value_object_get_property_at_index(message, 1);
  JSCValue* text_value = jsc_value_object_get_property_at_index(message, 2);
  const std::string command = text_of(command_value);
  const std::string phase = text_of(phase_value);
  floor.arrivals.record(phase);
  JSCContext* context = jsc_value_get_context(message);
  JSCValue* answer = nullptr;
  if (command == "started") {
    bench::Arrivals::print_started();
    answer = jsc_value_new_null(context);
  } else if (command == "big") {
    answer = jsc_value_new_from_json(context, floor.big.c_str());
  } else if (command == "done") {
    floor.arrivals.print();
    answer = jsc_value_new_null(context);
  } else {
    answer = jsc_value_new_string(context, text_of(text_value).c_str());
  }
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_object_unref(command_value);
  g_object_unref(phase_value);
  g_object_unref(text_value);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* url = argc > 1 ? argv[1] : "http://localhost:8080/";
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
