// Resolves redirect locations. The shell's URL parser (orrel/core/url_parse.cpp) follows other
// rules, for other purposes; the two are deliberately separate.

#include "redirect_url.hpp"

#include <optional>
#include <string>

namespace http::detail {
namespace {

constexpr auto npos = std::string_view::npos;

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_scheme_char(char c) {
  return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// A letter, then letters, digits, "+", "-" or ".", up to a ":" before any "/", "?" or "#".
bool has_scheme(std::string_view location) {
  const auto colon = location.find(':');
  // A colon anywhere counts. So "a/b:c" is refused only because "/" is not a scheme character,
  // while "path:x" counts as having a scheme.
  if (colon == npos || colon == 0 || !is_alpha(location[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    if (!is_scheme_char(location[i])) return false;
  }
  return true;
}

// Drops the last segment of `out` together with the "/" before it.
void drop_last_segment(std::string& out) {
  const auto slash = out.rfind('/');
  // With no slash, all of out goes: "/a/b" becomes "/a", and "/a" becomes empty.
  out.resize(slash == std::string::npos ? 0 : slash);
}

// RFC 3986 section 5.2.4. The shell's parser has its own (orrel/core/url_parse.cpp), which
// answers to that parser's rules rather than to redirect resolution; they stay apart.
std::string remove_dot_segments(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  // Each step consumes a prefix of in: "/a/b/../c/./d" gives "/a/c/d".
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      // Removing two characters keeps the slash, so "/./x" continues as "/x". The "/../x" case
      // below does the same after dropping a segment of out.
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../")) {
      in.remove_prefix(3);
      drop_last_segment(out);
    } else if (in == "/..") {
      in = "/";
      drop_last_segment(out);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // An ordinary segment: its leading slash, if any, and everything up to the next slash move
      // to out.
      const auto end = in.find('/', 1);
      out.append(in.substr(0, end));
      in = end == npos ? std::string_view{} : in.substr(end);
    }
  }
  return out;
}

struct PathAndQuery {
  std::string_view path;
  std::optional<std::string_view> query;
};

PathAndQuery split_target(std::string_view target) {
  const auto mark = target.find('?');
  if (mark == npos) return {target, std::nullopt};
  return {target.substr(0, mark), target.substr(mark + 1)};
}

std::string join_target(std::string_view path, std::optional<std::string_view> query) {
  std::string target(path);
  if (query) {
    target += '?';
    target += *query;
  }
  // An empty path with no query becomes "/", since an origin-form target starts with one.
  return target.empty() ? std::string("/") : target;
}

// RFC 3986 section 5.2.3; the base always has an authority here.
std::string merge(std::string_view base_path, std::string_view path) {
  // An empty base path stands for "/", so "x" against an authority-only base gives "/x".
  if (base_path.empty()) return "/" + std::string(path);
  const auto slash = base_path.rfind('/');
  // The base is kept through its last slash: "c" against "/a/b" gives "/a/c".
  return std::string(base_path.substr(0, slash == npos ? 0 : slash + 1)) + std::string(path);
}

std::unexpected<Failure> redirect_failure(Failure failure) {
  // A port failure becomes bad_redirect_port, and every other split_url failure becomes
  // bad_redirect_protocol.
  return std::unexpected(failure == Failure::invalid_port ? Failure::bad_redirect_port
                                                          : Failure::bad_redirect_protocol);
}

std::expected<Url, Failure> resolve(const Url& current, std::string_view location) {
  if (has_scheme(location)) {
    // An absolute location is used as split_url returns it, with no dot-segment removal.
    auto whole = split_url(location);
    if (!whole) return redirect_failure(whole.error());
    return whole;
  }
  if (location.starts_with("//")) {
    // Only the scheme of current is borrowed; host, port and path come from location.
    auto other = split_url(std::string(current.https ? "https:" : "http:") + std::string(location));
    if (!other) return redirect_failure(other.error());
    const auto [path, query] = split_target(other->target);
    other->target = join_target(remove_dot_segments(path), query);
    return other;
  }

  Url next = current;
  next.fragment.reset();
  // The fragment is split off before the query, so a "?" after "#" stays in the fragment.
  if (const auto hash = location.find('#'); hash != npos) {
    next.fragment = std::string(location.substr(hash + 1));
    location = location.substr(0, hash);
  }
  const auto base = split_target(current.target);
  const auto ref = split_target(location);
  // The base query is kept only when the reference has none: against "/a?y", "?x" gives "/a?x" and
  // "" gives "/a?y".
  if (ref.path.empty()) {
    next.target = join_target(base.path, ref.query ? ref.query : base.query);
  } else if (ref.path.starts_with('/')) {
    next.target = join_target(remove_dot_segments(ref.path), ref.query);
  } else {
    next.target = join_target(remove_dot_segments(merge(base.path, ref.path)), ref.query);
  }
  return next;
}

}  // namespace

std::expected<Url, Failure> redirect_url(const Url& current, std::string_view location) {
  auto next = resolve(current, location);
  if (next && !next->fragment) next->fragment = current.fragment;
  return next;
}

}  // namespace http::detail
