#pragma once

#include <string>

#include "project_config.hpp"

namespace orrel::codegen {

// The statements of build_app_context that make `orrel::AppConfig config`,
// in the builder's order. The development server's address is parsed here;
// a failure panics with the caller's place (`call_site`, `kUnexpectedError`).
std::string write_config_stage(const ProjectConfig& config);

}  // namespace orrel::codegen
