/*
 * Plays a JSON list of steps against the single web view it is attached to, driving the page and
 * the web view from tasks posted to the thread's queue. load reads the file named by
 * LUMRA_STANDIN_SCENARIO and arms a start timeout. attach routes the web view's change
 * notifications to changed, which starts the run at the first document and afterwards tests any
 * pending wait condition. next_step runs the step at step_ through run_step: true means move on at
 * once, false means the step advances itself later through wait_until or a sleep timer, or has
 * ended the run. wait_generation_ lets stale timers recognise themselves, and ended_ stops all
 * further work after a failure, a close or the last step.
 */
#include "scenario.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "log.hpp"
#include "text.hpp"

namespace standin {
namespace {

// The position of a name in this table becomes the enum value, so "gpu_process_exited" maps to 6.
constexpr const char* process_failed_kinds[] = {
    "browser_process_exited",      "render_process_exited",       "render_process_unresponsive",
    "frame_render_process_exited", "utility_process_exited",      "sandbox_helper_process_exited",
    "gpu_process_exited",          "ppapi_plugin_process_exited", "ppapi_broker_process_exited",
    "unknown_process_exited"};

std::optional<COREWEBVIEW2_PROCESS_FAILED_KIND> process_failed_kind(const nlohmann::json& kind) {
  // A number is taken as the enum value itself when it is below the table size: 3 is accepted,
  // while 12 falls through and, not being a string, gives nullopt.
  if (kind.is_number_unsigned() && kind.get<unsigned>() < std::size(process_failed_kinds)) {
    return static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind.get<unsigned>());
  }
  if (!kind.is_string()) return std::nullopt;
  for (std::size_t at = 0; at < std::size(process_failed_kinds); ++at) {
    if (kind.get<std::string>() == process_failed_kinds[at]) {
      return static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(at);
    }
  }
  return std::nullopt;
}

// Scans the enum range for the context whose resource_context_name equals the given name; an
// unknown name gives nullopt.
std::optional<COREWEBVIEW2_WEB_RESOURCE_CONTEXT> resource_context(const std::string& name) {
  for (int at = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
       at <= COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER; ++at) {
    const auto context = static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(at);
    if (name == resource_context_name(context)) return context;
  }
  return std::nullopt;
}

// In seconds; milliseconds() turns it into 30000 for the start timer.
constexpr int start_seconds = 30;

unsigned milliseconds(double seconds) {
  // Zero and negative durations become 0, and fractions are truncated: 2.5 seconds gives 2500.
  return seconds <= 0 ? 0 : static_cast<unsigned>(seconds * 1000);
}

// The arguments' text as the page's script would send it.
std::string call_data(const nlohmann::json& step, int index) {
  // A "data" string is used exactly as written, otherwise "args" (by default {}) is dumped; a
  // "data" that is not a string throws, and next_step reports that as a step not understood.
  std::string data = step.contains("data") ? step["data"].get<std::string>()
                                           : dump(step.value("args", nlohmann::json::object()));
  const std::string mark = "$N";
  const std::string number = std::to_string(index);
  // Every "$N" becomes the repetition's index, so data {"n":"$N"} on the third repetition becomes
  // {"n":"2"}.
  for (std::size_t at = data.find(mark); at != std::string::npos;
       at = data.find(mark, at + number.size())) {
    data.replace(at, mark.size(), number);
  }
  return data;
}

// Raw bytes travel as a string of code points 0..255.
std::string byte_text(const nlohmann::json& bytes) {
  std::wstring text;
  // Each value keeps only its low 8 bits (300 becomes 44); UTF-8 then encodes values of 128 and
  // above as two bytes.
  for (const auto& byte : bytes) text.push_back(static_cast<wchar_t>(byte.get<unsigned>() & 0xff));
  return utf8(text);
}

}  // namespace

