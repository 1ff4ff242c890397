#pragma once

// Timing for the bridge benchmark, taken where the calls arrive: for calls
// made one after another, the gap between two arrivals is one whole round
// trip. (Page timers are clamped to whole milliseconds, far too coarse.)
// Marks also note how much CPU time the watched process's main thread has
// used, so a phase's main-thread cost per call can be told.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since_boot(Clock::time_point at) {
  // steady_clock is CLOCK_MONOTONIC here, the clock the driver's
  // time.monotonic() reads.
  return std::chrono::duration<double>(at.time_since_epoch()).count();
}

// The main thread's time on a CPU so far, in ns (its task id is the
// process id); -1 when it cannot be read.
inline long long main_thread_cpu_ns(int pid) {
  if (pid <= 0) return -1;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                     "/schedstat");
  long long ns = -1;
  if (!(stat >> ns)) return -1;
  return ns;
}

inline void print_line(const std::string& line) {
  std::puts(line.c_str());
  std::fflush(stdout);
}

class Arrivals {
 public:
  void record(std::string_view phase) {
    const auto now = Clock::now();
    std::lock_guard lock(lock_);
    phases_[std::string(phase)].push_back(now);
  }

  void mark(std::string_view name, long long cpu_ns) {
    const auto now = Clock::now();
    std::lock_guard lock(lock_);
    marks_.push_back({std::string(name), now, cpu_ns});
  }

  // One JSON line per phase: round trips in microseconds between successive
  // arrivals; one per mark; then "done".
  void print() const {
    std::lock_guard lock(lock_);
    for (const auto& [phase, times] : phases_) {
      std::string line = "{\"phase\":\"" + phase + "\",\"gaps_us\":[";
      for (std::size_t i = 1; i < times.size(); ++i) {
        if (i > 1) line += ',';
        line += std::to_string(
            std::chrono::duration<double, std::micro>(times[i] - times[i - 1]).count());
      }
      print_line(line + "]}");
    }
    for (const auto& mark : marks_) {
      print_line("{\"mark\":\"" + mark.name +
                 "\",\"monotonic\":" + std::to_string(seconds_since_boot(mark.at)) +
                 ",\"cpu_ns\":" + std::to_string(mark.cpu_ns) + "}");
    }
    print_line("{\"event\":\"done\"}");
  }

  static void print_started() {
    print_line("{\"event\":\"started\",\"monotonic\":" +
               std::to_string(seconds_since_boot(Clock::now())) + "}");
  }

 private:
  struct Mark {
    std::string name;
    Clock::time_point at;
    long long cpu_ns;
  };
  mutable std::mutex lock_;
  std::map<std::string, std::vector<Clock::time_point>> phases_;
  std::vector<Mark> marks_;
};

}  // namespace bench
