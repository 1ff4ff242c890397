// The shell's URL parser. The HTTP client splits and resolves its URLs by its own, narrower
// rules (http/src/url.cpp, redirect_url.cpp); the two stay apart.

#include <algorithm>
#include <charconv>
#include <common/ascii.hpp>

#include "url_parts.hpp"

namespace orrel::detail {
namespace {

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only these schemes get a forced authority, a lowercased host, backslashes read as slashes and a
// path starting with '/'.
bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// Leading and trailing controls and blanks go, and so do tabs and line
// breaks anywhere, as browsers do with addresses.
std::string clean(std::string_view text) {
  // The cast keeps bytes 0x80 and above from counting as controls where char is signed. The test
  // covers space and every C0 control.
  const auto outer = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && outer(text.front())) text.remove_prefix(1);
  while (!text.empty() && outer(text.back())) text.remove_suffix(1);
  std::string out;
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

// The scheme's length when `text` begins with "<scheme>:", else 0.
std::size_t scheme_length(std::string_view text) {
  // A scheme starts with a letter. "1x:y" has none and returns 0, and so does text with no ':' at
  // all.
  if (text.empty() || !is_alpha(text.front())) return 0;
  for (std::size_t at = 1; at < text.size(); ++at) {
    const char c = text[at];
    if (c == ':') return at;
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

enum class EncodeSet { opaque_path, path, query, special_query, fragment, userinfo };

bool needs_encoding(unsigned char byte, EncodeSet set) {
  // Controls, DEL and non-ASCII bytes are encoded in every set, including opaque paths.
  if (byte < 0x20 || byte >= 0x7F) return true;
  switch (set) {
    case EncodeSet::opaque_path:
      return false;
    case EncodeSet::fragment:
      return byte == ' ' || byte == '"' || byte == '<' || byte == '>' || byte == '`';
    case EncodeSet::query:
      return byte == ' ' || byte == '"' || byte == '#' || byte == '<' || byte == '>';
    case EncodeSet::special_query:
      return needs_encoding(byte, EncodeSet::query) || byte == '\'';
    case EncodeSet::path:
      // The path set is the query set plus '?', '`', '{' and '}'. The userinfo set below builds on
      // the path set.
      return needs_encoding(byte, EncodeSet::query) || byte == '?' || byte == '`' || byte == '{' ||
             byte == '}';
    case EncodeSet::userinfo:
      // The range '[' to '^' covers '[', '\', ']' and '^'.
      return needs_encoding(byte, EncodeSet::path) || byte == '/' || byte == ':' || byte == ';' ||
             byte == '=' || byte == '@' || (byte >= '[' && byte <= '^') || byte == '|';
  }
  return false;
}

std::string encode(std::string_view text, EncodeSet set) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (needs_encoding(byte, set)) {
      out.push_back('%');
      // High nibble first, so 0x20 becomes "%20" and 0xE9 becomes "%E9". '%' is in no set, so text
      // that is already encoded passes through unchanged.
      out.push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Removes "." and ".." segments, keeping a trailing "/" where one stood. The client's redirect
// resolution has its own (http/src/redirect_url.cpp), bound to RFC 3986; they stay apart.
std::string remove_dot_segments(std::string_view input) {
  std::string output;
  const auto drop_last_segment = [&output] {
    // Erases from the last '/' on, slash included; with no '/' the output empties.
    const std::size_t slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!input.empty()) {
    // Leading "../" and "./" are dropped without popping anything, so a path cannot climb above
    // its root.
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      // Removing two characters of "/./" leaves its last '/' in front of the rest.
      input.remove_prefix(2);
    } else if (input == "/.") {
      // "/." at the end becomes "/" so the trailing slash survives.
      input = "/";
    } else if (input.starts_with("/../")) {
      // "/../c" becomes "/c" and the last output segment is dropped.
      input.remove_prefix(3);
      drop_last_segment();
    } else if (input == "/..") {
      input = "/";
      drop_last_segment();
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      // Otherwise one segment is copied, from its leading '/' up to the next '/'. Example:
      // "/a/b/../c" copies "/a" and "/b", then "/../c" drops "/b", and the result is "/a/c".
      const std::size_t end = input.find('/', input.front() == '/' ? 1 : 0);
      const std::size_t length = end == std::string_view::npos ? input.size() : end;
      output.append(input.substr(0, length));
      input.remove_prefix(length);
    }
  }
  return output;
}

bool valid_ipv6(std::string_view text) {
  // Up to eight groups of up to four hex digits, one "::" at most, and an
  // optional dotted IPv4 tail.
  if (text.empty()) return false;
  // compressed is the first "::". Any later one, even an overlap as in ":::", rejects the text.
  const std::size_t compressed = text.find("::");
  if (compressed != std::string_view::npos &&
      text.find("::", compressed + 1) != std::string_view::npos)
    return false;
  int groups = 0;
  std::size_t at = 0;
  // A leading "::" is stepped over whole, so the first group is read after it.
  if (text.starts_with("::")) at = 2;
  while (at < text.size()) {
    std::size_t end = text.find(':', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view group = text.substr(at, end - at);
    // A group with a dot is the IPv4 tail and must be the last group.
    if (group.find('.') != std::string_view::npos) {
      if (end != text.size()) return false;
      int parts = 0;
      // The loop runs while p <= size, so the piece after the last dot is checked too. "1.2.3."
      // fails on its empty fourth piece.
      for (std::size_t p = 0; p <= group.size();) {
        std::size_t dot = group.find('.', p);
        if (dot == std::string_view::npos) dot = group.size();
        const std::string_view piece = group.substr(p, dot - p);
        unsigned value = 0;
        const auto result = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // A piece must be one to three decimal digits worth at most 255. from_chars stops at a
        // non-digit, which the ptr test catches.
        if (piece.empty() || piece.size() > 3 || result.ptr != piece.data() + piece.size() ||
            value > 255)
          return false;
        ++parts;
        p = dot + 1;
      }
      if (parts != 4) return false;
      // The IPv4 tail fills the room of two groups.
      groups += 2;
      break;
    }
    if (group.empty()) {
      // Only the "::" itself may leave an empty group.
      if (at != compressed + 2 && !(at == 2 && compressed == 0)) return false;
    } else {
      // More than four hex digits or any other character fails the group.
      if (group.size() > 4 || !std::all_of(group.begin(), group.end(), is_hex)) return false;
      ++groups;
    }
    if (end == text.size()) break;
    at = end + 1;
    // A text ending in one lone ':' fails here. For "1:", end is 1, which does not match
    // compressed + 1.
    if (at == text.size()) return end == compressed + 1;  // ends in "::"
    // The group before "::" ends at its first ':', so the second ':' is skipped. For "1::2",
    // groups "1" and "2" are read.
    if (end == compressed) ++at;                          // step over the second ':'
  }
  // Without "::" there must be exactly eight groups. With it there must be fewer, since "::"
  // stands for at least one zero group.
  return compressed == std::string_view::npos ? groups == 8 : groups < 8;
}

std::expected<std::string, UrlError> parse_host(std::string_view text, bool special) {
  if (text.starts_with('[')) {
    if (!text.ends_with(']') || !valid_ipv6(text.substr(1, text.size() - 2)))
      return std::unexpected(UrlError::invalid_ipv6_address);
    std::string host(text);
    // The address keeps its brackets and spelling and is only lowercased.
    std::transform(host.begin(), host.end(), host.begin(), common::ascii_lower);
    return host;
  }
  std::string host;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Non-ASCII hosts are refused; there is no international-name conversion here.
    if (byte >= 0x80) return std::unexpected(UrlError::idna_error);
    if (byte < 0x21 || byte == 0x7F ||
        std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos)
      return std::unexpected(UrlError::invalid_domain_character);
    // Non-special hosts keep their case. An empty text gives an empty host, which the caller
    // judges.
    host.push_back(special ? common::ascii_lower(c) : c);
  }
  return host;
}

std::expected<std::optional<std::uint16_t>, UrlError> parse_port(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Only digits pass, so "+80" and " 80" are refused. Digit strings too long for unsigned long
  // fail in from_chars.
  if (!std::all_of(text.begin(), text.end(), is_digit))
    return std::unexpected(UrlError::invalid_port);
  unsigned long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || value > 65535) return std::unexpected(UrlError::invalid_port);
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  // file and non-special schemes have no default and return nullopt.
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::expected<UrlParts, UrlError> parse_url_parts(std::string_view raw) {
  const std::string cleaned = clean(raw);
  std::string_view text = cleaned;
  const std::size_t scheme_size = scheme_length(text);
  // Only absolute text is handled; relative references go through join_reference first.
  if (scheme_size == 0) return std::unexpected(UrlError::relative_url_without_base);

  UrlParts parts;
  parts.scheme.resize(scheme_size);
  // The scheme is lowercased, so "HTTP:" is treated as special.
  std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(scheme_size),
                 parts.scheme.begin(), common::ascii_lower);
  text.remove_prefix(scheme_size + 1);
  const bool special = is_special(parts.scheme);

  // A fragment and a query are cut off first; what is left is authority and path.
  if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
    // The fragment is cut first, so a '?' after '#' stays in the fragment: "a:b#c?d" has fragment
    // "c?d".
    parts.fragment = encode(text.substr(hash + 1), EncodeSet::fragment);
    text = text.substr(0, hash);
  }
  if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
    parts.query =
        encode(text.substr(question + 1), special ? EncodeSet::special_query : EncodeSet::query);
    text = text.substr(0, question);
  }
  // The copy is needed because replace changes characters. text then views this copy, which lives
  // to the end of the function.
  std::string rest(text);
  if (special) std::replace(rest.begin(), rest.end(), '\\', '/');
  text = rest;

