/*
 * Answers the channel plugin's fetch command, which can only fail: it looks for the channel id
 * header and resolves the command with an error text.
 */
#include "channel.hpp"

#include <common/ascii.hpp>
#include <optional>

namespace orrel {
namespace {

std::optional<std::string_view> channel_id(const Headers& headers) {
  // Header names match without regard to ASCII case, and the first match wins.
  for (const auto& [name, value] : headers) {
    if (common::equals_ignoring_ascii_case(name, channel_id_header)) return value;
  }
  return std::nullopt;
}

}  // namespace

bool handle_channel_command(std::string_view command, CommandRequest request) {
  // Any other command is declined with false and the request is left unanswered.
  if (command != "fetch") return false;
  const auto id = channel_id(request.message.headers);
  // Example: a header value of 7 gives "channel 7 not found".
  const std::string text =
      id ? "channel " + std::string(*id) + " not found"
         : "channel id missing: the request has no " + std::string(channel_id_header) + " header";
  auto& resolver = request.resolver;
  // The resolver's webview, responder and command are moved out, so the request cannot be used
  // again.
  resolve_command(std::move(resolver.webview), std::move(resolver.responder),
                  CommandError{nlohmann::json(text)}, std::move(resolver.command),
                  resolver.callback, resolver.error);
  return true;
}

}  // namespace orrel
