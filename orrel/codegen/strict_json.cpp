/*
 * Checks a parsed JSON configuration and reports each mistake as a ConfigError naming the file and
 * the dotted key path. ConfigValue points at one value and throws unless it is the kind asked for.
 * StrictObject records every key read through take or require, and its finish throws on the first
 * key left unread. ConfigDocument caches StrictObjects by path so that several readers share one
 * record of seen keys. Its finish then checks every object reached. All of these hold raw pointers
 * into the JSON, so the JSON must outlive them.
 */
#include "strict_json.hpp"

#include <nlohmann/json.hpp>

namespace orrel::codegen {

const char* kind_name(const nlohmann::json& value) {
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_array()) return "a list";
  if (value.is_object()) return "an object";
  // Anything else, including a discarded value, is named "null".
  return "null";
}

// Examples: ("bundle", "linux") gives "bundle.linux", and ("", "x") gives "x".
std::string join_key_path(const std::string& path, const std::string& key) {
  if (path.empty()) return key;
  if (key.empty()) return path;
  return path + "." + key;
}

ConfigValue::ConfigValue(const nlohmann::json& json, std::string path, std::string file)
    : json_(&json), path_(std::move(path)), file_(std::move(file)) {}

void ConfigValue::fail(const std::string& what) const {
  throw ConfigError(file_ + ": key \"" + path_ + "\": " + what);
}

const std::string& ConfigValue::text() const {
  if (!json_->is_string()) fail(std::string("must be a string, found ") + kind_name(*json_));
  return json_->get_ref<const std::string&>();
}

bool ConfigValue::flag() const {
  if (!json_->is_boolean()) fail(std::string("must be true or false, found ") + kind_name(*json_));
  return json_->get<bool>();
}

double ConfigValue::number() const {
  if (!json_->is_number()) fail(std::string("must be a number, found ") + kind_name(*json_));
  return json_->get<double>();
}

std::int64_t ConfigValue::integer(std::int64_t min, std::int64_t max) const {
  const std::string range =
      "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  // A number with a fraction gets its own wording, rather than "a number".
  if (!json_->is_number_integer()) {
    fail("must be " + range + ", found " +
         (json_->is_number() ? std::string("a fraction") : kind_name(*json_)));
  }
  // Values beyond the signed range arrive as unsigned.
  if (json_->is_number_unsigned() &&
      json_->get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
    fail("must be " + range);
  }
  // Example with range 0..10: 2^63 is stored as unsigned and is rejected above, before this
  // conversion could misread it, while -1 is rejected below.
  const auto value = json_->get<std::int64_t>();
  if (value < min || value > max) fail("must be " + range);
  return value;
}

std::vector<ConfigValue> ConfigValue::list() const {
  if (!json_->is_array()) fail(std::string("must be a list, found ") + kind_name(*json_));
  std::vector<ConfigValue> items;
  for (std::size_t i = 0; i < json_->size(); ++i) {
    // Element paths look like "windows[0]".
    items.emplace_back((*json_)[i], path_ + "[" + std::to_string(i) + "]", file_);
  }
  return items;
}

std::vector<std::string> ConfigValue::texts() const {
  std::vector<std::string> items;
  // Stops at the first item that is not a string, naming it by its indexed path.
  for (const ConfigValue& item : list()) items.push_back(item.text());
  return items;
}

StrictObject ConfigValue::object() const {
  if (!json_->is_object()) fail(std::string("must be an object, found ") + kind_name(*json_));
  // Each call makes a new StrictObject with an empty record of seen keys. Only
  // ConfigDocument::adopt keeps one shared.
  return StrictObject(*json_, path_, file_);
}

StrictObject::StrictObject(const nlohmann::json& json, std::string path, std::string file)
    : json_(&json), path_(std::move(path)), file_(std::move(file)) {
  if (!json_->is_object()) {
    // At the top level the key path is empty, so the message names the top level instead.
    if (path_.empty()) {
      throw ConfigError(file_ + ": the top level must be an object, found " + kind_name(*json_));
    }
    // An empty key makes key_path give this object's own path.
    fail("", std::string("must be an object, found ") + kind_name(*json_));
  }
}

bool StrictObject::has(const std::string& key) const {
  return json_->contains(key);
}

std::string StrictObject::key_path(const std::string& key) const {
  return join_key_path(path_, key);
}

void StrictObject::fail(const std::string& key, const std::string& what) const {
  throw ConfigError(file_ + ": key \"" + key_path(key) + "\": " + what);
}

std::optional<ConfigValue> StrictObject::take(const std::string& key) {
  // The key is marked before the lookup, so an optional key that is absent still counts as known.
  seen_.insert(key);
  const auto found = json_->find(key);
  if (found == json_->end()) return std::nullopt;
  return ConfigValue(*found, key_path(key), file_);
}

ConfigValue StrictObject::require(const std::string& key) {
  auto value = take(key);
  if (!value) fail(key, "missing");
  return *value;
}

void StrictObject::finish() const {
  for (const auto& [key, value] : json_->items()) {
    if (!seen_.contains(key)) fail(key, "unknown key");
  }
}

ConfigDocument::ConfigDocument(const nlohmann::json& root, std::string file)
    : root_(&root), file_(std::move(file)) {}

StrictObject* ConfigDocument::object(const std::string& path) {
  if (const auto found = objects_.find(path); found != objects_.end()) return found->second.get();
  if (path.empty()) {
    auto& top = objects_[path];
    top = std::make_unique<StrictObject>(*root_, "", file_);
    return top.get();
  }
  // "bundle.linux.deb" splits into parent "bundle.linux" and key "deb"; the recursion walks up to
  // "".
  const std::size_t dot = path.rfind('.');
  StrictObject* parent = object(dot == std::string::npos ? "" : path.substr(0, dot));
  if (!parent) return nullptr;
  // The parent's take marks the key as seen in the parent.
  const auto value = parent->take(dot == std::string::npos ? path : path.substr(dot + 1));
  // A missing key gives null. A value that is not an object throws inside adopt.
  if (!value) return nullptr;
  return &adopt(*value);
}

StrictObject& ConfigDocument::adopt(const ConfigValue& value) {
  auto& slot = objects_[value.path()];
  // An existing slot is kept, so a second reader of the same path shares its seen keys.
  if (!slot) slot = std::make_unique<StrictObject>(value.object());
  return *slot;
}

std::optional<ConfigValue> ConfigDocument::value(const std::string& path, const std::string& key) {
  // Example: path "bundle" with key "linux.deb" reads "deb" from the object at "bundle.linux".
  const std::string full = join_key_path(path, key);
  const std::size_t dot = full.rfind('.');
  StrictObject* holder = object(dot == std::string::npos ? "" : full.substr(0, dot));
  if (!holder) return std::nullopt;
  return holder->take(dot == std::string::npos ? full : full.substr(dot + 1));
}

void ConfigDocument::finish() const {
  // The map iterates in sorted path order, which decides which unknown key is reported first.
  for (const auto& [path, object] : objects_) object->finish();
}

}  // namespace orrel::codegen
