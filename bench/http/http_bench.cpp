// Round trips on loopback through our client, and through libcurl where it is installed, each
// with a new connection per request. Prints requests per second, heap use per request, and the
// ratio of our rate to libcurl's.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <http/client.hpp>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "heap_counter.hpp"
#include "loopback_server.hpp"

#ifdef HTTP_BENCH_WITH_CURL
#include <curl/curl.h>

#include "curl_client.hpp"
#endif

namespace {

using http_bench::LoopbackServer;

constexpr std::size_t kSmall = 100;
constexpr std::size_t kLarge = 1024 * 1024;

// Gives the body, or nothing when the exchange failed.
using Exchange =
    std::function<std::optional<std::string>(const std::string& url, const std::string* body)>;

std::optional<std::string> lumra_exchange(const std::string& url, const std::string* body) {
  auto request = http::http_new_request(body ? http::Method::post : http::Method::get, url);
  if (body) {
    request = http::http_add_header(std::move(request), "Content-Type", "application/json");
    request = http::http_set_body(std::move(request), *body);
  }
  auto response = http::http_send(std::move(request));
  if (!response) return std::nullopt;
  return std::move(response->body);
}

// POST sends a body of the same size as the answer's.
void round_trip(benchmark::State& state, const Exchange& exchange, bool post, std::size_t size) {
  LoopbackServer server;
  const std::string url = server.url(size);
  const std::string body(size, 'y');
  const auto before = http_bench::heap_use();
  for (auto _ : state) {
    auto answer = exchange(url, post ? &body : nullptr);
    if (!answer || answer->size() != size) {
      state.SkipWithError("exchange failed");
      break;
    }
    benchmark::DoNotOptimize(answer->data());
  }
  const auto after = http_bench::heap_use();
  const auto requests = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size * (post ? 2 : 1)));
  state.counters["heap_bytes/req"] = static_cast<double>(after.bytes - before.bytes) / requests;
  state.counters["allocs/req"] =
      static_cast<double>(after.allocations - before.allocations) / requests;
}

// Remembers each run's request rate so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      auto rate = run.counters.find("items_per_second");
      if (!run.error_occurred && rate != run.counters.end())
        rates_[run.benchmark_name()] = rate->second;
    }
  }

  void print_ratios() const {
    for (const auto& [name, rate] : rates_) {
      if (name.rfind("lumra/", 0) != 0) continue;
      auto curl = rates_.find("libcurl/" + name.substr(6));
      if (curl == rates_.end()) continue;
      std::printf("%-28s lumra %9.0f req/s  libcurl %9.0f req/s  ratio %.2f\n",
                  name.substr(6).c_str(), rate, curl->second, rate / curl->second);
    }
  }

 private:
  std::map<std::string, double> rates_;
};

// Each case once per client, side by side, so that drift in the machine's load over the run
// falls on both alike.
void register_all(const std::vector<std::pair<std::string, Exchange>>& clients) {
  for (bool post : {false, true}) {
    for (std::size_t size : {kSmall, kLarge}) {
      for (const auto& [client, exchange] : clients) {
        const std::string name =
            client + "/" + (post ? "post" : "get") + "/" + std::to_string(size);
        benchmark::RegisterBenchmark(name.c_str(), [exchange, post, size](benchmark::State& state) {
          round_trip(state, exchange, post, size);
        })->UseRealTime();
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, Exchange>> clients{{"lumra", lumra_exchange}};
#ifdef HTTP_BENCH_WITH_CURL
  curl_global_init(CURL_GLOBAL_DEFAULT);
  clients.emplace_back("libcurl", http_bench::curl_exchange);
#endif
  register_all(clients);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef HTTP_BENCH_WITH_CURL
  std::printf("\nrequests per second, lumra against libcurl (above 1: lumra is faster)\n");
  reporter.print_ratios();
  curl_global_cleanup();
#else
  std::printf("\nlibcurl not found at build time: no comparison\n");
#endif
  benchmark::Shutdown();
  return 0;
}
