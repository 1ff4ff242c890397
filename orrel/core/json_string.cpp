#include <bit>
#include <common/utf8.hpp>
#include <cstdint>
#include <cstring>
#include <orrel/json_string.hpp>

#include "json_text.hpp"

namespace orrel {
namespace {

using common::utf8_width;
using json_text::escaped_unit;
using json_text::highs;
using json_text::is_high_surrogate;
using json_text::is_low_surrogate;
using json_text::load_word;
using json_text::ones;

// Bodies run to megabytes: the text is looked at eight bytes at a time, and
// the runs between the bytes that need escaping are copied whole.
// Bit 7 of each byte is set at or after the first byte that is below 0x20,
// '"' or '\\'; the lowest set bit marks that first byte exactly.
std::uint64_t escape_bits(std::uint64_t word) {
  const std::uint64_t quote = word ^ (ones * '"');
  const std::uint64_t backslash = word ^ (ones * '\\');
  return (((word - ones * 0x20) & ~word) | ((quote - ones) & ~quote) |
          ((backslash - ones) & ~backslash)) &
         highs;
}

bool needs_escape(unsigned char byte) {
  return byte < 0x20 || byte == '"' || byte == '\\';
}

char short_escape(unsigned char byte) {
  switch (byte) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    default:
      return 0;  // written as \u00XX
  }
}

std::size_t escape_length(unsigned char byte) {
  return short_escape(byte) != 0 ? 2 : 6;
}

// The size of the JSON string value, quotes included; nothing when
// check_utf8 is set and the text is not UTF-8.
template <bool check_utf8>
std::optional<std::size_t> encoded_size(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t total = size + 2;
  std::size_t at = 0;
  while (at < size) {
    if (size - at >= 8) {
      const std::uint64_t word = load_word(p + at);
      const std::uint64_t bits = escape_bits(word) | (check_utf8 ? word & highs : 0);
      if (bits == 0) {
        at += 8;
        continue;
      }
      at += static_cast<std::size_t>(std::countr_zero(bits)) / 8;
    }
    const unsigned char byte = p[at];
    if (check_utf8 && byte >= 0x80) {
      const std::size_t width = utf8_width(p, at, size);
      if (width == 0) return std::nullopt;
      at += width;
      continue;
    }
    if (needs_escape(byte)) total += escape_length(byte) - 1;
    ++at;
  }
  return total;
}

char* write_escape(unsigned char byte, char* out) {
  static constexpr char hex[] = "0123456789abcdef";
  *out++ = '\\';
  if (const char letter = short_escape(byte); letter != 0) {
    *out++ = letter;
    return out;
  }
  std::memcpy(out, "u00", 3);
  out[3] = hex[byte >> 4];
  out[4] = hex[byte & 0xF];
  return out + 5;
}

// Writes exactly the bytes encoded_size counted.
void write_encoded(std::string_view text, char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  *out++ = '"';
  std::size_t at = 0;
  for (; size - at >= 8;) {
    // Whole words go out as they are: at least the word's eight bytes and
    // the closing quote are still to come, so the store stays in bounds.
    // Past an escape, what the word wrote is overwritten next.
    const std::uint64_t bits = escape_bits(load_word(p + at));
    std::memcpy(out, p + at, 8);
    if (bits == 0) {
      out += 8;
      at += 8;
      continue;
    }
    const auto clean = static_cast<std::size_t>(std::countr_zero(bits)) / 8;
    out = write_escape(p[at + clean], out + clean);
    at += clean + 1;
  }
  for (; at < size; ++at) {
    if (needs_escape(p[at])) {
      out = write_escape(p[at], out);
    } else {
      *out++ = static_cast<char>(p[at]);
    }
  }
  *out = '"';
}

ResponseBody encoded(std::string_view text, std::size_t size) {
  std::string json;
  // Every byte is written below, so none is filled first. The size asked
  // for is returned, not the one passed in: GCC 12's library passes the
  // capacity when it grows a short string.
  json.resize_and_overwrite(size, [text, size](char* out, std::size_t) {
    write_encoded(text, out);
    return size;
  });
  return ResponseBody{std::move(json)};
}

// The length of the escape at `at` (its backslash), or 0 when it is none or
// stands for a lone surrogate.
std::size_t escape_at(std::string_view json, std::size_t at) {
  if (json.size() - at < 2) return 0;
  switch (json[at + 1]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return 2;
    case 'u':
      break;
    default:
      return 0;
  }
  const int unit = escaped_unit(json, at);
  if (unit < 0 || is_low_surrogate(unit)) return 0;
  if (!is_high_surrogate(unit)) return 6;
  return is_low_surrogate(escaped_unit(json, at + 6)) ? 12 : 0;
}

// The closing quote of the JSON string value that starts at `at` (its
// opening quote), when its text is UTF-8 with no lone surrogate escaped;
// npos otherwise.
std::size_t plain_string_end(std::string_view json, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(json.data());
  const std::size_t size = json.size();
  if (at >= size || p[at] != '"') return std::string_view::npos;
  ++at;
  while (at < size) {
    if (size - at >= 8) {
      const std::uint64_t word = load_word(p + at);
      const std::uint64_t bits = escape_bits(word) | (word & highs);
      if (bits == 0) {
        at += 8;
        continue;
      }
      at += static_cast<std::size_t>(std::countr_zero(bits)) / 8;
    }
    const unsigned char byte = p[at];
    std::size_t width = 1;
    if (byte == '"') return at;
    if (byte == '\\') {
      width = escape_at(json, at);
    } else if (byte >= 0x80) {
      width = utf8_width(p, at, size);
    } else if (byte < 0x20) {
      width = 0;
    }
    if (width == 0) return std::string_view::npos;
    at += width;
  }
  return std::string_view::npos;  // no closing quote
}

// The UTF-8 form of the escape at `at`, written at `out`; returns its end.
char* write_unescaped(std::string_view json, std::size_t at, char* out) {
  switch (json[at + 1]) {
    case 'b':
      *out = '\b';
      return out + 1;
    case 'f':
      *out = '\f';
      return out + 1;
    case 'n':
      *out = '\n';
      return out + 1;
    case 'r':
      *out = '\r';
      return out + 1;
    case 't':
      *out = '\t';
      return out + 1;
    case 'u':
      break;
    default:
      *out = json[at + 1];
      return out + 1;
  }
  auto point = static_cast<std::uint32_t>(escaped_unit(json, at));
  if (is_high_surrogate(static_cast<int>(point))) {
    point = 0x10000 + ((point - 0xD800) << 10) +
            (static_cast<std::uint32_t>(escaped_unit(json, at + 6)) - 0xDC00);
  }
  if (point < 0x80) {
    *out++ = static_cast<char>(point);
  } else if (point < 0x800) {
    *out++ = static_cast<char>(0xC0 | point >> 6);
    *out++ = static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | point >> 12);
    *out++ = static_cast<char>(0x80 | (point >> 6 & 0x3F));
    *out++ = static_cast<char>(0x80 | (point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | point >> 18);
    *out++ = static_cast<char>(0x80 | (point >> 12 & 0x3F));
    *out++ = static_cast<char>(0x80 | (point >> 6 & 0x3F));
    *out++ = static_cast<char>(0x80 | (point & 0x3F));
  }
  return out;
}

// The first backslash at or after `at`, or end.
std::size_t next_backslash(const unsigned char* p, std::size_t at, std::size_t end) {
  for (; end - at >= 8; at += 8) {
    if (const std::uint64_t bits = json_text::bytes_equal(load_word(p + at), '\\'); bits != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(bits)) / 8;
    }
  }
  while (at < end && p[at] != '\\') ++at;
  return at;
}