// Returns null when the variable is unset, and then no start timer is posted. An unreadable file
// or a wrong shape still gives a Scenario, with no steps and an error that is reported once the
// run starts.
std::unique_ptr<Scenario> Scenario::load() {
  const auto path = environment_value(L"LUMRA_STANDIN_SCENARIO");
  if (!path) return nullptr;
  std::ifstream file(std::filesystem::path(*path), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
  std::string error;
  if (!file) {
    error = "cannot read the scenario " + utf8(*path);
  } else if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("steps") ||
             !parsed["steps"].is_array()) {
    error = "the scenario is no JSON object with a steps array";
  }
  log("scenario.loaded",
      {{"path", utf8(*path)}, {"error", error.empty() ? nlohmann::json() : nlohmann::json(error)}});
  nlohmann::json steps = error.empty() ? parsed["steps"] : nlohmann::json::array();
  std::unique_ptr<Scenario> scenario(new Scenario(std::move(steps), std::move(error)));
  // A host that never gets as far as a document must not keep the test
  // waiting for the scenario.
  post_task_after(milliseconds(start_seconds), [scenario = scenario.get()] {
    if (!scenario->started_) {
      scenario->fail("no document began within " + std::to_string(start_seconds) + " s");
    }
  });
  return scenario;
}

Scenario::Scenario(nlohmann::json steps, std::string load_error)
    : steps_(std::move(steps)), load_error_(std::move(load_error)) {}

void Scenario::attach(ComPtr<WebView> webview) {
  // Any later web view is ignored; only the first one drives the scenario.
  if (webview_) return;  // one web view plays the page
  webview_ = std::move(webview);
  webview_->set_observer([this] { changed(); });
}

void Scenario::changed() {
  if (ended_) return;
  if (!started_) {
    // The run begins only once the first document has started on the page.
    if (webview_->page().document() == 0) return;
    started_ = true;
    log("scenario.start", {{"steps", steps_.size()}});
    // The load error is reported from a posted task rather than from inside the observer callback.
    if (!load_error_.empty()) {
      post_task([this] { fail(load_error_); });
    } else {
      post_task([this] { next_step(); });
    }
    return;
  }
  // On every change the pending condition is tested; when it holds, the generation bump makes the
  // pending timeout task return without failing.
  if (waiting_ && waiting_()) {
    waiting_ = nullptr;
    ++wait_generation_;
    ++step_;
    post_task([this] { next_step(); });
  }
}

void Scenario::next_step() {
  if (ended_) return;
  // A closed web view stops the run quietly instead of failing it.
  if (webview_->closed()) {
    ended_ = true;
    log("scenario.stopped", {{"step", step_}, {"reason", "the web view was closed"}});
    return;
  }
  if (step_ >= steps_.size()) {
    ended_ = true;
    log("scenario.done");
    return;
  }
  const nlohmann::json& step = steps_[step_];
  log("scenario.step", {{"index", step_}, {"step", step}});
  bool done = false;
  try {
    done = run_step(step);
  } catch (const nlohmann::json::exception& error) {
    fail(std::string("step not understood: ") + error.what());
    return;
  }
  // run_step may have ended the run through fail or close_window, in which case the step must not
  // advance.
  if (ended_) return;
  if (done) {
    ++step_;
    post_task([this] { next_step(); });
  }
}

