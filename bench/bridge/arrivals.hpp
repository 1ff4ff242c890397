#pragma once

// Timing for the bridge benchmark, taken where the calls arrive: for calls
// made one after another, the gap between two arrivals is one whole round
// trip. (Page timers are clamped to whole milliseconds, far too coarse.)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since_boot(Clock::time_point at) {
  // steady_clock is CLOCK_MONOTONIC here, the clock the driver's
  // time.monotonic() reads.
  return std::chrono::duration<double>(at.time_since_epoch()).count();
}

class Arrivals {
 public:
  void record(const std::string& phase) { phases_[phase].push_back(Clock::now()); }

  // One JSON line per phase: round trips in microseconds between successive
  // arrivals; marks: the first and the last arrival.
  void print() const {
    for (const auto& [phase, times] : phases_) {
      std::string line = "{\"phase\":\"" + phase + "\",\"gaps_us\":[";
      for (std::size_t i = 1; i < times.size(); ++i) {
        if (i > 1) line += ',';
        line += std::to_string(
            std::chrono::duration<double, std::micro>(times[i] - times[i - 1]).count());
      }
      line += "]}";
      std::puts(line.c_str());
    }
    std::fflush(stdout);
  }

  static void print_started() {
    const std::string line =
        "{\"event\":\"started\",\"monotonic\":" + std::to_string(seconds_since_boot(Clock::now())) +
        "}";
    std::puts(line.c_str());
    std::fflush(stdout);
  }

 private:
  std::map<std::string, std::vector<Clock::time_point>> phases_;
};

// The benchmark's 1 MiB answer as one JSON string value.
inline std::string big_answer_json() {
  std::string json = "\"";
  for (int i = 0; i < (1 << 20); ++i) json += static_cast<char>('a' + i % 26);
  json += '"';
  return json;
}

}  // namespace bench
