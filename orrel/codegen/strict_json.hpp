#pragma once

#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>
#include <string>

namespace orrel::codegen {

// A configuration mistake; stops the build with the file and key named.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads one JSON object of the configuration, insisting on the kind of every
// value and on knowing every key: a typo must stop the build, never fall back
// to a default without a word.
class StrictObject {
 public:
  StrictObject(const nlohmann::json& value, std::string path, std::string file);

  bool has(const std::string& key) const;
  const nlohmann::json& raw(const std::string& key);

  std::string text(const std::string& key);
  std::optional<std::string> optional_text(const std::string& key);
  bool flag(const std::string& key, bool fallback);
  double number(const std::string& key, double fallback);
  StrictObject object(const std::string& key);
  std::vector<StrictObject> objects(const std::string& key);
  std::vector<std::string> texts(const std::string& key);

  // Call once every key has been read: any key left over is unknown.
  void finish() const;

  std::string key_path(const std::string& key) const;
  [[noreturn]] void fail(const std::string& key, const std::string& what) const;

 private:
  const nlohmann::json& value_;
  std::string path_;
  std::string file_;
  std::set<std::string> seen_;
};

}  // namespace orrel::codegen
