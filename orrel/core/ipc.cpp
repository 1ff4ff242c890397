/*
 * CommandResponder shares a lock-guarded slot holding a command's single answer function. take
 * hands it out at most once, so resolve_command answers only if no one has yet.
 * reject_if_unanswered arms a fallback, which the slot's destructor sends as a CommandError when
 * the last copy goes unanswered. release_unanswered disarms both.
 */
#include <orrel/command.hpp>
#include <orrel/error.hpp>
#include <orrel/webview.hpp>

namespace orrel {

Webview::~Webview() = default;

CommandResponder::CommandResponder(AnswerFn answer) : slot_(std::make_shared<Slot>()) {
  slot_->answer = std::move(answer);
}

CommandResponder::Slot::~Slot() {
  // Nothing is sent if the answer was taken or is empty, or if no fallback was armed.
  if (!answer || !*answer || !fallback) return;
  // The last holder is going, so nobody else can answer. A destructor must
  // not throw: a failing answer function is reported instead.
  try {
    (*answer)(
        fallback->webview,
        CommandError{nlohmann::json("Command " + fallback->command + " ended without an answer")},
        fallback->command, fallback->callback, fallback->error);
  } catch (...) {
    report_panic(std::current_exception());
  }
}

std::optional<AnswerFn> CommandResponder::take() const {
  if (!slot_) return std::nullopt;
  std::lock_guard lock(slot_->lock);
  return std::exchange(slot_->answer, std::nullopt);
}

void CommandResponder::reject_if_unanswered(WebviewHandle webview, std::string command,
                                            std::uint32_t callback, std::uint32_t error) const {
  if (!slot_) return;
  std::lock_guard lock(slot_->lock);
  slot_->fallback = Fallback{std::move(webview), std::move(command), callback, error};
}

void CommandResponder::release_unanswered() const {
  if (!slot_) return;
  std::lock_guard lock(slot_->lock);
  slot_->fallback.reset();
  slot_->answer.reset();
}

bool resolve_command(WebviewHandle webview, CommandResponder responder, InvokeOutcome outcome,
                     std::string command, std::uint32_t callback, std::uint32_t error) {
  auto answer = responder.take();
  // false means the answer was already taken or is empty, and the outcome is dropped.
  if (!answer || !*answer) return false;
  (*answer)(webview, std::move(outcome), command, callback, error);
  return true;
}

}  // namespace orrel
