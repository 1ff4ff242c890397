#!/usr/bin/python3
"""lumra.exe under wine on the stand-in WebView2 engine: the stand-in plays
the page (calls over the wire, an own-scheme request, a renderer failure, a
new document) and records what the shell did; the test API answers on port
3000. Checked afterwards: the answers, what the API server saw, the engine
set-up (data folder, address, start-up scripts, bounds at 96 and 144 DPI),
that the key stays inside the IPC script, that no engine call came from
another thread, and that closing the window ends the process with 0 after
the shell closed the web view.

  check_engine_host.py --prefix DIR LUMRA_EXE STANDIN_DLL WORK_DIR
"""

import argparse
import json
import os
import re
import subprocess
import sys

import api_server
import standin_run
import winetools

ORIGIN = "http://localhost:8080"
POST_BODY = '{"a":1,"text":"grüße ✓"}'
BURST = 50

MAIN_SCENARIO = {"steps": [
    {"do": "call", "command": "fetch_api", "args": {"endpoint": "/items"}, "label": "fetch"},
    {"do": "call", "command": "post_api", "args": {"endpoint": "/echo", "body": POST_BODY},
     "label": "post"},
    {"do": "call", "command": "x", "args": {}, "label": "unknown command"},
    {"do": "call", "command": "plugin:app|version", "args": {}, "label": "built-in command"},
    {"do": "call", "command": "fetch_api", "args": {"endpoint": "/items"}, "key": "wrong",
     "label": "wrong key"},
    {"do": "raw", "message": "\"no call at all\"", "label": "no call"},
    {"do": "raw", "message": "{\"cmd\": \"fetch_api\"}", "label": "no call"},
    {"do": "call", "command": "fetch_api", "args": {"endpoint": "/items"},
     "label": "after wrong key"},
    {"do": "call", "command": "fetch_api", "args": {"endpoint": "/n/$N"}, "count": BURST,
     "label": "burst"},
    {"do": "wait", "labels": ["fetch", "post", "unknown command", "built-in command",
                              "after wrong key", "burst"], "seconds": 60},
    {"do": "request", "uri": "http://orrel.localhost/missing.png", "context": "image",
     "headers": {"Origin": ORIGIN, "Accept": "image/*"}, "label": "missing asset"},
    {"do": "call", "command": "fetch_api", "args": {"endpoint": "/slow"},
     "label": "in flight at the failure"},
    {"do": "process_failed", "kind": "render_process_exited", "seconds": 15},
    {"do": "call", "command": "fetch_api", "args": {"endpoint": "/items"},
     "label": "after the failure"},
    {"do": "wait", "labels": ["after the failure"], "seconds": 30},
    # Long enough for the slow answer to come back, if it does.
    {"do": "sleep", "seconds": api_server.SLOW_SECONDS + 1},
    {"do": "new_document"},
    {"do": "call", "command": "fetch_api", "args": {"endpoint": "/items"},
     "label": "after the new document"},
    {"do": "wait", "labels": ["after the new document"], "seconds": 30},
    {"do": "close"},
]}

# The shell answers these with a value; the rest of the labels are checked
# on their own.
ANSWERS = [
    ("fetch", "resolved", api_server.ITEMS.decode()),
    ("post", "resolved", api_server.echo_body("POST", "application/json",
                                              POST_BODY.encode()).decode()),
    ("unknown command", "rejected", "Command x not found"),
    ("built-in command", "rejected", "Command plugin:app|version not allowed by ACL"),
    ("after wrong key", "resolved", api_server.ITEMS.decode()),
    ("after the failure", "resolved", api_server.ITEMS.decode()),
    ("after the new document", "resolved", api_server.ITEMS.decode()),
]

KEY_LINE = re.compile(r'const key = "([^"\\]{20})";')


def answers_by_label(run):
    found = {}
    for line in run.events("page.answer"):
        found.setdefault(line.get("label"), []).append(line)
    return found


