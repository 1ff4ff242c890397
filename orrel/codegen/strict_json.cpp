#include "strict_json.hpp"

namespace orrel::codegen {

namespace {

const char* kind_name(const nlohmann::json& value) {
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_array()) return "a list";
  if (value.is_object()) return "an object";
  return "null";
}

}  // namespace

StrictObject::StrictObject(const nlohmann::json& value, std::string path, std::string file)
    : value_(value), path_(std::move(path)), file_(std::move(file)) {
  if (!value_.is_object()) {
    throw ConfigError(file_ + ": " + (path_.empty() ? std::string("the top level") : path_) +
                      " must be an object, found " + kind_name(value_));
  }
}

std::string StrictObject::key_path(const std::string& key) const {
  return path_.empty() ? key : path_ + "." + key;
}

void StrictObject::fail(const std::string& key, const std::string& what) const {
  throw ConfigError(file_ + ": key \"" + key_path(key) + "\": " + what);
}

bool StrictObject::has(const std::string& key) const { return value_.contains(key); }

const nlohmann::json& StrictObject::raw(const std::string& key) {
  seen_.insert(key);
  if (!value_.contains(key)) fail(key, "missing");
  return value_.at(key);
}

std::string StrictObject::text(const std::string& key) {
  const auto& value = raw(key);
  if (!value.is_string()) fail(key, std::string("must be a string, found ") + kind_name(value));
  return value.get<std::string>();
}

std::optional<std::string> StrictObject::optional_text(const std::string& key) {
  if (!has(key)) {
    seen_.insert(key);
    return std::nullopt;
  }
  return text(key);
}

bool StrictObject::flag(const std::string& key, bool fallback) {
  seen_.insert(key);
  if (!has(key)) return fallback;
  const auto& value = value_.at(key);
  if (!value.is_boolean()) fail(key, std::string("must be true or false, found ") + kind_name(value));
  return value.get<bool>();
}

double StrictObject::number(const std::string& key, double fallback) {
  seen_.insert(key);
  if (!has(key)) return fallback;
  const auto& value = value_.at(key);
  if (!value.is_number()) fail(key, std::string("must be a number, found ") + kind_name(value));
  return value.get<double>();
}

StrictObject StrictObject::object(const std::string& key) {
  const auto& value = raw(key);
  if (!value.is_object()) fail(key, std::string("must be an object, found ") + kind_name(value));
  return StrictObject(value, key_path(key), file_);
}

std::vector<StrictObject> StrictObject::objects(const std::string& key) {
  const auto& value = raw(key);
  if (!value.is_array()) fail(key, std::string("must be a list, found ") + kind_name(value));
  std::vector<StrictObject> items;
  for (std::size_t i = 0; i < value.size(); ++i) {
    std::string item_path = key_path(key) + "[" + std::to_string(i) + "]";
    if (!value[i].is_object()) {
      throw ConfigError(file_ + ": key \"" + item_path + "\": must be an object, found " +
                        kind_name(value[i]));
    }
    items.emplace_back(value[i], item_path, file_);
  }
  return items;
}

std::vector<std::string> StrictObject::texts(const std::string& key) {
  const auto& value = raw(key);
  if (!value.is_array()) fail(key, std::string("must be a list, found ") + kind_name(value));
  std::vector<std::string> items;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_string()) {
      fail(key + "[" + std::to_string(i) + "]",
           std::string("must be a string, found ") + kind_name(value[i]));
    }
    items.push_back(value[i].get<std::string>());
  }
  return items;
}

void StrictObject::finish() const {
  for (const auto& [key, value] : value_.items()) {
    if (!seen_.contains(key)) fail(key, "unknown key");
  }
}

}  // namespace orrel::codegen