  const bool slashes = text.starts_with("//");
  if (special || slashes) {
    parts.has_authority = true;
    if (parts.scheme == "file") {
      // "file:///x": an empty host before the path.
      if (slashes) text.remove_prefix(2);
    } else if (special) {
      while (text.starts_with('/')) text.remove_prefix(1);
    } else {
      text.remove_prefix(2);
    }
    std::size_t authority_end = text.find('/');
    if (authority_end == std::string_view::npos) authority_end = text.size();
    // "file:/x" has no "//", so its authority is empty and "/x" stays as the path.
    if (parts.scheme == "file" && !slashes) authority_end = 0;
    std::string_view authority = text.substr(0, authority_end);
    text.remove_prefix(authority_end);

    // The last '@' ends the userinfo; earlier ones are encoded as "%40".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      const std::string_view userinfo = authority.substr(0, at);
      // The first ':' splits user from password, so later colons are encoded into the password.
      const std::size_t colon = userinfo.find(':');
      parts.username = encode(userinfo.substr(0, colon), EncodeSet::userinfo);
      // An empty password is no password: "u:@h" writes as "u@h".
      if (colon != std::string_view::npos && colon + 1 < userinfo.size())
        parts.password = encode(userinfo.substr(colon + 1), EncodeSet::userinfo);
      authority.remove_prefix(at + 1);
    }
    std::string_view host_text = authority;
    std::string_view port_text;
    const std::size_t bracket = authority.rfind(']');
    // The port ':' is searched from the last ']', so "[::1]:8080" gives host "[::1]" and port
    // 8080.
    const std::size_t colon = authority.find(':', bracket == std::string_view::npos ? 0 : bracket);
    if (colon != std::string_view::npos) {
      host_text = authority.substr(0, colon);
      port_text = authority.substr(colon + 1);
    }
    auto host = parse_host(host_text, special);
    if (!host) return std::unexpected(host.error());
    // file URLs and non-special URLs may have an empty host.
    if (host->empty() && special && parts.scheme != "file")
      return std::unexpected(UrlError::empty_host);
    parts.host = std::move(*host);
    auto port = parse_port(port_text);
    if (!port) return std::unexpected(port.error());
    if (*port && *port == default_port(parts.scheme)) *port = std::nullopt;
    parts.port = *port;

