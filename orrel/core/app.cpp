/*
 * Builds the default AppBuilder. Its handler returns false for every request, its invoke key is 16
 * bytes from the OS random generator encoded with Z85, and its setup callback always succeeds.
 */
#include <array>
#include <orrel/app.hpp>
#include <orrel/command.hpp>

#include "os_random.hpp"
#include "z85.hpp"

namespace orrel {
namespace {

std::string new_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  // Without random bytes no key is made; the process panics.
  if (auto drawn = detail::os_random_bytes(bytes); !drawn) {
    panic("failed to draw the invocation key from the OS random generator: " +
          os_error_text(drawn.error()));
  }
  return detail::z85_encode(bytes);
}

}  // namespace

bool default_command_handler(CommandRequest) {
  return false;
}

AppBuilder build_default_app() {
  return AppBuilder{
      .command_handler = default_command_handler,
      .invoke_key = new_invoke_key(),
      .setup = [](AppState&) -> std::expected<void, ShellError> { return {}; },
  };
}

}  // namespace orrel