def check_ending(checks, run):
    checks.equal(run.code, 0, "exit code after the window was closed")
    checks.expect(not run.events("scenario_failed"),
                  "the scenario failed: %s" % run.events("scenario_failed"))
    checks.expect(run.first("scenario.close"), "the scenario never reached its close step")
    checks.expect(run.first("controller.Close"), "the shell never called the controller's Close")
    checks.expect(not run.events("off_thread"),
                  "engine calls off the UI thread: %s" % run.events("off_thread"))
    checks.expect(not run.events("after_close"),
                  "engine calls after Close: %s" % run.events("after_close"))


def check_bounds(checks, run, width, height):
    bounds = run.events("controller.put_Bounds")
    if checks.expect(bounds, "the shell never set the web view's bounds"):
        last = bounds[-1]
        checks.equal(last["value"], [0, 0, width, height], "the web view's last bounds")
        checks.equal(last["parent_client"], [width, height], "the window's client area")


def check_set_up(checks, run):
    created = run.first("loader.CreateCoreWebView2EnvironmentWithOptions")
    if checks.expect(created, "no environment was created"):
        local = created["local_app_data"] or ""
        folder = created["user_data_folder"] or ""
        checks.expect(folder.lower() == (local + "\\com.tolvanic.lumra").lower(),
                      "data folder %r, expected com.tolvanic.lumra under %r" % (folder, local))
        checks.expect(created["apartment"] in ("sta", "main_sta"),
                      "the environment was created in a %s apartment" % created["apartment"])
    navigations = run.events("webview.Navigate")
    checks.expect(navigations and navigations[0]["uri"] == ORIGIN + "/",
                  "first navigation: %s" % navigations[:1])
    scripts = run.events("webview.AddScriptToExecuteOnDocumentCreated")
    key = None
    if checks.equal(len(scripts), 2, "start-up scripts added"):
        first_navigation = navigations[0]["t"] if navigations else float("inf")
        checks.expect(all(s["t"] <= first_navigation for s in scripts),
                      "a start-up script came after the navigation")
        found = KEY_LINE.search(scripts[0]["text"])
        if checks.expect(found, "the first start-up script has no key line"):
            key = found.group(1)
    documents = run.events("page.document")
    checks.expect(documents and all(d["has_key"] for d in documents),
                  "a document without the key: %s" % documents)
    return key


def check_key_kept(checks, run, key, api):
    if not key:
        return
    ipc_script = run.events("webview.AddScriptToExecuteOnDocumentCreated")[0]
    others = json.dumps([line for line in run.lines if line is not ipc_script])
    checks.expect(key not in others, "the key shows outside the IPC script (in the bundle, an "
                  "address, folder, option, setting or answer)")
    checks.expect(key not in repr(api.requests), "the key reached the API server")


def check_answers(checks, run, api):
    answers = answers_by_label(run)
    for label, outcome, value in ANSWERS:
        seen = [(a["outcome"], a["value"]) for a in answers.get(label, [])]
        checks.equal(seen, [(outcome, value)], "the answer to %r" % label)
    for label in ("wrong key", "no call"):
        checks.expect(label not in answers, "%r was answered: %s" % (label, answers.get(label)))
    burst = sorted((a["index"], a["outcome"], a["value"]) for a in answers.get("burst", []))
    checks.equal(burst, [(i, "resolved", "item %d" % i) for i in range(BURST)],
                 "the %d calls in flight at once" % BURST)
    stray = [a for a in run.events("page.answer")
             if a["outcome"] in ("unknown", "duplicate", "not_an_answer")]
    checks.expect(not stray, "answers that match no call once: %s" % stray)
    invalid = [p for p in run.events("webview.PostWebMessageAsJson") if not p["valid"]]
    checks.expect(not invalid, "the shell posted text that is no JSON: %s" % invalid)
    # The call in flight when the renderer failed belongs to a document that
    # is gone: no answer, or one recorded as late.
    in_flight = [a["outcome"] for a in answers.get("in flight at the failure", [])]
    checks.expect(in_flight in ([], ["late"]),
                  "the call of the failed document: %s" % in_flight)
    if in_flight:
        print("note: the shell still answered the failed document's call (recorded as late)")

    checks.equal(len(api.seen("GET", "/api/items")), 4, "GET /api/items requests")
    posts = api.seen("POST", "/api/echo")
    if checks.equal(len(posts), 1, "POST /api/echo requests"):
        checks.equal(posts[0]["headers"].get("content-type"), "application/json",
                     "the POST's Content-Type")
        checks.equal(posts[0]["body"], POST_BODY.encode(), "the POST's body")
    checks.equal(sorted(r["path"] for r in api.requests if r["path"].startswith("/api/n/")),
                 sorted("/api/n/%d" % i for i in range(BURST)), "the burst's requests")


