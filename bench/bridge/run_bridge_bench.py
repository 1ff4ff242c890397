#!/usr/bin/python3
"""Bridge benchmark on the real path: the program's fetch_api and post_api,
through its HTTP client to a fast loopback API server, against a bare
WebKitGTK reply handler (the floor) doing the same page-side work, each in a
real window under Xvfb, on the same page.

Rounds alternate which side goes first; every run is a fresh process. Round
trips are timed where the calls arrive natively (the API server, the floor's
handler), not in the page, whose clock moves in whole milliseconds. Per
round the program/floor ratio is taken; the table shows their median and
range. Then the program's peak RSS for one large answer.
Not a test: the numbers depend on the machine, and nothing here fails on them.
"""

import argparse
import json
import os
import queue
import shutil
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import e2e_harness as h  # noqa: E402

MIB = 1 << 20
SPEED = {"mode": "speed", "short_calls": 2000, "big_calls": 20, "post_calls": 20,
         "inflight_calls": 200}


def tree_pss_kib(root):
    """PSS of the process and all its descendants, in KiB."""
    total, pending, seen = 0, [root], set()
    while pending:
        pid = pending.pop()
        if pid in seen:
            continue
        seen.add(pid)
        try:
            with open("/proc/%d/smaps_rollup" % pid) as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
            for task in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/children" % (pid, task)) as children:
                    pending.extend(int(c) for c in children.read().split())
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            continue
    return total


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def read_lines(stream, lines):
    for raw in stream:
        text = raw.decode("utf-8", "replace").strip()
        if text.startswith("{"):
            lines.put(json.loads(text))
    lines.put(None)


class Records:
    """The JSON lines one side's timer prints, read as they come."""

    def __init__(self, stream):
        self.lines = queue.Queue()
        threading.Thread(target=read_lines, args=(stream, self.lines), daemon=True).start()

    def next(self, deadline, who):
        try:
            item = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
        except queue.Empty:
            raise h.HarnessError("%s gave no results in time" % who)
        if item is None:
            raise h.HarnessError("%s ended early" % who)
        return item


def start(args, env, stdin=None, stdout=h.subprocess.PIPE):
    return h.subprocess.Popen(args, env=env, stdin=stdin, stdout=stdout,
                              stderr=h.subprocess.DEVNULL, start_new_session=True)


def one_run(display, home, side, programs, timeout):
    """One fresh process of the side through the page; what its timer saw."""
    env = display.env(home.env(os.environ))
    deadline = time.monotonic() + timeout
    server = None
    try:
        if side == "program":
            # The program's calls are timed where they arrive: at its API server.
            server = start([programs["api"]], env, stdin=h.subprocess.PIPE)
            records = Records(server.stdout)
            if records.next(deadline, "the API server").get("event") != "listening":
                raise h.HarnessError("the API server did not start")
        started_at = time.monotonic()
        process = start([programs[side]], env,
                        stdout=h.subprocess.DEVNULL if server else h.subprocess.PIPE)
        if server:
            server.stdin.write(b"%d\n" % process.pid)
            server.stdin.flush()
        else:
            records = Records(process.stdout)
        result = {"phases": {}, "marks": {}}
        try:
            while True:
                record = records.next(deadline, side)
                if record.get("event") == "started":
                    result["startup_ms"] = (record["monotonic"] - started_at) * 1000
                    result["pss_mib"] = tree_pss_kib(process.pid) / 1024
                elif record.get("event") == "done":
                    break
                elif "phase" in record:
                    result["phases"][record["phase"]] = record["gaps_us"]
                elif "mark" in record:
                    if record["mark"].startswith("error"):
                        raise h.HarnessError("the page failed: " + record["mark"])
                    result["marks"][record["mark"]] = record
            result["peak_rss_mib"] = peak_rss_kib(process.pid) / 1024
            windows = h.wait_for("the window", lambda: display.windows_of(process.pid), 30)
            display.close(windows[0][0])
            process.wait(60)
        finally:
            h.end_program_group(process)
    finally:
        if server:
            h.end_program_group(server)
            # Its port is free again only once it is gone.
            server.wait(30)
    return result


def main_thread_ms_per_call(result, phase, calls):
    marks = result["marks"]
    begin, end = marks[phase + "_begin"]["cpu_ns"], marks[phase + "_end"]["cpu_ns"]
    if begin < 0 or end < 0:
        return float("nan")
    return (end - begin) / 1e6 / calls


def speed_figures(result):
    phases, marks = result["phases"], result["marks"]
    short = sorted(phases["short"])
    big = phases["big"][:SPEED["big_calls"]]
    post = phases["post"][:SPEED["post_calls"]]
    inflight = marks["inflight_end"]["monotonic"] - marks["inflight_begin"]["monotonic"]
    return {
        "short_p50_ms": statistics.median(short) / 1000,
        "short_p99_ms": short[int(len(short) * 0.99) - 1] / 1000,
        "big_mb_s": len(big) * MIB / (sum(big) / 1e6) / 1e6,
        "post_mb_s": len(post) * MIB / (sum(post) / 1e6) / 1e6,
        "inflight_ms": inflight * 1000,
        "post_main_ms": main_thread_ms_per_call(result, "post", SPEED["post_calls"] + 1),
        "big_main_ms": main_thread_ms_per_call(result, "big", SPEED["big_calls"] + 1),
        "short_main_ms": main_thread_ms_per_call(result, "short", SPEED["short_calls"] + 1),
        "startup_ms": result["startup_ms"],
        "pss_mib": result["pss_mib"],
    }


