#pragma once

// Reading a page call's arguments.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <orrel/acl.hpp>
#include <orrel/command.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace orrel {

// What an argument reader is given.
struct ArgLookup {
  std::optional<std::string_view> plugin{};
  std::string_view command{};
  std::string_view key{};
  const CommandMessage& message;
  const std::optional<std::vector<ResolvedCommandGrant>>& grants;
};

// Decodes undecoded arguments (ArgsText) in place; other payloads are left as
// they are. Call it on the worker that runs the call, before reading them. A
// text with an unpaired surrogate rejects the call, naming the argument; a
// text that is no JSON (or no byte string) lets the call go unanswered
// (release_unanswered). False when the call was settled so.
bool decode_args(CommandRequest& request);

// The value stored under the key of a JSON-object payload (a null value is
// found). Fails for a raw-bytes payload, undecoded arguments, a payload that
// is no object, and an absent key, with the reader's error text.
std::expected<const nlohmann::json*, CommandError> find_arg(const ArgLookup& lookup);

// The string under the key, as a view into the message's payload.
std::expected<std::string_view, CommandError> read_text_arg(const ArgLookup& lookup);
// The same, as an owned copy.
std::expected<std::string, CommandError> read_owned_text_arg(const ArgLookup& lookup);
// The same, moved out of `message`, the lookup's own: for a large text read
// once. The message keeps an empty string in its place.
std::expected<std::string, CommandError> take_text_arg(const ArgLookup& lookup,
                                                       CommandMessage& message);

}  // namespace orrel
