#!/usr/bin/python3
"""Every page call settles, through the program's real window.

The page's first document checks texts with lone surrogates, 100,000 posts
that are no call of its own (the program's memory before and after, which it
asks of this driver through the API), and 50 exchanges that hang beside a
short call, then reports. The driver kills the web process under it; the
window must say so on stderr and load the page again, and the second
document checks that its calls are answered while the dead one's go nowhere.
"""

import argparse
import json
import os
import signal
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "program"))

import e2e_harness as h  # noqa: E402
import run_e2e  # noqa: E402
from scripted_api import ScriptedApi, response  # noqa: E402

CRASH_TEXT = "the web process of window `main` crashed; loading the page again"
HANG_LIMIT = 120  # seconds a hung exchange waits at most, so the server always ends


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--frontend", required=True)
    parser.add_argument("--report-timeout", type=float, default=240)
    return parser.parse_args()


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise h.HarnessError("no VmRSS for process %d" % pid)


def processes():
    """(pid, parent pid, command name) of every process."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                text = stat.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        parent = int(text[text.rindex(")") + 2:].split()[1])
        found.append((int(entry), parent, name))
    return found


def web_processes(root):
    """The WebKit web processes among the descendants of root."""
    table = processes()
    family, grew = {root}, True
    while grew:
        grew = False
        for pid, parent, _ in table:
            if parent in family and pid not in family:
                family.add(pid)
                grew = True
    return [pid for pid, _, name in table if pid in family and name.startswith("WebKitWebProces")]


class SettleApi(ScriptedApi):
    """The scripted API, with what this page asks of the driver."""

    def __init__(self):
        super().__init__()
        self.lock = threading.Lock()
        self.program_pid = None
        self.loads = 0
        self.hanging = 0
        self.release = threading.Event()
        self.targets = []

    def answer(self, target, head, body):
        path = target.split("?", 1)[0]
        with self.lock:
            self.targets.append(target)
        if path == "/api/load":
            with self.lock:
                self.loads += 1
                return response(200, "OK", str(self.loads).encode())
        if path == "/api/rss":
            return response(200, "OK", str(rss_kib(self.program_pid)).encode())
        if path == "/api/hang":
            # Takes the request and answers nothing until released.
            with self.lock:
                self.hanging += 1
            self.release.wait(HANG_LIMIT)
            with self.lock:
                self.hanging -= 1
            return response(200, "OK", b"late")
        if path == "/api/hanging":
            with self.lock:
                return response(200, "OK", str(self.hanging).encode())
        if path == "/api/release":
            self.release.set()
            return response(200, "OK", b"released")
        if path == "/api/seen":
            with self.lock:
                return response(200, "OK", json.dumps(self.targets).encode())
        return super().answer(target, head, body)


def wait_report(dev, count, timeout, program):
    def arrived():
        if program.poll() is not None:
            raise h.HarnessError("the program ended (code %d) before report %d"
                                 % (program.returncode, count))
        return len(dev.reports) >= count
    h.wait_for("report %d from the page" % count, arrived, timeout, 0.1)
    return dev.reports[count - 1]


def run(args, results):
    os.makedirs(args.artifacts, exist_ok=True)
    with h.TestHome() as home, h.Display(args.artifacts, log_name=args.name) as display, \
            h.DevServer(args.frontend) as dev, SettleApi() as api:
        env = display.env(home.env(os.environ))
        program = h.start_program(args.program, env, args.artifacts, args.name)
        api.program_pid = program.pid
        try:
            run_e2e.check_page_report(results, wait_report(dev, 1, args.report_timeout, program))

            victims = web_processes(program.pid)
            results.add("the page's web process found", bool(victims), str(victims))
            for pid in victims:
                os.kill(pid, signal.SIGKILL)
            told = h.wait_for(
                "the crash on stderr",
                lambda: CRASH_TEXT in h.read_log(args.artifacts, args.name, "stderr"), 30)
            results.add("stderr tells of the crash", told)

            run_e2e.check_page_report(results, wait_report(dev, 2, args.report_timeout, program))
            window_id, _ = run_e2e.main_window(display, program, "Lumra")
            run_e2e.screenshot_and_close(results, display, window_id, args)
            run_e2e.check_exit(results, program, 0)
        finally:
            api.release.set()
            h.end_program_group(program)
        stderr = h.read_log(args.artifacts, args.name, "stderr")
        results.add("the crash is told once", stderr.count(CRASH_TEXT) == 1,
                    "%d times" % stderr.count(CRASH_TEXT))


if __name__ == "__main__":
    sys.exit(run_e2e.main(parse_args, run))
