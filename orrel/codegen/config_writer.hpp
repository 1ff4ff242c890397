#pragma once

#include <string>

namespace orrel::codegen {

struct ProjectConfig;
class ConfigDocument;

// The statements of build_app_context that make `orrel::AppConfig config`,
// in the builder's order: each record's own texts and lists, then the records
// inside it, then the record itself. The development server's address is
// parsed here; a failure panics with the caller's place (`call_site`,
// `unexpected_error`).
std::string write_config_stage(const ProjectConfig& config);

// The same from a document, checking every key and value on the way; throws
// ConfigError naming the file and the key.
std::string write_config_statements(ConfigDocument& document);

}  // namespace orrel::codegen
