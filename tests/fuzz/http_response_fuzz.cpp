// The HTTP client's response reading, through the scripted loopback server
// the client's tests use: whatever bytes the server sends, http_send ends
// with a response or an error, never an exception, a hang or a crash.
//
// Input: the replies of successive connections (redirects open new ones),
// separated by a line "--next--"; the last reply answers every later
// connection. "{port}" stands for the server's port, which changes from run
// to run, so a saved input stays reproducible.
//
// The client must reach nothing but this server. Any reply that might send
// it elsewhere (a location that is not a plain path, or that names another
// host or port) is skipped; the test decides that by itself, without the
// client's own rules, so a change to them cannot open a way out.

#include <algorithm>
#include <http/client.hpp>
#include <memory>
#include <mutex>
#include <vector>

#include "fuzz_check.hpp"
#include "scripted_server.hpp"

namespace {

constexpr std::string_view kSeparator = "\n--next--\n";
constexpr std::size_t kMaxReplies = 8;
// The server keeps every request it saw; a fresh one now and then keeps the
// memory flat over a long run.
constexpr std::size_t kRunsPerServer = 4096;

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  return text;
}

bool has_control(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || c == '\\') return true;
  }
  return false;
}

// A location that can only lead back to this server: an absolute path that
// is not "//host", or an absolute URL of this very server.
bool stays_here(std::string_view location, const std::string& origin) {
  if (has_control(location)) return false;
  if (location.starts_with(origin)) {
    const std::string_view rest = location.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
  }
  if (location.find(':') != std::string_view::npos || location.find('@') != std::string_view::npos)
    return false;
  return location.starts_with('/') && !location.starts_with("//");
}

// Every line that any reader could take for a Location header, however it
// trims names and values or folds continuation lines, must stay here.
bool reply_stays_here(std::string_view reply, const std::string& origin) {
  bool after_location = false;
  while (!reply.empty()) {
    const std::size_t end = reply.find('\n');
    std::string_view line = reply.substr(0, end);
    reply = end == std::string_view::npos ? std::string_view() : reply.substr(end + 1);
    if (after_location && !line.empty() && (line.front() == ' ' || line.front() == '\t'))
      return false;
    after_location = false;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(trim(line.substr(0, colon)));
    for (char& c : name) c = lower(c);
    if (name != "location") continue;
    if (!stays_here(trim(line.substr(colon + 1)), origin)) return false;
    after_location = true;
  }
  return true;
}

std::string with_port(std::string_view text, const std::string& port) {
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t mark = text.find("{port}", at);
    out.append(text.substr(at, mark - at));
    if (mark == std::string_view::npos) return out;
    out += port;
    at = mark + 6;
  }
}

// The replies of the current run, handed out to the server's thread.
struct Script {
  std::mutex lock;
  std::vector<std::string> replies;
  std::size_t next = 0;

  test_support::Reply reply() {
    std::lock_guard hold(lock);
    test_support::Reply reply;
    if (!replies.empty()) reply.bytes = replies[std::min(next++, replies.size() - 1)];
    return reply;
  }
};

struct Server {
  std::shared_ptr<Script> script = std::make_shared<Script>();
  std::unique_ptr<test_support::ScriptedServer> server;
  std::size_t runs = 0;

  test_support::ScriptedServer& current() {
    if (!server || runs++ == kRunsPerServer) {
      server.reset();
      server = std::make_unique<test_support::ScriptedServer>(
          [script = script](std::size_t) { return script->reply(); });
      runs = 1;
    }
    return *server;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Server* const server = new Server;  // lives as long as the process
  test_support::ScriptedServer& scripted = server->current();
  const std::string port = std::to_string(scripted.port());
  const std::string origin = "http://127.0.0.1:" + port;

  std::vector<std::string> replies;
  std::size_t sent_at_most = 0;
  for (std::string_view rest = fuzz::text_of(data, size);;) {
    const std::size_t end = rest.find(kSeparator);
    replies.push_back(with_port(rest.substr(0, end), port));
    if (!reply_stays_here(replies.back(), origin)) return -1;  // never kept in the corpus
    sent_at_most = std::max(sent_at_most, replies.back().size());
    if (end == std::string_view::npos || replies.size() == kMaxReplies) break;
    rest.remove_prefix(end + kSeparator.size());
  }
  {
    std::lock_guard hold(server->script->lock);
    server->script->replies = std::move(replies);
    server->script->next = 0;
  }

  std::expected<http::HttpResponse, http::HttpError> result;
  try {
    result = http::http_send(http::http_new_request(http::Method::get, origin + "/"));
  } catch (const std::exception& error) {
    fuzz::fail(std::string("http_send threw: ") + error.what());
  } catch (...) {
    fuzz::fail("http_send threw something that is no exception");
  }

  if (result) {
    fuzz::check(result->url.starts_with(origin), "a response from elsewhere: " + result->url);
    // Storage grows only with what arrives.
    fuzz::check(result->body.size() <= sent_at_most, "a body longer than any reply");
    (void)http::http_body_text(*result);
  } else {
    fuzz::check(!http::http_error_text(result.error()).empty(), "an error without a text");
  }
  return 0;
}