    // A special URL's path always starts with "/": "file:x" is "file:///x", never host "x".
    std::string path = encode(text, EncodeSet::path);
    if (special && !path.starts_with('/')) path.insert(0, 1, '/');
    parts.path = remove_dot_segments(path);
  } else if (text.starts_with('/')) {
    // A non-special URL without "//" has no authority; its path still has dot segments removed.
    parts.path = remove_dot_segments(encode(text, EncodeSet::path));
  } else {
    // An opaque path has no dot removal and encodes only controls and non-ASCII, so "mailto:a b"
    // keeps its space.
    parts.opaque_path = true;
    parts.path = encode(text, EncodeSet::opaque_path);
  }
  return parts;
}

std::expected<std::string, UrlError> join_reference(const Url& base, std::string_view raw) {
  const std::string cleaned = clean(raw);
  std::string_view reference = cleaned;
  // A reference with its own scheme stands alone and is parsed without the base.
  if (scheme_length(reference) != 0) return std::string(reference);

  const std::string scheme(base.scheme());
  if (base.has_opaque_path()) {
    // An opaque base takes only a fragment or an empty reference.
    if (!reference.starts_with('#') && !reference.empty())
      return std::unexpected(UrlError::relative_url_with_opaque_base);
    const std::string& text = base.as_string();
    const std::size_t hash = text.find('#');
    // The base's fragment is replaced: base "mailto:x#a" with "#b" gives "mailto:x#b", and an
    // empty reference gives "mailto:x".
    return text.substr(0, hash) + std::string(reference);
  }
  std::string normalised(reference);
  if (is_special(scheme)) std::replace(normalised.begin(), normalised.end(), '\\', '/');
  reference = normalised;
  if (reference.starts_with("//")) return scheme + ":" + std::string(reference);

  // Everything up to the path: scheme and authority, as the base has them.
  const std::string& base_text = base.as_string();
  const std::string prefix =
      base_text.substr(0, static_cast<std::size_t>(base.path().data() - base_text.data()));
  std::string_view ref_path = reference;
  std::optional<std::string_view> ref_query;
  std::optional<std::string_view> ref_fragment;
  if (const std::size_t hash = ref_path.find('#'); hash != std::string_view::npos) {
    ref_fragment = ref_path.substr(hash + 1);
    ref_path = ref_path.substr(0, hash);
  }
  if (const std::size_t question = ref_path.find('?'); question != std::string_view::npos) {
    ref_query = ref_path.substr(question + 1);
    ref_path = ref_path.substr(0, question);
  }

  std::string path;
  std::optional<std::string_view> query = ref_query;
  if (ref_path.empty()) {
    path = std::string(base.path());
    if (!ref_query) query = base.query();
  } else if (ref_path.starts_with('/')) {
    path = std::string(ref_path);
  } else {
    const std::string_view base_path = base.path();
    if (base.has_authority() && base_path.empty()) {
      path = "/" + std::string(ref_path);
    } else {
      const std::size_t slash = base_path.rfind('/');
      // The base path is kept through its last '/': "/a/b" with "c/d" gives "/a/c/d". Dot segments
      // go when resolve_url parses the result.
      path = std::string(base_path.substr(0, slash == std::string_view::npos ? 0 : slash + 1)) +
             std::string(ref_path);
    }
  }
  // The base's fragment is never carried over.
  std::string joined = prefix + path;
  if (query) joined += "?" + std::string(*query);
  if (ref_fragment) joined += "#" + std::string(*ref_fragment);
  return joined;
}

}  // namespace orrel::detail
