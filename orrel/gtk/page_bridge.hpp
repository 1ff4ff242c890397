#pragma once

// Page calls in, answers out: the script-message-with-reply handler of a web
// view, and the answer function the core settles each call with.

#include <webkit2/webkit2.h>

#include <memory>
#include <orrel/command.hpp>
#include <orrel/shell.hpp>

#include "gtk_webview.hpp"
#include "page_codec.hpp"

namespace orrel::gtk {

// The name under which pages post: window.webkit.messageHandlers.orrel.
inline constexpr const char* bridge_channel = "orrel";

// Turns outcomes into page values. Main thread only; lives for the run.
class ReplySender {
 public:
  ReplySender() = default;
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;

  // The context WebKit delivers page messages in; answers are built in it.
  // (A context of our own breaks WebKit: made before WebKit starts, pages
  // never load; made later, large answers corrupt WebKit's heap.)
  void adopt_context(JSCContext* context);

  // Settles the call and drops the reference on its reply.
  void send(WebKitScriptMessageReply* reply, PreparedAnswer answer);

 private:
  JSCContext* json_context_ = nullptr;
};

// The answer function of one call, made on the main thread. It may be called
// on any thread; the outcome reaches the page after one hop to the main loop,
// unless the view's document has been lost since (then nowhere).
AnswerFn make_answer(ReplySender& sender, const std::shared_ptr<GtkWebview>& view,
                     WebKitScriptMessageReply* reply);

// Registers the bridge channel on the web view's content manager and routes
// every message on it to the core.
void connect_page_bridge(WebKitUserContentManager* manager, AppState& app, ReplySender& sender,
                         std::shared_ptr<GtkWebview> view);

}  // namespace orrel::gtk