bool Scenario::run_step(const nlohmann::json& step) {
  const std::string what = step.at("do").get<std::string>();
  Page& page = webview_->page();
  // The tasks capture this reference so the web view stays alive until they have run.
  ComPtr<WebView> webview = webview_;

  if (what == "call") {
    const std::string command = step.at("command").get<std::string>();
    const std::string label = step.value("label", command);
    // Any "key" value other than "right" sends the wrong key.
    const bool right_key = step.value("key", "right") == "right";
    // When "bytes" is present, every repetition sends the same bytes as kind 1.
    const int kind = step.contains("bytes") ? 1 : 0;
    const int count = step.value("count", 1);
    // Each repetition is its own posted task with index 0 to count-1; a count of 0 posts nothing
    // yet the step still counts as done.
    for (int index = 0; index < count; ++index) {
      const std::string data = kind == 1 ? byte_text(step["bytes"]) : call_data(step, index);
      post_task([webview, label, command, kind, data, right_key, index] {
        webview->deliver_message(
            webview->page().call_message(label, command, kind, data, right_key, index));
      });
    }
    return true;
  }
  if (what == "raw") {
    const std::string label = step.value("label", "raw");
    const std::string message = step.at("message").get<std::string>();
    post_task([webview, label, message] {
      webview->deliver_message(webview->page().raw_message(label, message));
    });
    return true;
  }
  if (what == "wait") {
    const double seconds = step.value("seconds", 30.0);
    if (step.contains("labels")) {
      const auto labels = step["labels"].get<std::vector<std::string>>();
      wait_until(
          [&page, labels] {
            // An empty "labels" list holds at once, so the wait ends immediately.
            return std::all_of(labels.begin(), labels.end(),
                               [&page](const std::string& label) { return page.answered(label); });
          },
          seconds, "waiting for answers to " + dump(step["labels"]));
      return false;
    }
    const int answers = step.at("answers").get<int>();
    // Counts the first answers from every document, the late ones included.
    wait_until([&page, answers] { return page.first_answers() >= answers; }, seconds,
               "waiting for " + std::to_string(answers) + " answers");
    return false;
  }
  if (what == "sleep") {
    // Taking a new generation makes the timer of any earlier wait or sleep ignore itself.
    const unsigned generation = ++wait_generation_;
    post_task_after(milliseconds(step.value("seconds", 1.0)), [this, generation] {
      if (generation != wait_generation_ || ended_) return;
      // The step advances directly from the timer task, with no extra post.
      ++step_;
      next_step();
    });
    return false;
  }
  if (what == "request") {
    HeaderList headers;
    const nlohmann::json header_object = step.value("headers", nlohmann::json::object());
    for (const auto& [name, value] : header_object.items()) {
      // Each header value must be a JSON string, otherwise get throws and the step is reported as
      // not understood.
      headers.emplace_back(wide(name), wide(value.get<std::string>()));
    }
    const auto context = resource_context(step.value("context", "other"));
    if (!context) {
      fail("no resource context " + step.value("context", "other"));
      return false;
    }
    // The request is delivered synchronously, so the step is done as soon as this call returns.
    webview_->deliver_request(step.value("label", "request"),
                              wide(step.at("uri").get<std::string>()),
                              wide(step.value("method", "GET")), std::move(headers), *context);
    return true;
  }
  if (what == "process_failed") {
    const auto kind =
        process_failed_kind(step.value("kind", nlohmann::json("render_process_exited")));
    if (!kind) {
      fail("no process failure kind " + dump(step.value("kind", nlohmann::json())));
      return false;
    }
    // The document counter is taken before the failure so that recovery is recognised only by a
    // newer document.
    const int before = page.document();
    webview_->fail_process(*kind);
    // With "recover" false, the step is done right after the failure is raised.
    if (!step.value("recover", true)) return true;
    // Recovery means a newer document that is also live; the default limit is 10 seconds.
    wait_until([&page, before] { return page.document() > before && page.live(); },
               step.value("seconds", 10.0),
               "waiting for Reload or Navigate after the process failure");
    return false;
  }
  if (what == "new_document") {
    const int before = page.document();
    // A new document begins later at the current source, caused by the page; the step waits only
    // for the counter to rise.
    webview_->begin_document_later(webview_->source(), "page");
    wait_until([&page, before] { return page.document() > before; }, step.value("seconds", 10.0),
               "waiting for the new document");
    return false;
  }
  if (what == "close") {
    // Returning false here leaves step_ where it is; close_window has already ended the run.
    close_window(false);
    return false;
  }
  // An unknown "do" value fails the run.
  fail("no step \"" + what + "\"");
  return false;
}

void Scenario::wait_until(std::function<bool()> done, double seconds, std::string what) {
  // The generation is bumped even when the condition already holds, so no earlier timer can fire
  // on this step.
  const unsigned generation = ++wait_generation_;
  if (done()) {
    ++step_;
    post_task([this] { next_step(); });
    return;
  }
  // Stored for changed() to test on each later change of the web view.
  waiting_ = std::move(done);
  post_task_after(milliseconds(seconds), [this, generation, seconds, what = std::move(what)] {
    // The timeout fails the run only if this same wait is still pending and the run has not ended.
    if (generation != wait_generation_ || ended_ || !waiting_) return;
    waiting_ = nullptr;
    fail(what + ": not done within " + std::to_string(seconds) + " s");
  });
}

void Scenario::fail(const std::string& reason) {
  // Only the first failure is logged; every later failure is ignored once the run has ended.
  if (ended_) return;
  log("scenario_failed", {{"step", step_}, {"reason", reason}});
  close_window(true);
}

void Scenario::close_window(bool after_failure) {
  // The run is marked ended and the pending wait cleared before the close is posted, so no timer
  // or change can advance it any further.
  ended_ = true;
  waiting_ = nullptr;
  log("scenario.close", {{"after_failure", after_failure}});
  // WM_CLOSE is posted to the parent window only when a web view is attached and still open.
  if (webview_ && !webview_->closed()) PostMessageW(webview_->parent(), WM_CLOSE, 0, 0);
}

}  // namespace standin
