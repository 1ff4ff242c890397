/*
 * Generates the statements that build the application's config by walking the schema tree from
 * app_config_record() depth first. StageWriter reads each field from the ConfigDocument and
 * appends to one Statements buffer. Text, list and URL values become locals emitted before the
 * record that moves them in. Nested records are written before their parent under prefixed names,
 * and path maps are filled by statements after the record exists. write_config_statements calls
 * `document.finish()` only once the whole tree has been written.
 */
#include "config_writer.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <orrel/window.hpp>
#include <utility>
#include <vector>

#include "config_schema.hpp"
#include "config_values.hpp"
#include "project_config.hpp"
#include "strict_json.hpp"

namespace orrel::codegen {

namespace {

// Keeps empty parts: "a||b" gives "a", "", "b", and "" gives one empty part. At the last part
// `end` is npos, so substr takes the rest of the text.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find(separator, begin);
    parts.emplace_back(text.substr(begin, end - begin));
    if (end == std::string_view::npos) return parts;
    begin = end + 1;
  }
}

class StageWriter {
 public:
  explicit StageWriter(ConfigDocument& document) : document_(document) {}

  // Writes the statements that make `record` from the object at `path` into
  // a variable `name`; an object that is missing leaves every member at its
  // default.
  void write(const Record& record, const std::string& path, const std::string& name) {
    // Members are collected in field order so the designated initialisers follow declaration
    // order; `after` holds statements that need the finished record.
    std::vector<std::pair<std::string_view, std::string>> members;
    std::vector<std::string> after;
    for (const Field& field : record.fields) {
      // Locals are the record's variable plus the member, so "config" with member "build" gives
      // "config_build", and deeper levels extend it.
      const std::string local = name + "_" + std::string(field.member);
      if (field.kind == Kind::record) {
        const std::string inner = join_key_path(path, std::string(field.key));
        const bool present = document_.object(inner) != nullptr;
        // A record made from a standard one keeps that one's member as it is.
        if (!present && (field.optional_record || !record.make.empty())) continue;
        write(*field.record, inner, local);
        members.emplace_back(field.member, "std::move(" + local + ")");
        continue;
      }
      const auto value = take(path, field);
      if (!value) continue;
      // Only a path map returns nothing here, because its entries are added through `after`.
      if (auto expression = write_value(field, *value, local, name, after)) {
        members.emplace_back(field.member, std::move(*expression));
      }
    }

    const std::string type(record.type);
    // Plain records use one braced initialiser, with ",", on every line but the last, which closes
    // with "};": members a and b give "T config{", "    .a = x,", "    .b = y};".
    if (record.make.empty()) {
      if (members.empty()) {
        out_.add(type + " " + name + "{};");
      } else {
        out_.add(type + " " + name + "{");
        for (std::size_t i = 0; i < members.size(); ++i) {
          out_.add("    ." + std::string(members[i].first) + " = " + members[i].second +
                   (i + 1 < members.size() ? "," : "};"));
        }
      }
    } else {
      // A record with `make` starts from that expression and then assigns each member in turn.
      out_.add(type + " " + name + " = " + std::string(record.make) + ";");
      for (const auto& [member, expression] : members) {
        out_.add(name + "." + std::string(member) + " = " + expression + ";");
      }
    }
    // These statements name the record variable, so they must follow its declaration.
    for (const auto& statement : after) out_.add(statement);
  }

  const std::string& text() const { return out_.text(); }

 private:
  // The field's value, from the one of its keys that the file has.
  std::optional<ConfigValue> take(const std::string& path, const Field& field) {
    std::optional<ConfigValue> found;
    // A key may list alternatives separated by '|'. With "a|b", giving both fails, giving neither
    // fails only when the field is required, and the error names the first alternative.
    const auto keys = split(field.key, '|');
    for (const auto& key : keys) {
      auto value = document_.value(path, key);
      if (!value) continue;
      if (found) {
        value->fail("cannot stand together with \"" + found->path() + "\"; give one of them");
      }
      found = std::move(value);
    }
    if (!found && field.required) {
      throw ConfigError(document_.file() + ": key \"" + join_key_path(path, keys.front()) +
                        "\": missing");
    }
    return found;
  }

  std::string choice(const Field& field, const ConfigValue& value) {
    std::string names;
    // Collects every allowed text while scanning, so a failure lists them all: choices x and y
    // give "must be one of x, y".
    for (const auto& choice : field.choices) {
      if (value.text() == choice.text) {
        return std::string(field.choice_type) + "::" + std::string(choice.enumerator);
      }
      names += (names.empty() ? "" : ", ") + std::string(choice.text);
    }
    value.fail("must be one of " + names);
  }

