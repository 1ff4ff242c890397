// The shell side of the bridge benchmark: the real shell with one window on
// the benchmark page and an application handler that answers at once.

#include <memory>
#include <orrel/ipc.hpp>
#include <orrel/thread.hpp>
#include <string>

#include "arrivals.hpp"
#include "stand_in_host.hpp"

namespace {

using stand_in::answer;
using stand_in::text_arg;

struct Bench {
  bench::Arrivals arrivals;
  std::string big = bench::big_answer_json();
};

orrel::CommandHandler bench_handler(std::shared_ptr<Bench> bench) {
  return [bench](orrel::CommandRequest request) {
    const std::string& command = request.message.command;
    bench->arrivals.record(text_arg(request, "phase"));
    if (command == "started") {
      bench::Arrivals::print_started();
      answer(request, orrel::ResponseBody{"null"});
    } else if (command == "big") {
      answer(request, orrel::ResponseBody{bench->big});
    } else if (command == "done") {
      bench->arrivals.print();
      answer(request, orrel::ResponseBody{"null"});
    } else if (command == "echo") {
      answer(request, *orrel::encode_json_string(text_arg(request, "text")));
    } else {
      return false;
    }
    return true;
  };
}

void bench_main() {
  stand_in::run(bench_handler(std::make_shared<Bench>()), stand_in::context("bridge bench"));
}

}  // namespace

int main() {
  return orrel::run_main(bench_main);
}
