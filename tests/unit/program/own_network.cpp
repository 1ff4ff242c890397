// The program's API port is fixed (3000), so the bridge tests put their
// server there. In a network namespace of their own it is free whatever runs
// on the machine, and tests run side by side; where the system allows none,
// they use the machine's loopback as it is.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool write_file(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// A new namespace's loopback starts down.
bool loopback_up() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  if (up) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  }
  close(fd);
  return up;
}

bool enter_own_network() {
  if (unshare(CLONE_NEWNET) == 0) return loopback_up();
  // Without the privilege: in a user namespace of our own, as ourselves.
  const auto uid = std::to_string(getuid());
  const auto gid = std::to_string(getgid());
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  write_file("/proc/self/setgroups", "deny");
  write_file("/proc/self/uid_map", uid + " " + uid + " 1");
  write_file("/proc/self/gid_map", gid + " " + gid + " 1");
  return loopback_up();
}

class OwnNetwork : public ::testing::Environment {
 public:
  // Before any test starts a thread: threads made later share the namespace.
  void SetUp() override {
    if (!enter_own_network()) {
      std::fprintf(stderr, "no network namespace of our own: using the machine's loopback\n");
    }
  }
};

[[maybe_unused]] auto* const own_network = ::testing::AddGlobalTestEnvironment(new OwnNetwork);

}  // namespace