  // A local variable holding the value, moved into the record afterwards, so
  // texts and lists are made in member order before the record.
  std::string local(const std::string& name, const std::string& expression) {
    // For example, `local("config_title", e)` emits "auto config_title = e;" and returns
    // "std::move(config_title)".
    out_.add("auto " + name + " = " + expression + ";");
    return "std::move(" + name + ")";
  }

  // The initialiser of the member, or nothing when the value goes in by
  // statements after the record is made (`after`).
  std::optional<std::string> write_value(const Field& field, const ConfigValue& value,
                                         const std::string& name, const std::string& record,
                                         std::vector<std::string>& after) {
    switch (field.kind) {
      case Kind::label:
        // Labels are validated now, so a bad label stops generation rather than the builder.
        if (!is_valid_window_label(value.text())) {
          value.fail("not a window label: use letters, digits, \"-\", \"/\", \":\" and \"_\"");
        }
        return local(name, text_expression(value.text()));
      case Kind::text:
        return local(name, text_expression(value.text()));
      case Kind::flag:
        // Flags and numbers are inlined as literals and need no local.
        return value.flag() ? "true" : "false";
      case Kind::number:
        return number_expression(value.number());
      case Kind::uint32:
        // Values are range-checked at generation; the uint32 form gets a "u" suffix so the literal
        // is unsigned.
        return std::to_string(value.integer(0, UINT32_MAX)) + "u";
      case Kind::int32:
        return std::to_string(value.integer(INT32_MIN, INT32_MAX));
      case Kind::texts: {
        std::string items;
        for (const auto& text : value.texts()) {
          items += (items.empty() ? "" : ", ") + text_expression(text);
        }
        return local(name, "std::vector<std::string>{" + items + "}");
      }
      case Kind::path:
        return local(name, path_expression(value.text()));
      case Kind::paths: {
        std::string items;
        for (const auto& text : value.texts()) {
          items += (items.empty() ? "" : ", ") + path_expression(text);
        }
        return local(name, "std::vector<std::filesystem::path>{" + items + "}");
      }
      case Kind::path_map: {
        StrictObject files = value.object();
        // Each entry becomes an emplace on the record's member, with the destination key first and
        // the source path second.
        for (const auto& [destination, unused] : value.json().items()) {
          after.push_back(record + "." + std::string(field.member) + ".emplace(" +
                          path_expression(destination) + ", " +
                          path_expression(files.require(destination).text()) + ");");
        }
        return std::nullopt;
      }
      case Kind::checked_url:
        // Only checked_url is validated now; a plain url is parsed only when the builder runs.
        check_url(value);
        return url_expression(value.text(), out_, name);
      case Kind::url:
        return url_expression(value.text(), out_, name);
      case Kind::choice:
        return choice(field, value);
      case Kind::choices: {
        std::string items;
        for (const auto& item : value.list()) {
          items += (items.empty() ? "" : ", ") + choice(field, item);
        }
        return local(name, "std::vector<" + std::string(field.choice_type) + ">{" + items + "}");
      }
      case Kind::records: {
        std::vector<std::string> elements;
        for (const auto& item : value.list()) {
          // Elements are written as name_0, name_1, and so on, each from the path that `adopt`
          // gives for the item, then pushed into the vector in list order.
          const std::string element = name + "_" + std::to_string(elements.size());
          write(*field.record, document_.adopt(item).path(), element);
          elements.push_back(element);
        }
        out_.add("std::vector<" + std::string(field.record->type) + "> " + name + ";");
        for (const auto& element : elements) {
          out_.add(name + ".push_back(std::move(" + element + "));");
        }
        return "std::move(" + name + ")";
      }
      case Kind::custom:
        // The custom converter may add its own statements to `out_` before this local is emitted.
        return local(name, field.custom(value, out_, name));
      // Records are handled in `write` before write_value is called, so this case only breaks.
      case Kind::record:
        break;
    }
    return std::nullopt;
  }

  ConfigDocument& document_;
  Statements out_;
};

}  // namespace

// The root record sits at the empty path under the variable "config"; `finish` comes after
// `write`, so it sees every key that was read.
std::string write_config_statements(ConfigDocument& document) {
  StageWriter writer(document);
  writer.write(app_config_record(), "", "config");
  document.finish();
  return writer.text();
}

std::string write_config_stage(const ProjectConfig& config) {
  ConfigDocument document(config.document, config.file);
  return write_config_statements(document);
}

}  // namespace orrel::codegen
