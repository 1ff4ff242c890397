#pragma once

// How single values of the configuration become C++ expressions, and the
// values of a form of their own (CustomValue) that the schema names.

#include <string>
#include <string_view>

#include "config_schema.hpp"

namespace orrel::codegen {

std::string text_expression(std::string_view text);
std::string path_expression(std::string_view text);
std::string number_expression(double value);

// Parses the address while the builder runs, into `name`; a failure panics
// with the caller's place. The expression moves the parsed address out.
std::string url_expression(std::string_view text, Statements& before, const std::string& name);

// Stops the build unless the value is an address that parses.
void check_url(const ConfigValue& value);

// The forms of their own, for the schema's custom fields.
std::string window_page_value(const ConfigValue& value, Statements& before,
                              const std::string& name);
std::string prevent_overflow_value(const ConfigValue& value, Statements&, const std::string&);
std::string color_value(const ConfigValue& value, Statements&, const std::string&);
std::string data_store_id_value(const ConfigValue& value, Statements&, const std::string&);
std::string csp_value(const ConfigValue& value, Statements&, const std::string&);
std::string asset_csp_value(const ConfigValue& value, Statements&, const std::string&);
std::string asset_scope_value(const ConfigValue& value, Statements&, const std::string&);
std::string pattern_value(const ConfigValue& value, Statements&, const std::string&);
std::string headers_value(const ConfigValue& value, Statements&, const std::string&);
std::string runner_value(const ConfigValue& value, Statements&, const std::string&);
std::string dev_hook_value(const ConfigValue& value, Statements&, const std::string&);
std::string hook_value(const ConfigValue& value, Statements&, const std::string&);
// Takes the form from its key: "folder", "url" or "files".
std::string frontend_source_value(const ConfigValue& value, Statements& before,
                                  const std::string& name);
std::string bundle_targets_value(const ConfigValue& value, Statements&, const std::string&);
std::string updater_artifacts_value(const ConfigValue& value, Statements&, const std::string&);
std::string resources_value(const ConfigValue& value, Statements&, const std::string&);
std::string webview_install_value(const ConfigValue& value, Statements&, const std::string&);
std::string sign_command_value(const ConfigValue& value, Statements&, const std::string&);

}  // namespace orrel::codegen
