#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace standin {

// One JSON object per line to the file LUMRA_STANDIN_LOG names, flushed per
// line so a test can read it while the process runs. Each line carries
// "event" and "t" (milliseconds since the first line); without the variable
// nothing is written. The events:
//   <object>.<method>  a call the host made, with what it passed ("value"
//       for puts, "uri", "text", ...): loader.*, environment.*,
//       controller.*, settings.*, webview.* (PostWebMessageAsJson only when
//       the text is no JSON: "valid": false)
//   add_handler, remove_handler  {"name", "token"[, "found"]}
//   environment_created, controller_created  the completions were called
//   webview.navigation  a document begins {"uri", "cause"}; page.document
//       {"document", "has_key", "key_length", "key_changed"};
//       page.document_gone after a failure that takes the document
//   page.call, page.raw  what the page posted (never the key itself)
//   page.answer  {"outcome": resolved | rejected | late | duplicate |
//       unknown | not_an_answer, "id", "value", "label", "index",
//       "document"}
//   page.request  a web-resource request {"delivered", "response": {"status",
//       "reason", "headers", "body"}}; page.message_dropped
//   scenario.*  its progress; scenario_failed {"step", "reason"}
//   off_thread  {"object", "method", "thread", "ui_thread"}; after_close;
//   not_implemented; query_interface_refused {"iid"}; handler_failed
void log(std::string_view event, nlohmann::json fields = nlohmann::json::object());

}  // namespace standin
