// The generator's strict reader of the configuration. The text is read as
// the generator reads it (nlohmann's default parser, no comments); then
//   - every accessor agrees with nlohmann on the value and refuses exactly
//     the values of another kind, with the file and key named;
//   - an object's keys all count as unknown until taken;
//   - reading the whole file as the generator does ends in the file or a
//     ConfigError, never another exception (it would end the build with
//     no word about the file).

#include <config_writer.hpp>
#include <cstdint>
#include <limits>
#include <project_config.hpp>
#include <strict_json.hpp>

#include "fuzz_check.hpp"

namespace {

using orrel::codegen::ConfigError;
using orrel::codegen::ConfigValue;
using orrel::codegen::StrictObject;
using Json = nlohmann::json;

constexpr const char* kFile = "app.json";
constexpr int kMaxDepth = 24;

// The ConfigError's text, or nothing when `read` returned; any other
// exception is a failure of its own.
template <typename Read>
std::optional<std::string> refusal(Read read) {
  try {
    read();
    return std::nullopt;
  } catch (const ConfigError& error) {
    return error.what();
  } catch (const std::exception& error) {
    fuzz::fail(std::string("not a ConfigError: ") + error.what());
  }
}

void check_refusal(const std::optional<std::string>& text, bool expected, const std::string& path,
                   const char* accessor) {
  fuzz::check(text.has_value() == expected, std::string(accessor) + " at \"" + path + "\" " +
                                                (expected ? "took" : "refused") + " the value");
  if (text) {
    const std::string place = std::string(kFile) + ": key \"" + path + "\": ";
    fuzz::check(text->starts_with(place), "a refusal that names no key: " + *text);
  }
}

bool in_range(const Json& json, std::int64_t min, std::int64_t max) {
  if (json.is_number_unsigned()) {
    return max >= 0 && json.get<std::uint64_t>() <= static_cast<std::uint64_t>(max);
  }
  if (!json.is_number_integer()) return false;
  const auto value = json.get<std::int64_t>();
  return value >= min && value <= max;
}

void walk(const ConfigValue& value, int depth);

void walk_object(StrictObject object, const Json& json, int depth) {
  std::size_t taken = 0;
  for (const auto& [key, member] : json.items()) {
    fuzz::check(object.has(key), "has() misses a key");
    // Leave the last key untaken: it must then be the unknown one.
    if (++taken == json.size()) {
      const auto unknown = refusal([&] { object.finish(); });
      const std::string expected = "key \"" + object.key_path(key) + "\": unknown key";
      fuzz::check(unknown && unknown->ends_with(expected),
                  "finish() did not name the key left over: " + unknown.value_or("no refusal"));
    }
    const auto found = object.take(key);
    fuzz::check(found && &found->json() == &member, "take() found another value");
    fuzz::check(found->path() == orrel::codegen::join_key_path(object.path(), key),
                "take() gave another path");
    walk(*found, depth + 1);
  }
  fuzz::check(!refusal([&] { object.finish(); }), "finish() refused with every key taken");
  fuzz::check(!object.take("\x01 no such key"), "take() found a key that is not there");
}

void walk(const ConfigValue& value, int depth) {
  const Json& json = value.json();
  const std::string& path = value.path();
  check_refusal(refusal([&] {
                  fuzz::check(&value.text() == &json.get_ref<const std::string&>(),
                              "text() gave another text");
                }),
                !json.is_string(), path, "text()");
  check_refusal(
      refusal([&] { fuzz::check(value.flag() == json.get<bool>(), "flag() gave another value"); }),
      !json.is_boolean(), path, "flag()");
  check_refusal(refusal([&] {
                  fuzz::check(value.number() == json.get<double>(), "number() gave another value");
                }),
                !json.is_number(), path, "number()");
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
  const std::pair<std::int64_t, std::int64_t> ranges[] = {
      {lowest, highest}, {0, 65535}, {-1, 1}, {std::numeric_limits<std::int32_t>::min(), 0}};
  for (const auto& [min, max] : ranges) {
    check_refusal(refusal([&] {
                    const auto number = value.integer(min, max);
                    fuzz::check(number == json.get<std::int64_t>(), "integer() gave another value");
                  }),
                  !in_range(json, min, max), path, "integer()");
  }
  // texts() names the first item that is no text.
  std::string texts_path = path;
  bool all_texts = json.is_array();
  for (std::size_t i = 0; all_texts && i < json.size(); ++i) {
    all_texts = json[i].is_string();
    if (!all_texts) texts_path = path + "[" + std::to_string(i) + "]";
  }
  check_refusal(refusal([&] {
                  const auto texts = value.texts();
                  fuzz::check(Json(texts) == json, "texts() gave other texts");
                }),
                !all_texts, texts_path, "texts()");
  if (depth >= kMaxDepth) return;
  check_refusal(refusal([&] {
                  const auto items = value.list();
                  fuzz::check(items.size() == json.size(), "list() gave another length");
                  for (std::size_t i = 0; i < items.size(); ++i) {
                    fuzz::check(&items[i].json() == &json[i], "list() gave another item");
                    fuzz::check(items[i].path() == path + "[" + std::to_string(i) + "]",
                                "list() gave another path");
                    walk(items[i], depth + 1);
                  }
                }),
                !json.is_array(), path, "list()");
  check_refusal(refusal([&] { walk_object(value.object(), json, depth); }), !json.is_object(), path,
                "object()");
}

void check_document_paths(const Json& root) {
  if (!root.is_object()) return;
  for (const auto& [outer, inner] : root.items()) {
    if (outer.empty() || outer.find('.') != std::string::npos) continue;
    orrel::codegen::ConfigDocument document(root, kFile);
    const std::string probe = inner.is_object() && !inner.empty() ? inner.begin().key() : "x";
    if (probe.find('.') != std::string::npos || probe.empty()) continue;
    std::optional<ConfigValue> found;
    const auto refused = refusal([&] { found = document.value(outer, probe); });
    if (!inner.is_object()) {
      check_refusal(refused, true, outer, "value()");
      continue;
    }
    fuzz::check(!refused, "value() refused a key path into objects");
    const auto member = inner.find(probe);
    fuzz::check(member == inner.end() ? !found : found && &found->json() == &*member,
                "value() found another value at \"" + outer + "." + probe + "\"");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::text_of(data, size));
  Json root;
  bool parsed = true;
  try {
    root = Json::parse(text);
  } catch (const Json::exception&) {
    parsed = false;
  }

  const auto whole = refusal([&] {
    const auto config = orrel::codegen::parse_project_config(text, kFile);
    // A file that passed the checks must write without a complaint.
    const auto stage = refusal([&] { (void)orrel::codegen::write_config_stage(config); });
    fuzz::check(!stage, "a checked file failed to write: " + stage.value_or(""));
  });
  if (!parsed) {
    fuzz::check(whole && whole->starts_with(std::string(kFile) + ": not valid JSON: "),
                "text nlohmann refuses was not refused as JSON");
    return 0;
  }

  if (!root.is_object()) {
    const auto top = refusal([&] { StrictObject(root, "", kFile); });
    fuzz::check(top && top->starts_with(std::string(kFile) + ": the top level must be an object"),
                "a top level that is no object was not refused as such");
  }
  // Below the top a path always has a name; any name does.
  walk(ConfigValue(root, "top", kFile), 0);
  check_document_paths(root);
  return 0;
}
