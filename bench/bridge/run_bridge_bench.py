#!/usr/bin/python3
"""Bridge round-trip benchmark: the shell's bridge against a bare WebKitGTK
reply handler (the floor), each in a real window under Xvfb, on the same page.

Measures, per side: short answers (2000 sequential calls: p50, p99), 1 MiB
answers (MB/s), 200 calls in flight (total time), start-up (process start to
the page's first script) and the process tree's PSS at that moment. Prints
each metric with the shell/floor ratio and the goal it is held to.
Not a test: the numbers depend on the machine.
"""

import argparse
import os
import queue
import statistics
import sys
import threading
import time
import json

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import e2e_harness as h  # noqa: E402

MIB = 1 << 20
BIG_CALLS = 20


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


def read_lines(stream, lines):
    for raw in stream:
        text = raw.decode("utf-8", "replace").strip()
        if text.startswith("{"):
            with_time = (time.monotonic(), text)
            lines.put(with_time)
    lines.put(None)


def one_run(display, home, program, args, timeout):
    env = display.env(home.env(os.environ))
    started_at = time.monotonic()
    process = h.subprocess.Popen([program] + args, env=env, stdout=h.subprocess.PIPE,
                                 stderr=h.subprocess.DEVNULL, start_new_session=True)
    lines = queue.Queue()
    threading.Thread(target=read_lines, args=(process.stdout, lines), daemon=True).start()
    result, phases = {}, {}
    deadline = time.monotonic() + timeout
    try:
        while "big" not in phases or "short" not in phases or "inflight_mark" not in phases:
            try:
                item = lines.get(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                raise h.HarnessError("%s gave no results within %.0fs" % (program, timeout))
            if item is None:
                raise h.HarnessError("%s ended early (code %s)" % (program, process.poll()))
            record = json.loads(item[1])
            if record.get("event") == "started":
                result["startup_ms"] = (record["monotonic"] - started_at) * 1000
                result["pss_mib"] = tree_pss_kib(process.pid) / 1024
            elif "phase" in record:
                if record["phase"].startswith("error"):
                    raise h.HarnessError("the page failed: " + record["phase"])
                phases[record["phase"]] = record["gaps_us"]
        windows = h.wait_for("the window", lambda: display.windows_of(process.pid), 30)
        display.close(windows[0][0])
        process.wait(30)
    finally:
        h.end_program_group(process)

    short = sorted(phases["short"])
    result["short_p50_ms"] = statistics.median(short) / 1000
    result["short_p99_ms"] = short[int(len(short) * 0.99) - 1] / 1000
    big = phases["big"][:BIG_CALLS]
    result["big_mb_s"] = BIG_CALLS * MIB / (sum(big) / 1e6) / 1e6
    result["inflight_ms"] = phases["inflight_mark"][0] / 1000
    return result


METRICS = [
    # key, label, goal as (comparison, ratio) of shell to floor, or None
    ("short_p50_ms", "short answer p50 (ms)", ("<=", 1.3)),
    ("short_p99_ms", "short answer p99 (ms)", None),
    ("big_mb_s", "1 MiB answers (MB/s)", (">=", 0.8)),
    ("inflight_ms", "200 in flight, total (ms)", ("<=", 1.5)),
    ("startup_ms", "start-up to first page script (ms)", None),
    ("pss_mib", "process tree PSS at start-up (MiB)", None),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True, help="the shell's benchmark program")
    parser.add_argument("--floor", required=True, help="the bare WebKitGTK program")
    parser.add_argument("--rounds", type=int, default=6, help="runs per side; medians are shown")
    parser.add_argument("--timeout", type=float, default=180)
    args = parser.parse_args()

    runs = {"floor": [], "shell": []}
    with h.TestHome() as home, h.Display(home.path("home")) as display, \
            h.DevServer(os.path.join(HERE, "page")):
        sides = [("floor", args.floor), ("shell", args.host)]
        for round_number in range(args.rounds):
            # Alternate which side goes first, so neither always runs in the
            # other's wake.
            for side, program in sides if round_number % 2 == 0 else sides[::-1]:
                runs[side].append(one_run(display, home, program, [], args.timeout))
                print("round %d %s done" % (round_number + 1, side), file=sys.stderr, flush=True)

    medians = {side: {key: statistics.median(r[key] for r in results) for key, _, _ in METRICS}
               for side, results in runs.items()}
    print("%-38s %10s %10s %8s  %s" % ("metric (median of %d)" % args.rounds, "floor", "shell",
                                       "ratio", "goal"))
    all_met = True
    for key, label, goal in METRICS:
        floor, shell = medians["floor"][key], medians["shell"][key]
        ratio = shell / floor if floor else float("nan")
        verdict = ""
        if goal:
            met = ratio <= goal[1] if goal[0] == "<=" else ratio >= goal[1]
            all_met &= met
            verdict = "%s %.1fx %s" % (goal[0], goal[1], "met" if met else "MISSED")
        print("%-38s %10.3f %10.3f %7.2fx  %s" % (label, floor, shell, ratio, verdict))
    return 0 if all_met else 1


if __name__ == "__main__":
    sys.exit(main())
