#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ico_image.hpp"
#include "project_config.hpp"

namespace orrel::codegen {

struct ContextSources {
  ProjectConfig config;
  std::filesystem::path config_folder;  // absolute
  RgbaImage window_icon;
  std::string page_script;
  std::string build_package_name;  // the build system's name for the package
};

struct GeneratedNames {
  std::string cpp_namespace = "lumra";  // where build_app_context lives
  std::string header_include;           // how the source includes its header
};

// The header: the builder's declaration and the call form that records the
// caller's line and column for the failure report.
std::string write_context_header(const GeneratedNames& names);

// The source of build_app_context.
std::string write_context_source(const ContextSources& sources, const GeneratedNames& names);

// A C++ string literal holding the bytes unchanged.
std::string cpp_string_literal(std::string_view bytes);

}  // namespace orrel::codegen
