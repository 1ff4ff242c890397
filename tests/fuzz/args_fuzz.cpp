// The argument readers over any payload and any key: they find exactly the
// member nlohmann finds, read only strings, and every refusal is a JSON
// string naming the key and the command that the page can be sent.
// Input: the command name, a line feed, the key, a line feed, the payload
// (JSON text; a text that does not parse is taken as a raw-bytes payload).

#include <orrel/args.hpp>

#include "fuzz_check.hpp"

namespace {

void check_refusal(const orrel::CommandError& error, std::string_view command,
                   std::string_view key) {
  fuzz::check(error.value.is_string(), "a refusal that is no JSON string");
  const auto& text = error.value.get_ref<const std::string&>();
  const std::string prefix =
      "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
  fuzz::check(text.starts_with(prefix), "a refusal without the key and command: " + text);
  // A refusal is sent to the page as JSON; one the library cannot write would
  // leave the call unanswered.
  if (fuzz::is_utf8(command) && fuzz::is_utf8(key)) {
    try {
      (void)error.value.dump();
    } catch (const nlohmann::json::exception& failure) {
      fuzz::fail(std::string("a refusal that cannot be written as JSON: ") + failure.what());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [command, after_command] = fuzz::first_line(fuzz::text_of(data, size));
  const auto [key, payload_text] = fuzz::first_line(after_command);

  orrel::CommandMessage message;
  message.command = std::string(command);
  nlohmann::json parsed = nlohmann::json::parse(payload_text, nullptr, false);
  if (parsed.is_discarded()) {
    message.payload = std::vector<std::uint8_t>(payload_text.begin(), payload_text.end());
  } else {
    message.payload = std::move(parsed);
  }
  const std::optional<std::vector<orrel::ResolvedCommandGrant>> grants;
  const orrel::ArgLookup lookup{std::nullopt, command, key, message, grants};

  const nlohmann::json* member = nullptr;
  if (const auto* json = std::get_if<nlohmann::json>(&message.payload); json && json->is_object()) {
    if (const auto found = json->find(std::string(key)); found != json->end()) member = &*found;
  }

  const auto found = orrel::find_arg(lookup);
  if (found) {
    fuzz::check(*found == member, "find_arg found another member");
  } else {
    fuzz::check(member == nullptr, "find_arg missed a member that is there");
    check_refusal(found.error(), command, key);
  }

  const auto borrowed = orrel::read_text_arg(lookup);
  const auto owned = orrel::read_owned_text_arg(lookup);
  const bool is_text = member && member->is_string();
  fuzz::check(borrowed.has_value() == is_text, "read_text_arg disagrees on the value's kind");
  fuzz::check(owned.has_value() == is_text, "read_owned_text_arg disagrees on the value's kind");
  if (is_text) {
    const auto& value = member->get_ref<const std::string&>();
    // The borrowed view points into the message itself.
    fuzz::check(borrowed->data() == value.data() && borrowed->size() == value.size(),
                "read_text_arg's view is not into the payload");
    fuzz::check(*owned == value, "read_owned_text_arg copied another text");
  } else {
    check_refusal(borrowed.error(), command, key);
    check_refusal(owned.error(), command, key);
  }
  return 0;
}