def check_own_scheme(checks, run):
    requests = {line["label"]: line for line in run.events("page.request")}
    missing = requests.get("missing asset", {})
    if not checks.expect(missing.get("delivered"), "the own-scheme request reached no handler "
                         "(no matching filter): %s" % missing):
        return
    response = missing.get("response")
    if not checks.expect(response, "the shell put no response for the own-scheme request"):
        return
    checks.equal(response["status"], 500, "the missing asset's status")
    checks.equal(response["body"], "asset not found: missing.png", "the missing asset's body")
    allowed = [value for name, value in response["headers"]
               if name.lower() == "access-control-allow-origin"]
    checks.equal(allowed, [ORIGIN], "Access-Control-Allow-Origin")


def check_recovery(checks, run):
    failed = run.first("webview.process_failed")
    if not checks.expect(failed, "no process failure was raised"):
        return
    recovered = [line for line in run.lines
                 if line["event"] in ("webview.Reload", "webview.Navigate") and
                 line["t"] >= failed["t"]]
    checks.expect(recovered, "the shell neither reloaded nor navigated after the renderer failed")
    checks.equal([d["document"] for d in run.events("page.document")], [1, 2, 3],
                 "documents (first load, after the failure, the page's own reload)")


def run_main(prefix, lumra, dll, work, display, checks):
    folder = os.path.join(work, "main")
    exe = standin_run.prepare_folder(folder, lumra, dll)
    with api_server.ApiServer() as api:
        run = standin_run.run(prefix, exe, folder, MAIN_SCENARIO, display=display,
                              stop_server=False)
    check_ending(checks, run)
    check_bounds(checks, run, 1200, 800)
    key = check_set_up(checks, run)
    check_key_kept(checks, run, key, api)
    check_answers(checks, run, api)
    check_own_scheme(checks, run)
    check_recovery(checks, run)
    return run


def set_dpi(prefix, display, dpi):
    """Wine takes the desktop's DPI from this setting at each process start."""
    desktop = r"HKCU\Control Panel\Desktop"
    if dpi is None:
        args = ["reg", "delete", desktop, "/v", "LogPixels", "/f"]
    else:
        args = ["reg", "add", desktop, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"]
    winetools.run_wine(prefix, args, 60, display=display, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def run_scaled(prefix, lumra, dll, work, display, checks):
    """At 144 DPI (150 %) the web view fills a client area half as large again."""
    folder = os.path.join(work, "dpi144")
    exe = standin_run.prepare_folder(folder, lumra, dll)
    set_dpi(prefix, display, 144)
    try:
        run = standin_run.run(prefix, exe, folder,
                              {"steps": [{"do": "sleep", "seconds": 0.5}, {"do": "close"}]},
                              display=display, stop_server=False)
    finally:
        set_dpi(prefix, display, None)
    check_ending(checks, run)
    check_bounds(checks, run, 1800, 1200)
    return run


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("lumra")
    parser.add_argument("dll")
    parser.add_argument("work")
    options = parser.parse_args()

    checks = standin_run.Checks("check_engine_host")
    failed_run = None
    # Large enough for a 1200 by 800 window at 150 %.
    with winetools.VirtualDisplay(window_manager=True, size="2560x1600x24") as screen, \
            standin_run.kept_wineserver(options.prefix):
        for step in (run_main, run_scaled):
            before = len(checks.failures)
            run = step(options.prefix, options.lumra, options.dll, options.work, screen.display,
                       checks)
            if len(checks.failures) > before and failed_run is None:
                failed_run = run
    return checks.report(failed_run)


if __name__ == "__main__":
    sys.exit(main())
