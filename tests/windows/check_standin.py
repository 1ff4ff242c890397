#!/usr/bin/python3
"""The stand-in WebView2 engine itself, driven by standin_host.exe: the
checks the shell's tests rely on must fire when a host gets things wrong
(an answer that is no JSON, a call from another thread, an answer for a
document that is gone, a wrong key), a scenario that cannot finish must say
so and close the window, and without a runtime the loader must say so too.

  check_standin.py --prefix DIR HOST_EXE STANDIN_DLL WORK_DIR
"""

import argparse
import json
import os
import sys

import standin_run
import winetools

SCENARIO = {"steps": [
    {"do": "call", "command": "echo", "args": {"n": 1}, "label": "echo"},
    {"do": "call", "command": "echo", "key": "wrong", "label": "wrong key"},
    {"do": "raw", "message": "\"no call at all\"", "label": "no call"},
    {"do": "raw", "message": "[\"$KEY\", \"echo\", 4000000001, 4000000002, 0, \"{}\"]",
     "label": "raw call"},
    {"do": "call", "command": "bad_json", "label": "bad json"},
    {"do": "call", "command": "off_thread", "label": "off thread"},
    {"do": "call", "command": "refuse", "label": "refuse"},
    {"do": "call", "command": "echo", "args": {"i": "$N"}, "count": 5, "label": "burst"},
    {"do": "call", "command": "echo", "bytes": [0, 1, 255], "label": "bytes"},
    {"do": "wait", "answers": 11, "seconds": 30},
    {"do": "request", "uri": "http://orrel.localhost/x.png", "context": "image",
     "headers": {"Origin": "http://localhost:8080"}, "label": "own scheme"},
    {"do": "request", "uri": "http://elsewhere.example/x.png", "label": "unfiltered"},
    {"do": "call", "command": "slow", "label": "slow"},
    {"do": "process_failed", "kind": "render_process_exited"},
    {"do": "sleep", "seconds": 1},
    {"do": "call", "command": "echo", "args": {"after": "reload"}, "label": "after reload"},
    {"do": "wait", "answers": 13, "seconds": 30},
    {"do": "new_document"},
    {"do": "close"},
]}


def answers_by_label(run):
    found = {}
    for line in run.events("page.answer"):
        found.setdefault(line.get("label"), []).append(line)
    return found


def check_main_run(checks, run):
    checks.equal(run.code, 0, "exit code")
    checks.expect(not run.events("scenario_failed"), "the scenario failed: %s" %
                  run.events("scenario_failed"))
    checks.expect(run.first("scenario.close"), "the scenario did not reach its close step")
    checks.expect(run.first("controller.Close"), "the host's Close() was not recorded")
    answers = answers_by_label(run)

    echo = answers.get("echo", [])
    checks.expect(len(echo) == 1 and echo[0]["outcome"] == "resolved" and
                  echo[0]["value"] == '{"n":1}', "echo: %s" % echo)
    for unanswered in ("wrong key", "no call"):
        checks.expect(unanswered not in answers, "%s was answered: %s" %
                      (unanswered, answers.get(unanswered)))
    raw = answers.get("raw call", [])
    checks.expect(len(raw) == 1 and raw[0]["id"] == 4000000001, "raw call: %s" % raw)

    invalid = [line for line in run.events("webview.PostWebMessageAsJson") if not line["valid"]]
    checks.expect(len(invalid) == 1 and invalid[0]["json"] == "[1, not json",
                  "invalid JSON was not refused and recorded: %s" % invalid)
    checks.equal([a["value"] for a in answers.get("bad json", [])], ["refused"],
                 "the host's view of the invalid JSON post")
    checks.equal([a["outcome"] for a in answers.get("refuse", [])], ["rejected"], "refuse")

    off = run.events("off_thread")
    checks.expect(len(off) == 1 and off[0]["method"] == "PostWebMessageAsJson",
                  "the call from another thread was not recorded once: %s" % off)
    checks.equal([a["value"] for a in answers.get("off thread", [])], ["refused"],
                 "the host's view of its call from another thread")

    burst = answers.get("burst", [])
    checks.equal(sorted((a["index"], a["value"]) for a in burst),
                 [(i, '{"i":"%d"}' % i) for i in range(5)], "burst answers")
    checks.equal([a["value"] for a in answers.get("bytes", [])], ["\x00\x01\xff"],
                 "a kind-1 call's data")

    requests = {line["label"]: line for line in run.events("page.request")}
    own = requests.get("own scheme", {})
    response = own.get("response") or {}
    checks.expect(own.get("delivered") and response.get("status") == 200 and
                  response.get("body") == "served by the host" and
                  ["Access-Control-Allow-Origin", "http://localhost:8080"] in
                  response.get("headers", []), "own-scheme request: %s" % own)
    checks.equal(requests.get("unfiltered", {}).get("delivered"), False,
                 "a request no filter takes was delivered")

    checks.equal([a["outcome"] for a in answers.get("slow", [])], ["late"],
                 "the answer for the failed document")
    checks.expect(run.first("webview.Reload"), "the host's Reload was not recorded")
    documents = run.events("page.document")
    checks.equal([d["document"] for d in documents], [1, 2, 3], "documents")
    checks.expect(all(d["has_key"] and d["key_length"] == 20 for d in documents),
                  "a document without the key: %s" % documents)
    checks.equal([a["outcome"] for a in answers.get("after reload", [])], ["resolved"],
                 "the call after the reload")

    scripts = run.events("webview.AddScriptToExecuteOnDocumentCreated")
    checks.equal(len(scripts), 2, "start-up scripts")
    text = json.dumps([line for line in run.lines if line not in scripts])
    checks.expect("standinhostkey000001" not in text, "the key shows outside the IPC script")
    checks.expect(not run.events("not_implemented") and not run.events("query_interface_refused"),
                  "unexpected refusals: %s" % (run.events("not_implemented") +
                                               run.events("query_interface_refused")))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("host")
    parser.add_argument("dll")
    parser.add_argument("work")
    options = parser.parse_args()

    checks = standin_run.Checks("check_standin")
    with winetools.VirtualDisplay() as screen, standin_run.kept_wineserver(options.prefix):
        last = run_all(options, screen.display, checks)
    return checks.report(last)


def run_all(options, display, checks):
    """The runs, each only while the ones before passed; the last run."""
    folder = os.path.join(options.work, "host")
    exe = standin_run.prepare_folder(folder, options.host, options.dll)

    def run(scenario, **extra):
        return standin_run.run(options.prefix, exe, folder, scenario, display=display,
                               stop_server=False, **extra)

    last = run(SCENARIO)
    check_main_run(checks, last)
    if checks.failures:
        return last

    # A wait that cannot end fails the scenario and closes the window.
    last = run({"steps": [{"do": "call", "command": "echo", "key": "wrong"},
                          {"do": "wait", "answers": 1, "seconds": 1}]})
    failed = last.events("scenario_failed")
    checks.expect(len(failed) == 1 and "waiting for 1 answers" in failed[0]["reason"],
                  "a stuck wait: %s" % failed)
    checks.equal(last.code, 0, "exit code after the failed scenario closed the window")
    if checks.failures:
        return last

    last = run(None, extra_env={"LUMRA_STANDIN_NO_RUNTIME": "1"})
    checks.equal(last.code, 7, "the host's exit code when the version query fails")
    query = last.first("loader.GetAvailableCoreWebView2BrowserVersionString")
    checks.expect(query and query["runtime"] is False, "no-runtime query: %s" % query)
    return last


if __name__ == "__main__":
    sys.exit(main())
