#pragma once

// A page call as the core carries it: its message, its answer and who
// settles it.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <orrel/acl.hpp>
#include <orrel/state.hpp>
#include <orrel/webview.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orrel {

// A page call's arguments as the page posted them, not yet decoded: the JSON
// text of a value, or (bytes) a string of code points 0..255 standing for raw
// bytes. The thread that receives page messages only passes them on; the
// worker that runs the call decodes them (decode_args), so a large body never
// holds up the window.
class ArgsText {
 public:
  ArgsText() = default;
  ArgsText(std::string text, bool bytes = false)
      : owner_(std::make_shared<const std::string>(std::move(text))),
        text_(*static_cast<const std::string*>(owner_.get())),
        bytes_(bytes) {}
  // A text that lies in memory `owner` keeps, so a backend hands its own
  // buffer on without copying it.
  ArgsText(std::shared_ptr<const void> owner, std::string_view text, bool bytes)
      : owner_(std::move(owner)), text_(text), bytes_(bytes) {}

  std::string_view text() const { return text_; }
  bool bytes() const { return bytes_; }

 private:
  std::shared_ptr<const void> owner_;
  std::string_view text_;
  bool bytes_ = false;
};

// A page message's arguments: a JSON value, raw bytes, or either undecoded.
using Payload = std::variant<nlohmann::json, std::vector<std::uint8_t>, ArgsText>;

using Headers = std::vector<std::pair<std::string, std::string>>;

// A UTF-8 text the page gets as a string. A backend whose web view takes JSON
// encodes it (encode_json_string) on the thread that answers; one that can
// make the page's string from UTF-8 does so, and nothing encodes it at all.
struct ResponseText {
  std::string text{};
};

// A success: JSON text (already encoded, delivered as is), raw bytes, or a
// text.
struct ResponseBody {
  std::variant<std::string, std::vector<std::uint8_t>, ResponseText> value{};
};

// A failure: the page's call is rejected with this JSON value.
struct CommandError {
  nlohmann::json value{};
};

using InvokeOutcome = std::variant<ResponseBody, CommandError>;

// Settles one page call. The backend makes one per call; it may be called on
// any thread and carries the outcome to its main loop itself.
using AnswerFn = std::function<void(const WebviewHandle&, InvokeOutcome, const std::string& command,
                                    std::uint32_t callback, std::uint32_t error)>;

// The answer function of one call, shared by everyone who may answer it and
// handed out once, under a lock, so the call is settled exactly once.
class CommandResponder {
 public:
  CommandResponder() = default;
  explicit CommandResponder(AnswerFn answer);

  // The answer function the first time, nothing after that.
  std::optional<AnswerFn> take() const;

  // From then on, a call whose every holder lets go of it unanswered (a task
  // that threw, a handler that dropped its request) is rejected with
  // "Command <command> ended without an answer", never left pending. Unset,
  // the answer function is just released.
  void reject_if_unanswered(WebviewHandle webview, std::string command, std::uint32_t callback,
                            std::uint32_t error) const;

  // Lets the call go without an answer or a rejection: the answer function is
  // released, never called, and the page's call settles with no value, as a
  // post that is no call of its own does.
  void release_unanswered() const;

 private:
  struct Fallback {
    WebviewHandle webview{};
    std::string command{};
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
  };
  struct Slot {
    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot();
    std::mutex lock{};
    std::optional<AnswerFn> answer{};
    std::optional<Fallback> fallback{};
  };
  std::shared_ptr<Slot> slot_;
};

struct CommandMessage {
  WebviewHandle webview{};
  std::shared_ptr<StateManager> state{};
  std::string command{};
  Payload payload{};
  Headers headers{};
};

struct CommandResolver {
  WebviewHandle webview{};
  CommandResponder responder{};
  std::string command{};
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
};

struct CommandRequest {
  CommandMessage message{};
  CommandResolver resolver{};
  // Absent for application commands when the application has no manifest.
  std::optional<std::vector<ResolvedCommandGrant>> grants{};
};

// A bridge command's outcome: the text, or an error text.
using CommandResult = std::expected<std::string, std::string>;

// Takes the call's answer function out of the responder and calls it once
// with the outcome. Safe from any thread. Returns false when the call had
// already been answered (the outcome is then dropped).
bool resolve_command(WebviewHandle webview, CommandResponder responder, InvokeOutcome outcome,
                     std::string command, std::uint32_t callback, std::uint32_t error);

}  // namespace orrel
