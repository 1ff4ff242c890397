#pragma once

// What the page and the engine do once the first document has begun, read
// from the JSON file LUMRA_STANDIN_SCENARIO names:
//
//   {"steps": [{"do": "call", ...}, ...]}
//
// Steps run one after another, each from the message loop:
//   call     {"command", "args" (object, default {}), "data" (the arguments'
//            text as sent, instead of args), "bytes" (array of 0..255: a
//            kind-1 call), "count" (default 1; "$N" in the arguments' text
//            becomes the call's index), "key" ("right" or "wrong"), "label"}
//   raw      {"message": the JSON text posted, "$KEY" and "$WRONG" replaced;
//            ids in the call positions are tracked like a call's}, "label"}
//   wait     {"answers": N, "seconds" (default 30)}: until N calls have had
//            their first answer, or {"labels": [...]}: until every call with
//            those labels has had one; past the time the scenario fails
//   sleep    {"seconds"}
//   request  {"uri", "method" (GET), "headers" {name: value}, "context"
//            (a resource context name, default "other"), "label"}
//   process_failed {"kind" (name or number, default
//            "render_process_exited"), "recover" (default true: wait for
//            the host's Reload or Navigate), "seconds" (default 10)}
//   new_document {}: the page loads itself again
//   close    {}: WM_CLOSE to the parent window, as its close box sends
//
// A scenario that fails logs "scenario_failed" and closes the window, so a
// run never hangs on it; so does one whose first document has not begun
// 30 s after the environment was created.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "webview.hpp"

namespace standin {

class Scenario {
 public:
  // The scenario the environment names, or none.
  static std::unique_ptr<Scenario> load();

  // The web view it plays on; it starts once the first document has begun.
  void attach(ComPtr<WebView> webview);

 private:
  Scenario(nlohmann::json steps, std::string load_error);

  void changed();
  void next_step();
  // Whether the step is done at once; otherwise it waits.
  bool run_step(const nlohmann::json& step);
  void wait_until(std::function<bool()> done, double seconds, std::string what);
  void fail(const std::string& reason);
  void close_window(bool after_failure);

  nlohmann::json steps_;
  std::string load_error_;
  std::size_t step_ = 0;
  bool started_ = false;
  bool ended_ = false;
  ComPtr<WebView> webview_;
  std::function<bool()> waiting_;
  unsigned wait_generation_ = 0;
};

}  // namespace standin
