#include <orrel/ipc.hpp>

namespace orrel {

std::expected<ResponseBody, ShellError> encode_json_string(std::string text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string json;
  json.reserve(text.size() + 2);
  json.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\b':
        json += "\\b";
        break;
      case '\t':
        json += "\\t";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\f':
        json += "\\f";
        break;
      case '\r':
        json += "\\r";
        break;
      default:
        if (byte < 0x20) {
          json += "\\u00";
          json.push_back(hex[byte >> 4]);
          json.push_back(hex[byte & 0xF]);
        } else {
          json.push_back(c);
        }
    }
  }
  json.push_back('"');
  return ResponseBody{std::move(json)};
}

}  // namespace orrel