// Writes the text of the string value between `begin` and `end` (its
// quotes excluded, already checked) at `out`, which may be where it lies or
// before: no escape is shorter than what it stands for, so writing never
// passes reading. Returns the text's length.
std::size_t unescape(std::string_view source, std::size_t begin, std::size_t end, char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(source.data());
  char* const start = out;
  std::size_t at = begin;
  while (at < end) {
    const std::size_t stop = next_backslash(p, at, end);
    const std::size_t run = stop - at;
    if (out != source.data() + at) {
      // Runs between escapes are mostly a few bytes: no call for those.
      if (run < 32) {
        for (std::size_t i = 0; i < run; ++i) out[i] = source[at + i];
      } else {
        std::memmove(out, source.data() + at, run);
      }
    }
    out += run;
    if (stop == end) break;
    const std::size_t length = escape_at(source, stop);  // before it is written over
    out = write_unescaped(source, stop, out);
    at = stop + length;
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace

std::optional<std::string_view> decode_json_string_in_place(std::string& json) {
  // Checked whole first, so a value that must be left to a full JSON parser
  // is left as it came.
  if (json.empty() || plain_string_end(json, 0) != json.size() - 1) return std::nullopt;
  const std::size_t length = unescape(json, 1, json.size() - 1, json.data() + 1);
  return std::string_view(json.data() + 1, length);
}

std::optional<std::string> decode_json_string_at(std::string_view json, std::size_t& at) {
  const std::size_t end = plain_string_end(json, at);
  if (end == std::string_view::npos) return std::nullopt;
  std::string text;
  // The length written is returned, not the size passed in (see encoded()).
  std::size_t length = 0;
  text.resize_and_overwrite(end - at - 1, [&](char* out, std::size_t) {
    length = unescape(json, at + 1, end, out);
    return length;
  });
  at = end + 1;
  return text;
}

std::expected<ResponseBody, ShellError> encode_json_string(std::string text) {
  return encoded(text, *encoded_size<false>(text));
}

std::optional<ResponseBody> encode_utf8_json_string(std::string_view text) {
  const auto size = encoded_size<true>(text);
  if (!size) return std::nullopt;
  return encoded(text, *size);
}

}  // namespace orrel
