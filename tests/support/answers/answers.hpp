#pragma once

#include <condition_variable>
#include <mutex>
#include <orrel/command.hpp>
#include <string>
#include <vector>

namespace orrel::testing {

class TestWebview : public Webview {
 public:
  TestWebview(std::string label, std::string window)
      : label_(std::move(label)), window_(std::move(window)) {}
  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return window_; }

 private:
  std::string label_;
  std::string window_;
};

struct Answer {
  WebviewHandle webview;
  InvokeOutcome outcome;
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;

  // The rejection's JSON value, or a marker when the call succeeded.
  nlohmann::json rejection() const {
    if (const auto* failure = std::get_if<CommandError>(&outcome)) return failure->value;
    return "<resolved>";
  }
  std::string body() const {
    if (const auto* success = std::get_if<ResponseBody>(&outcome)) {
      return std::get<std::string>(success->value);
    }
    return "<rejected>";
  }
};

// Collects every answer given through the responders it hands out; safe to
// answer from any thread.
class Answers {
 public:
  CommandResponder responder() {
    return CommandResponder([this](const WebviewHandle& webview, InvokeOutcome outcome,
                                   const std::string& command, std::uint32_t callback,
                                   std::uint32_t error) {
      // Notified under the lock, so a waiter that sees the answer cannot
      // destroy this object while the notification is still going on.
      std::lock_guard lock(lock_);
      answers_.push_back({webview, std::move(outcome), command, callback, error});
      changed_.notify_all();
    });
  }

  // Waits (generously, so a loaded machine does not fail it) for `count`.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, std::chrono::seconds(60),
                             [&] { return answers_.size() >= count; });
  }

  std::vector<Answer> all() {
    std::lock_guard lock(lock_);
    return answers_;
  }

  std::size_t size() {
    std::lock_guard lock(lock_);
    return answers_.size();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
};

}  // namespace orrel::testing
