#include "page_bridge.hpp"

#include <atomic>
#include <utility>

#include "main_loop.hpp"
#include "page_codec.hpp"

namespace orrel::gtk {
namespace {

// The reply of one call, referenced until its answer is delivered on the
// main thread. One never answered (a wrong key, or nobody owed an answer) is
// released at once, without a value, so nothing piles up for it.
class PendingReply {
 public:
  PendingReply(ReplySender& sender, const std::shared_ptr<GtkWebview>& view,
               WebKitScriptMessageReply* reply)
      : sender_(sender),
        view_(view),
        document_(view->document()),
        reply_(webkit_script_message_reply_ref(reply)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    auto* reply = reply_.exchange(nullptr);
    if (reply == nullptr) return;
    run_on_main([reply] { webkit_script_message_reply_unref(reply); });
  }

  void answer(InvokeOutcome outcome) {
    auto* reply = reply_.exchange(nullptr);
    if (reply == nullptr) return;
    // Made ready here, on the answering thread: the main thread is left only
    // what must happen there.
    run_on_main([&sender = sender_, view = view_, document = document_, reply,
                 answer = prepare_answer(std::move(outcome))]() mutable {
      // The document that asked is gone with its web process, or the window
      // with its view: the answer goes nowhere.
      auto alive = view.lock();
      if (!alive || alive->widget() == nullptr || alive->document() != document) {
        webkit_script_message_reply_unref(reply);
        return;
      }
      sender.send(reply, std::move(answer));
    });
  }

 private:
  ReplySender& sender_;
  std::weak_ptr<GtkWebview> view_;
  std::uint64_t document_;
  std::atomic<WebKitScriptMessageReply*> reply_;
};

struct BridgeBinding {
  AppState& app;
  ReplySender& sender;
  std::shared_ptr<GtkWebview> view;
};

gboolean on_page_message(WebKitUserContentManager*, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer data) {
  auto& binding = *static_cast<BridgeBinding*>(data);
  guarded([&] {
    binding.sender.adopt_context(jsc_value_get_context(value));
    // No call, or another key (the core checks it too): WebKit releases the
    // reply once we return, without a value. A stranger learns nothing.
    auto decoded = decode_page_message(value);
    if (!decoded || !binding.app.key_matches(decoded->key)) return;
    auto answer = make_answer(binding.sender, binding.view, reply);
    if (decoded->rejection) {
      resolve_command(binding.view, CommandResponder(std::move(answer)),
                      CommandError{nlohmann::json(std::move(*decoded->rejection))},
                      decoded->command, decoded->callback, decoded->error);
      return;
    }
    PageMessage message{
        .webview = binding.view,
        .invoke_key = std::move(decoded->key),
        .command = std::move(decoded->command),
        .payload = std::move(decoded->payload),
        .headers = {},
        .callback = decoded->callback,
        .error = decoded->error,
        .origin = page_origin(binding.view->widget()),
        .responder = CommandResponder(std::move(answer)),
    };
    handle_page_message(binding.app, std::move(message));
  });
  return TRUE;
}

void drop_binding(gpointer data, GClosure*) {
  delete static_cast<BridgeBinding*>(data);
}

}  // namespace

void ReplySender::adopt_context(JSCContext* context) {
  if (json_context_ == context) return;
  if (json_context_ != nullptr) g_object_unref(json_context_);
  json_context_ = JSC_CONTEXT(g_object_ref(context));
}

void ReplySender::send(WebKitScriptMessageReply* reply, PreparedAnswer prepared) {
  auto answer = encode_answer(json_context_, std::move(prepared));
  if (answer.value != nullptr) {
    webkit_script_message_reply_return_value(reply, answer.value);
    g_object_unref(answer.value);
  } else {
    webkit_script_message_reply_return_error_message(reply, answer.error_message.c_str());
  }
  webkit_script_message_reply_unref(reply);
}

AnswerFn make_answer(ReplySender& sender, const std::shared_ptr<GtkWebview>& view,
                     WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(sender, view, reply);
  return [pending = std::move(pending)](const WebviewHandle&, InvokeOutcome outcome,
                                        const std::string&, std::uint32_t,
                                        std::uint32_t) { pending->answer(std::move(outcome)); };
}

void connect_page_bridge(WebKitUserContentManager* manager, AppState& app, ReplySender& sender,
                         std::shared_ptr<GtkWebview> view) {
  const std::string signal = std::string("script-message-with-reply-received::") + bridge_channel;
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_page_message),
                        new BridgeBinding{app, sender, std::move(view)}, drop_binding,
                        GConnectFlags{});
  // The default world: the page's own scripts call through it. Frames other
  // than the top one can post too, but never receive the key.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, bridge_channel,
                                                                         nullptr);
}

}  // namespace orrel::gtk
