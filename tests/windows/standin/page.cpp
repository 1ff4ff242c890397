/*
 * Implements the page's side of the message wire: it takes the key from a document's start-up
 * scripts, builds outgoing call messages, and matches the host's answers back to the calls.
 * begin_document and end_document move the document counter and the liveness flag. call_message
 * and raw_message register each call through note_call, which maps both its callback id and its
 * error id to the call's index in calls_. answer looks an id up in by_id_ and classifies the
 * result as resolved, rejected, duplicate, late, unknown or not_an_answer. Ids come from next_id_,
 * which is never reset, so calls made in earlier documents can still be found.
 */
#include "page.hpp"

#include "log.hpp"
#include "text.hpp"

namespace standin {
namespace {

// The search resumes after the inserted text, so a replacement that contains the mark is not
// expanded again; replacing "$KEY" in "$KEY$KEY" with "k" gives "kk".
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Accepts only unsigned JSON integers up to UINT32_MAX; negative, fractional, string or larger
// values give nullopt.
std::optional<std::uint32_t> as_id(const nlohmann::json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto id = value.get<std::uint64_t>();
  if (id > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

}  // namespace

std::optional<std::string> key_in_scripts(const std::vector<std::wstring>& scripts) {
  static constexpr std::string_view marker = "const key = ";
  for (const std::wstring& script : scripts) {
    const std::string text = utf8(script);
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) continue;
    const std::size_t open = at + marker.size();
    // Only a double-quoted literal directly after the marker counts; any other form moves on to
    // the next script.
    if (open >= text.size() || text[open] != '"') continue;
    std::size_t close = open + 1;
    while (close < text.size() && text[close] != '"') close += text[close] == '\\' ? 2 : 1;
    // Parsing the quoted slice as JSON decodes its escapes, giving a"b in the example above; an
    // unterminated or invalid literal does not parse as a string, and the next script is tried.
    const auto literal = nlohmann::json::parse(text.substr(open, close + 1 - open), nullptr, false);
    if (literal.is_string()) return literal.get<std::string>();
  }
  return std::nullopt;
}

void Page::begin_document(const std::vector<std::wstring>& scripts) {
  const std::optional<std::string> previous = key_;
  // Replaced even when the new document's scripts carry no key, so calls with the right key then
  // send an empty key.
  key_ = key_in_scripts(scripts);
  ++document_;
  live_ = true;
  nlohmann::json fields = {{"document", document_}, {"has_key", key_.has_value()}};
  if (key_) {
    fields["key_length"] = key_->size();
    // key_changed is logged only when both the previous and the new document had a key.
    if (previous) fields["key_changed"] = *previous != *key_;
  }
  log("page.document", std::move(fields));
}

void Page::end_document() {
  live_ = false;
  log("page.document_gone", {{"document", document_}});
}

std::string Page::wrong_key() const {
  std::string wrong = key_.value_or("");
  // Every 'A' becomes 'B' and every other character becomes 'A', so "xAz" turns into "ABA": the
  // same length, different in every position.
  for (char& c : wrong) c = c == 'A' ? 'B' : 'A';
  return wrong.empty() ? "AAAAAAAAAAAAAAAAAAAA" : wrong;
}

void Page::note_call(Call call) {
  // Both ids map to calls_.size(), which is the index the call will occupy after the push_back
  // below.
  by_id_[call.callback] = calls_.size();
  by_id_[call.error] = calls_.size();
  calls_.push_back(std::move(call));
}

std::string Page::call_message(const std::string& label, const std::string& command, int kind,
                               const std::string& data, bool right_key, int index) {
  // Each call takes two consecutive ids: the first call in the process gets callback 1 and error
  // 2.
  const std::uint32_t callback = next_id_++;
  const std::uint32_t error = next_id_++;
  log("page.call", {{"label", label},
                    {"command", command},
                    {"callback", callback},
                    {"error", error},
                    {"kind", kind},
                    {"key", right_key ? "right" : "wrong"},
                    {"index", index},
                    {"document", document_}});
  note_call({label, command, callback, error, document_, index, 0});
  const nlohmann::json message = {
      right_key ? key_.value_or("") : wrong_key(), command, callback, error, kind, data};
  return dump(message);
}

std::string Page::raw_message(const std::string& label, std::string text) {
  // The template is logged before the substitution, so the key itself never reaches the log.
  log("page.raw", {{"label", label}, {"template", text}, {"document", document_}});
  replace_all(text, "$KEY", key_.value_or(""));
  replace_all(text, "$WRONG", wrong_key());
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  // The message is registered only when positions 2 and 3 hold valid ids; otherwise it is still
  // delivered, and any answer to it is logged as unknown.
  if (parsed.is_array() && parsed.size() >= 4) {
    const auto callback = as_id(parsed[2]);
    const auto error = as_id(parsed[3]);
    if (callback && error) {
      const std::string command = parsed[1].is_string() ? parsed[1].get<std::string>() : "";
      note_call({label, command, *callback, *error, document_, 0, 0});
    }
  }
  return text;
}

// False when any call with the label is still unanswered, and also when the label has no calls at
// all.
bool Page::answered(const std::string& label) const {
  bool any = false;
  for (const Call& call : calls_) {
    if (call.label != label) continue;
    if (call.answers == 0) return false;
    any = true;
  }
  return any;
}

void Page::answer(const nlohmann::json& message, const std::string& text) {
  std::optional<std::uint32_t> id;
  // An answer must be a two-element array whose first element is a valid id; anything else is
  // logged as not_an_answer.
  if (message.is_array() && message.size() == 2) id = as_id(message[0]);
  if (!id) {
    log("page.answer", {{"outcome", "not_an_answer"}, {"json", text}});
    return;
  }
  const auto found = by_id_.find(*id);
  if (found == by_id_.end()) {
    log("page.answer", {{"outcome", "unknown"}, {"id", *id}, {"value", message[1]}});
    return;
  }
  Call& call = calls_[found->second];
  ++call.answers;
  // The outcome depends on which of the call's two ids came back. A second answer to the same call
  // is always a duplicate, whichever id it used.
  std::string outcome = *id == call.callback ? "resolved" : "rejected";
  if (call.answers > 1) {
    outcome = "duplicate";
  } else {
    ++first_answers_;
    // Late answers, meaning ones for an earlier document or arriving while no document is live,
    // still count among the first answers.
    if (call.document != document_ || !live_) outcome = "late";
  }
  log("page.answer", {{"outcome", outcome},
                      {"id", *id},
                      {"value", message[1]},
                      {"label", call.label},
                      {"command", call.command},
                      {"index", call.index},
                      {"document", call.document},
                      {"by_callback", *id == call.callback}});
}

}  // namespace standin