METRICS = [
    # key, label, goal for the program/floor ratio as (comparison, ratio), or None
    ("short_p50_ms", "short GET p50 (ms)", ("<=", 1.6)),
    ("short_p99_ms", "short GET p99 (ms)", None),
    ("big_mb_s", "1 MiB response, fetch_api (MB/s)", (">=", 0.75)),
    ("post_mb_s", "1 MiB request, post_api (MB/s)", (">=", 1.0)),
    ("inflight_ms", "200 in flight, all answered (ms)", ("<=", 1.5)),
    ("post_main_ms", "main thread per 1 MiB post (ms)", None),
    ("big_main_ms", "main thread per 1 MiB answer (ms)", None),
    ("short_main_ms", "main thread per short call (ms)", None),
    ("startup_ms", "start-up to first page call (ms)", None),
    ("pss_mib", "process tree PSS at start-up (MiB)", None),
]


def print_speed_table(runs, rounds):
    figures = {side: [speed_figures(r) for r in results] for side, results in runs.items()}
    print("%-36s %10s %10s %8s %15s  %s" % ("figure (median of %d)" % rounds, "floor", "program",
                                            "ratio", "ratio range", "goal"))
    for key, label, goal in METRICS:
        floor = [f[key] for f in figures["floor"]]
        program = [f[key] for f in figures["program"]]
        ratios = [p / f if f else float("nan") for p, f in zip(program, floor)]
        ratio = statistics.median(ratios)
        verdict = ""
        if goal:
            met = ratio <= goal[1] if goal[0] == "<=" else ratio >= goal[1]
            verdict = "%s %.2fx %s" % (goal[0], goal[1], "met" if met else "missed")
        print("%-36s %10.3f %10.3f %7.2fx %7.2f-%-7.2f  %s" % (
            label, statistics.median(floor), statistics.median(program), ratio, min(ratios),
            max(ratios), verdict))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the program (lumra)")
    parser.add_argument("--api", required=True, help="the benchmark's API server")
    parser.add_argument("--floor", required=True, help="the bare WebKitGTK program")
    parser.add_argument("--rounds", type=int, default=5, help="runs per side; medians are shown")
    parser.add_argument("--huge-mib", type=int, default=512,
                        help="size of the large answer whose peak RSS is measured; 0: none")
    parser.add_argument("--huge-rounds", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=300)
    args = parser.parse_args()
    programs = {"program": args.program, "api": args.api, "floor": args.floor}

    # The program's ports are fixed: a network of our own keeps them apart
    # from anything else on this machine.
    h.isolate_or_say()
    page = tempfile.mkdtemp(prefix="bridge-bench-page-")
    shutil.copy(os.path.join(HERE, "page", "index.html"), page)

    def configure(config):
        with open(os.path.join(page, "config.json"), "w") as out:
            json.dump(config, out)

    runs = {"floor": [], "program": []}
    huge = {"floor": [], "program": []}
    try:
        with h.TestHome() as home, h.Display(home.path("home")) as display, h.DevServer(page):
            sides = ["floor", "program"]
            configure(SPEED)
            for round_number in range(args.rounds):
                # Alternate which side goes first, so neither always runs in
                # the other's wake.
                for side in sides if round_number % 2 == 0 else sides[::-1]:
                    runs[side].append(one_run(display, home, side, programs, args.timeout))
                    print("round %d %s done" % (round_number + 1, side), file=sys.stderr,
                          flush=True)
            if args.huge_mib:
                configure({"mode": "huge", "huge_bytes": args.huge_mib * MIB})
                for round_number in range(args.huge_rounds):
                    for side in sides:
                        result = one_run(display, home, side, programs, args.timeout)
                        marks = result["marks"]
                        result["huge_s"] = (marks["huge_end"]["monotonic"] -
                                            marks["huge_begin"]["monotonic"])
                        huge[side].append(result)
                        print("large answer %d %s done" % (round_number + 1, side),
                              file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(page, ignore_errors=True)

    if args.rounds:
        print_speed_table(runs, args.rounds)
    if args.huge_mib:
        print()
        print("one %d MiB answer: peak RSS of the main process (MiB), /body, time (s)" %
              args.huge_mib)
        for side in ("floor", "program"):
            for result in huge[side]:
                peak = result["peak_rss_mib"]
                print("  %-8s %8.0f MiB  %5.2fx  %6.2f s" % (side, peak, peak / args.huge_mib,
                                                          result["huge_s"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
