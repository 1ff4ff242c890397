#pragma once

// The configuration file's schema, written as the records it fills: each
// field names its key in the file, the record member it sets and the kind of
// value. One table serves both the checking and the writing of the builder,
// so the two cannot drift apart.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "strict_json.hpp"

namespace orrel::codegen {

// Collects the builder's statements, each on its own line.
class Statements {
 public:
  void add(const std::string& statement) { text_ += "  " + statement + "\n"; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

enum class Kind {
  text,
  label,  // a text the shell accepts as a window label
  flag,
  number,
  uint32,
  int32,
  texts,
  path,
  paths,
  path_map,  // an object from destination path to source path
  // An address parsed while the builder runs; a failure panics with the
  // caller's place. Only the development server's address is left unchecked
  // here, so that the builder's own failure stays reachable.
  url,
  checked_url,  // an address that must also parse when the file is read
  choice,       // one text out of a list, as an enumerator
  choices,      // a list of such texts
  record,       // a nested record, in an object of its own or in the same one
  records,      // a list of objects, each a record
  custom,       // a value of its own form; see CustomValue
};

struct Choice {
  std::string_view text;
  std::string_view enumerator;
};

// Checks a value of a form of its own and returns the C++ expression that
// makes it; statements it needs first go to `before`.
using CustomValue = std::string (*)(const ConfigValue& value, Statements& before,
                                    const std::string& name);

struct Record;

struct Field {
  std::string_view key;  // in the record's object; "a.b" reaches into "a", "" is the same object
  std::string_view member;
  Kind kind = Kind::text;
  const Record* record = nullptr;  // for record and records
  std::span<const Choice> choices{};
  std::string_view choice_type{};  // the enumeration of choice and choices
  CustomValue custom = nullptr;
  bool required = false;
  bool optional_record = false;  // the member is optional: made only when the file has it
};

struct Record {
  std::string_view type;
  // How the record starts out when not from its members' defaults (the
  // standard packaging records); its members are then set one by one.
  std::string_view make{};
  std::vector<Field> fields;
};

// The configuration, AppConfig, at the top of the file.
const Record& app_config_record();

}  // namespace orrel::codegen
