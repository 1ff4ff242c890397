/*
 * Fills the invoke key into the IPC start-up script, replacing only the first placeholder with the
 * key as a quoted, escaped JSON string.
 */
#include <nlohmann/json.hpp>
#include <orrel/error.hpp>
#include <orrel/shell.hpp>

namespace orrel {

std::string ipc_internals_script(std::string_view invoke_key) {
  static constexpr std::string_view placeholder = "__ORREL_INVOKE_KEY__";
  std::string script(ipc_internals_js);
  const auto at = script.find(placeholder);
  if (at == std::string::npos) panic("the IPC internals script has no key placeholder");
  script.replace(at, placeholder.size(), nlohmann::json(std::string(invoke_key)).dump());
  return script;
}

}  // namespace orrel
