#!/usr/bin/python3
"""Runs one end-to-end test of a program built on the shell.

The page (the --frontend folder, served at http://localhost:8080/) runs its
checks and posts them to /report; see assets/checks.js. This driver then
checks the window from outside (title, client size), the web view's data
folder, saves a screenshot, closes the window through the window manager and
checks the exit code. With --no-report it only waits for the program to end
and checks its exit code and standard error stream.

Exit status 0 when every check passed.
"""

import argparse
import json
import os
import sys
import time

import e2e_harness as h


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--name", required=True, help="names the artifacts")
    parser.add_argument("--artifacts", required=True, help="folder for logs and screenshots")
    parser.add_argument("--frontend", help="the page folder; omit when no page should load")
    parser.add_argument("--no-report", action="store_true",
                        help="the page does not report: only the exit code and stderr are checked")
    parser.add_argument("--title", help="expected window title")
    parser.add_argument("--content-size", help="expected client size, e.g. 1200x800")
    parser.add_argument("--data-folder", help="expected folder under $XDG_DATA_HOME")
    parser.add_argument("--icon", help="expected size of the window icon, e.g. 32x32")
    parser.add_argument("--icon-pixel", action="append", default=[],
                        help="X,Y,RRGGBBAA: a pixel of that icon, not premultiplied")
    parser.add_argument("--expect-exit", type=int, default=0)
    parser.add_argument("--expect-stderr", action="append", default=[],
                        help="text the standard error stream must contain")
    parser.add_argument("--block-data-home", action="store_true",
                        help="make $XDG_DATA_HOME a plain file, so no folder can be made in it")
    parser.add_argument("--report-timeout", type=float, default=90)
    return parser.parse_args()


class Results:
    def __init__(self):
        self.checks = []

    def add(self, name, ok, detail=""):
        self.checks.append({"name": name, "ok": bool(ok), "detail": detail})
        print("%s  %s%s" % ("ok  " if ok else "FAIL", name, (": " + str(detail)) if detail else ""),
              flush=True)

    @property
    def passed(self):
        return bool(self.checks) and all(c["ok"] for c in self.checks)


def check_page_report(results, report):
    if "checks" not in report:
        results.add("page report", False, json.dumps(report)[:2000])
        return
    for check in report["checks"]:
        results.add("page: " + check.get("name", "?"), check.get("ok"), check.get("detail", ""))


def check_icon(results, display, window_id, size_text, pixels):
    images = display.icons(window_id)
    size = tuple(int(v) for v in size_text.split("x"))
    image = images.get(size)
    results.add("window icon " + size_text, image is not None,
                "sizes: " + ", ".join("%dx%d" % s for s in sorted(images)))
    for probe in pixels:
        x, y, rgba = probe.split(",")
        want = int(rgba, 16)
        # _NET_WM_ICON holds ARGB.
        want_argb = ((want & 0xFF) << 24) | (want >> 8)
        got = image[int(y) * size[0] + int(x)] if image else None
        results.add("window icon pixel %s,%s" % (x, y), got == want_argb,
                    "ARGB %s" % (format(got, "08X") if got is not None else "none"))


def main_window(display, program, title):
    def find():
        if program.poll() is not None:
            raise h.HarnessError("the program ended (code %d) before its window showed"
                                 % program.returncode)
        windows = display.windows_of(program.pid)
        if title is not None:
            windows = [w for w in windows if w[1] == title]
        return windows[0] if windows else None
    return h.wait_for("the program's window", find, 60)


def screenshot_and_close(results, display, window_id, args):
    """Saves <artifacts>/<name>.png, then closes the window as a user would."""
    shot = os.path.join(args.artifacts, args.name + ".png")
    display.screenshot(window_id, shot)
    results.add("screenshot", os.path.getsize(shot) > 0, shot)
    display.close(window_id)


def check_exit(results, program, expected):
    try:
        code = program.wait(60)
    except h.subprocess.TimeoutExpired:
        raise h.HarnessError("the program did not end within 60s")
    results.add("exit code", code == expected, str(code))


def run(args, results):
    os.makedirs(args.artifacts, exist_ok=True)
    with h.TestHome() as home, h.Display(args.artifacts, log_name=args.name) as display, \
            h.DevServer(args.frontend or h.ASSETS) as dev, h.ApiServer():
        env = display.env(home.env(os.environ))
        if args.block_data_home:
            blocked = home.path("blocked-data-home")
            open(blocked, "w").close()
            env["XDG_DATA_HOME"] = blocked
        program = h.start_program(args.program, env, args.artifacts, args.name)
        try:
            if args.frontend and not args.no_report:
                check_page_report(results, dev.wait_report(args.report_timeout, program))
                window_id, title = main_window(display, program, args.title)
                if args.title is not None:
                    results.add("window title", title == args.title, repr(title))
                if args.content_size:
                    size = display.client_size(window_id)
                    want = tuple(int(v) for v in args.content_size.split("x"))
                    results.add("window content size", size == want, "%sx%s" % size)
                if args.icon:
                    check_icon(results, display, window_id, args.icon, args.icon_pixel)
                if args.data_folder:
                    folder = os.path.join(env["XDG_DATA_HOME"], args.data_folder)
                    results.add("web view data folder", os.path.isdir(folder), folder)
                screenshot_and_close(results, display, window_id, args)
            check_exit(results, program, args.expect_exit)
        finally:
            h.end_program_group(program)
        stderr = h.read_log(args.artifacts, args.name, "stderr")
        for text in args.expect_stderr:
            results.add("stderr contains " + repr(text), text in stderr)


def main(parse=parse_args, run_checks=run):
    """One test: parse() gives the options (with --program, --name and
    --artifacts), run_checks(args, results) runs it and records its checks."""
    args = parse()
    h.isolate_or_say()
    results = Results()
    started = time.monotonic()
    try:
        run_checks(args, results)
    except h.HarnessError as error:
        results.add("harness", False, str(error))
    summary = {"name": args.name, "passed": results.passed, "checks": results.checks,
               "seconds": round(time.monotonic() - started, 2)}
    with open(os.path.join(args.artifacts, args.name + ".json"), "w") as out:
        json.dump(summary, out, indent=2)
    if not results.passed:
        for stream in ("stderr", "stdout"):
            try:
                text = h.read_log(args.artifacts, args.name, stream)
            except OSError:
                continue
            if text.strip():
                print("--- program %s (last 4000 characters) ---" % stream)
                print(text[-4000:])
    return 0 if results.passed else 1


if __name__ == "__main__":
    sys.exit(main())
