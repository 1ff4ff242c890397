#!/usr/bin/python3
"""End-to-end test of the permission test from a real page of the program.

The page (page/, served at http://localhost:8080/) invokes every built-in
command, the channel-data fetch and the two bridge commands, and reports.
Then this driver drags the page's drag region with the real pointer and
double-clicks it, and checks from outside that the window neither moved nor
changed size nor was maximized; the page reports that the presses reached it.
Last it closes the window through the window manager and checks exit code 0.

Exit status 0 when every check passed.
"""

import argparse
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import e2e_harness as h  # noqa: E402
import run_e2e  # noqa: E402
from run_e2e import check_exit, check_page_report, main_window, screenshot_and_close  # noqa: E402

TITLE = "Lumra"
CONTENT_SIZE = (1200, 800)
# Inside the page's drag region (the top 60 pixels), in content coordinates.
PRESS_AT = (300, 30)
DRAG_BY = (250, 180)
# A window move or maximize would follow the refused call at once; this much
# time lets one show if it were going to.
SETTLE_SECONDS = 1.5


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--name", default="permissions")
    parser.add_argument("--report-timeout", type=float, default=90)
    return parser.parse_args()


def placement(display, window_id):
    """The content area's absolute position and size, and the window's states."""
    info = display.run(["xwininfo", "-id", window_id]).stdout
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            values[key] = int(value)
    states = display.run(["xprop", "-id", window_id, "_NET_WM_STATE"]).stdout
    return {"x": values.get("Absolute upper-left X"), "y": values.get("Absolute upper-left Y"),
            "width": values.get("Width"), "height": values.get("Height"),
            "maximized": "_NET_WM_STATE_MAXIMIZED" in states}


def xdotool(display, *steps):
    done = display.run(["xdotool"] + [str(step) for step in steps])
    if done.returncode != 0:
        raise h.HarnessError("xdotool failed: " + done.stderr.strip())


def press_drag_region(display, at):
    x, y = at["x"] + PRESS_AT[0], at["y"] + PRESS_AT[1]
    dx, dy = DRAG_BY
    # A drag in steps, as a hand makes it; then, after the double-click time
    # has passed, a double click.
    xdotool(display, "mousemove", x, y, "sleep", 0.2, "mousedown", 1, "sleep", 0.2,
            "mousemove", x + dx // 5, y + dy // 5, "sleep", 0.1,
            "mousemove", x + dx // 2, y + dy // 2, "sleep", 0.1,
            "mousemove", x + dx, y + dy, "sleep", 0.2, "mouseup", 1, "sleep", 1,
            "mousemove", x, y, "sleep", 0.2, "click", "--repeat", 2, "--delay", 80, 1)


def wait_second_report(dev, program, timeout):
    def arrived():
        if program.poll() is not None:
            raise h.HarnessError("the program ended (code %d) during the presses"
                                 % program.returncode)
        return len(dev.reports) >= 2
    h.wait_for("the page's report of the presses", arrived, timeout)
    return dev.reports[1]


def run(args, results):
    os.makedirs(args.artifacts, exist_ok=True)
    with h.TestHome() as home, h.Display(args.artifacts) as display, \
            h.DevServer(os.path.join(HERE, "page")) as dev, h.ApiServer():
        env = display.env(home.env(os.environ))
        program = h.start_program(args.program, env, args.artifacts, args.name)
        try:
            check_page_report(results, dev.wait_report(args.report_timeout, program))
            window_id, title = main_window(display, program, None)
            results.add("window title", title == TITLE, repr(title))
            before = placement(display, window_id)
            results.add("window content size", (before["width"], before["height"]) == CONTENT_SIZE,
                        json.dumps(before))

            press_drag_region(display, before)
            check_page_report(results, wait_second_report(dev, program, 30))
            time.sleep(SETTLE_SECONDS)
            after = placement(display, window_id)
            results.add("the drag did not move the window",
                        (after["x"], after["y"]) == (before["x"], before["y"]),
                        "before %s, after %s" % (json.dumps(before), json.dumps(after)))
            results.add("the double click neither maximized nor resized the window",
                        not after["maximized"]
                        and (after["width"], after["height"]) == CONTENT_SIZE,
                        json.dumps(after))

            screenshot_and_close(results, display, window_id, args)
            check_exit(results, program, 0)
        finally:
            h.end_program_group(program)


if __name__ == "__main__":
    sys.exit(run_e2e.main(parse_args, run))
