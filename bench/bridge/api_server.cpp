// The bridge benchmark's API server on port 3000: the least a server can do
// per request, on many threads at once, so what the benchmark sees is the
// program's own path. It records when each request arrives (see routes.hpp
// for what the targets mean) and, at marks, the main-thread CPU time of the
// process whose id arrives on standard input. It ends when that input ends.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "arrivals.hpp"
#include "routes.hpp"

namespace {

constexpr int kPort = 3000;
constexpr int kThreads = 32;

struct Server {
  bench::Arrivals arrivals;
  std::atomic<int> watched{0};
  const std::string block = bench::records_text(bench::kMiB);
};

std::string head_for(std::size_t length) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::size_t content_length(std::string_view head) {
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  std::string_view rest = std::string_view(head).substr(at + 17);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return bench::number_of(rest);
}

// Answers one request, its body read (body_length bytes).
void answer(Server& server, int fd, std::string_view target, std::size_t body_length) {
  if (!target.starts_with("/api/")) {
    send_all(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  const auto route = bench::route_of(target.substr(4));
  std::string body = "ok";
  if (route.kind == "short") {
    body = "hello";
  } else if (route.kind == "big") {
    send_all(fd, head_for(server.block.size()));
    send_all(fd, server.block);
    return;
  } else if (route.kind == "post") {
    body = std::to_string(body_length);
  } else if (route.kind == "inflight") {
    body = "n" + std::string(route.rest);
  } else if (route.kind == "mark") {
    server.arrivals.mark(route.rest, bench::main_thread_cpu_ns(server.watched.load()));
    if (route.rest == "started") bench::Arrivals::print_started();
  } else if (route.kind == "huge") {
    std::size_t left = bench::number_of(route.rest);
    if (!send_all(fd, head_for(left))) return;
    while (left > 0) {
      const std::size_t n = std::min(left, server.block.size());
      if (!send_all(fd, std::string_view(server.block).substr(0, n))) return;
      left -= n;
    }
    return;
  } else if (route.kind == "done") {
    server.arrivals.print();
  }
  send_all(fd, head_for(body.size()) + body);
}

void serve(Server& server, int fd) {
  std::array<char, 256 * 1024> buffer;
  std::string head;
  std::size_t head_end = std::string::npos;
  std::size_t extra = 0;  // body bytes read along with the head
  while (head_end == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) return;
    head.append(buffer.data(), static_cast<std::size_t>(n));
    head_end = head.find("\r\n\r\n");
    if (head_end != std::string::npos) extra = head.size() - head_end - 4;
  }
  const std::string_view request_line = std::string_view(head).substr(0, head.find("\r\n"));
  const auto first_space = request_line.find(' ');
  const auto second_space = request_line.find(' ', first_space + 1);
  const std::string_view target =
      request_line.substr(first_space + 1, second_space - first_space - 1);
  if (target.starts_with("/api/")) {
    const auto kind = bench::route_of(target.substr(4)).kind;
    if (kind == "short" || kind == "big" || kind == "post") server.arrivals.record(kind);
  }
  const std::size_t length = content_length(std::string_view(head).substr(0, head_end + 2));
  std::size_t got = extra;
  while (got < length) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) return;
    got += static_cast<std::size_t>(n);
  }
  answer(server, fd, target, got);
  // Closing first leaves the TIME_WAIT here, not on the client's ports.
  ::shutdown(fd, SHUT_WR);
  while (::recv(fd, buffer.data(), buffer.size(), 0) > 0) {
  }
}

int listen_on(int port) {
  // Both families on one socket: "localhost" may mean either.
  int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  const int off = 0;
  if (fd >= 0) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<std::uint16_t>(port));
    address.sin6_addr = in6addr_any;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd, 4096) == 0) {
      return fd;
    }
    ::close(fd);
  }
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 4096) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main() {
  const int listener = listen_on(kPort);
  if (listener < 0) {
    std::fprintf(stderr, "cannot listen on port %d: %s\n", kPort, std::strerror(errno));
    return 1;
  }
  auto* server = new Server;  // lives until the process ends; workers never stop
  for (int i = 0; i < kThreads; ++i) {
    std::thread([server, listener] {
      for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const timeval limit{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        serve(*server, fd);
        ::close(fd);
      }
    }).detach();
  }
  bench::print_line("{\"event\":\"listening\"}");
  // The driver names the process to watch; when it closes our input, we end.
  for (std::string line; std::getline(std::cin, line);) {
    server->watched = std::atoi(line.c_str());
  }
  std::_Exit(0);
}
