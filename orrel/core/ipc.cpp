#include <orrel/ipc.hpp>

namespace orrel {

Webview::~Webview() = default;

CommandResponder::CommandResponder(AnswerFn answer) : slot_(std::make_shared<Slot>()) {
  slot_->answer = std::move(answer);
}

std::optional<AnswerFn> CommandResponder::take() const {
  if (!slot_) return std::nullopt;
  std::lock_guard lock(slot_->lock);
  return std::exchange(slot_->answer, std::nullopt);
}

bool resolve_command(WebviewHandle webview, CommandResponder responder, InvokeOutcome outcome,
                     std::string command, std::uint32_t callback, std::uint32_t error) {
  auto answer = responder.take();
  if (!answer || !*answer) return false;
  (*answer)(webview, std::move(outcome), command, callback, error);
  return true;
}

}  // namespace orrel
