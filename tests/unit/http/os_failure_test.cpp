// System resources run out inside the client. Each call runs in a child process whose limits are
// lowered, so the rest of the test program keeps its own; the server stays in this process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <http/client.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "exchange.hpp"
#include "scripted_server.hpp"

namespace {

using test_support::Reply;
using test_support::ScriptedServer;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitized = true;
#else
constexpr bool kAddressSanitized = false;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitized = true;
#else
constexpr bool kThreadSanitized = false;
#endif

std::string os_text(int code) {
  return std::error_code(code, std::generic_category()).message() + " (os error " +
         std::to_string(code) + ")";
}

// What the call gave: "status body" or the error text.
std::string outcome(const std::expected<http::HttpResponse, http::HttpError>& result) {
  return result ? std::to_string(result->status) + " " + result->body
                : http::http_error_text(result.error());
}

// Runs `call` in a child and gives what it returned. An exception that escapes ends the child
// through std::terminate, which fails the test.
std::string in_child(const std::function<std::string()>& call) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const std::string text = call();
    for (std::size_t sent = 0; sent < text.size();) {
      const auto n = write(pipe_ends[1], text.data() + sent, text.size() - sent);
      if (n <= 0) _exit(2);
      sent += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "the child died of signal " + std::to_string(WTERMSIG(status))
                              : "the child exited with " + std::to_string(WEXITSTATUS(status)));
  return text;
}

// Takes every descriptor number under a low limit but `free` of them.
void leave_free_descriptors(int free) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = 128;
  setrlimit(RLIMIT_NOFILE, &limit);
  std::vector<int> taken;
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) taken.push_back(fd);
  for (int i = 0; i < free && !taken.empty(); ++i) {
    close(taken.back());
    taken.pop_back();
  }
}

struct DescriptorCase {
  const char* name;
  const char* host;
};

class NoDescriptorLeft : public testing::TestWithParam<DescriptorCase> {};

// With none free, asio cannot even set up its reactor and throws; with a few more the socket
// fails; with enough the answer comes. Every step short of that is the system's error.
TEST_P(NoDescriptorLeft, IsAnOsErrorAtEveryStep) {
  // That build has UBSan too, whose type checks need a pipe and fail without one.
  if (kAddressSanitized) GTEST_SKIP() << "UBSan's checks need descriptors of their own";
  ScriptedServer server({Reply{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
  const std::string url =
      "http://" + std::string(GetParam().host) + ":" + std::to_string(server.port()) + "/api";
  const std::string no_descriptor = os_text(EMFILE);
  bool answered = false;
  for (int free = 0; free <= 12; ++free) {
    SCOPED_TRACE("free descriptors: " + std::to_string(free));
    const std::string text = in_child([&] {
      leave_free_descriptors(free);
      return outcome(http::http_send(http::http_new_request(http::Method::get, url)));
    });
    if (text == "200 ok") {
      answered = true;
    } else {
      EXPECT_FALSE(answered) << "failed again with more descriptors: " << text;
      EXPECT_EQ(text, no_descriptor);
    }
    if (free == 0) {
      EXPECT_EQ(text, no_descriptor);
    }
  }
  EXPECT_TRUE(answered);
}

INSTANTIATE_TEST_SUITE_P(Client, NoDescriptorLeft,
                         testing::Values(DescriptorCase{"ByAddress", "127.0.0.1"},
                                         DescriptorCase{"ByName", "localhost"}),
                         [](const auto& info) { return std::string(info.param.name); });

std::size_t address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A body with no length grows as it arrives, without a cap; when memory runs out the call
// fails with the system's error instead of throwing.
TEST(NoMemoryLeft, IsAnOsError) {
  if (kAddressSanitized || kThreadSanitized)
    GTEST_SKIP() << "the sanitizers need more address space than any such limit";
  Reply reply{"HTTP/1.1 200 OK\r\n\r\n"};
  reply.repeated = "x";
  reply.repeated_bytes = std::uint64_t{1} << 30;
  ScriptedServer server({reply});
  const std::string text = in_child([&] {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = address_space_in_use() + (64u << 20);
    setrlimit(RLIMIT_AS, &limit);
    return outcome(http::http_send(http::http_new_request(http::Method::get, server.url("/"))));
  });
  EXPECT_EQ(text, os_text(ENOMEM));
}

}  // namespace
