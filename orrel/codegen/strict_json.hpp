#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace orrel::codegen {

// A configuration mistake; stops the build with the file and key named.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StrictObject;

// One value of the configuration with the key path it sits at, so that every
// complaint names the file and the key.
class ConfigValue {
 public:
  ConfigValue(const nlohmann::json& json, std::string path, std::string file);

  const nlohmann::json& json() const { return *json_; }
  const std::string& path() const { return path_; }
  const std::string& file() const { return file_; }
  [[noreturn]] void fail(const std::string& what) const;

  // Each insists on its kind of value.
  const std::string& text() const;
  bool flag() const;
  double number() const;
  std::int64_t integer(std::int64_t min, std::int64_t max) const;
  std::vector<ConfigValue> list() const;
  std::vector<std::string> texts() const;
  StrictObject object() const;

 private:
  const nlohmann::json* json_;
  std::string path_;
  std::string file_;
};

// Reads one JSON object of the configuration, insisting on knowing every key:
// a typo must stop the build, never fall back to a default without a word.
class StrictObject {
 public:
  StrictObject(const nlohmann::json& json, std::string path, std::string file);

  const std::string& path() const { return path_; }
  bool has(const std::string& key) const;
  // The value at `key`, absent when the object has none. Either way the key
  // counts as known.
  std::optional<ConfigValue> take(const std::string& key);
  ConfigValue require(const std::string& key);

  // Call once every key has been read: any key left over is unknown.
  void finish() const;

  std::string key_path(const std::string& key) const;
  [[noreturn]] void fail(const std::string& key, const std::string& what) const;

 private:
  const nlohmann::json* json_;
  std::string path_;
  std::string file_;
  std::set<std::string> seen_;
};

// The whole file, its objects reached by key path ("bundle.linux.deb",
// "windows[0]") and shared, so that several readers of one object together
// decide which of its keys are unknown.
class ConfigDocument {
 public:
  ConfigDocument(const nlohmann::json& root, std::string file);

  const std::string& file() const { return file_; }
  // The object at `path` ("" for the top); null when it is missing.
  StrictObject* object(const std::string& path);
  // Registers an object reached some other way, such as a list element.
  StrictObject& adopt(const ConfigValue& value);
  // The value at `key` (which may hold dots) below the object at `path`.
  std::optional<ConfigValue> value(const std::string& path, const std::string& key);

  // Fails on the first unknown key of any object reached.
  void finish() const;

 private:
  const nlohmann::json* root_;
  std::string file_;
  std::map<std::string, std::unique_ptr<StrictObject>> objects_;
};

std::string join_key_path(const std::string& path, const std::string& key);

// How a complaint names the kind of value found: "a string", "a list", ...
const char* kind_name(const nlohmann::json& value);

}  // namespace orrel::codegen
