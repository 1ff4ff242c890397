#!/usr/bin/python3
"""lumra.exe under wine on a machine without the WebView2 runtime: the shell
shows its dialog (saved as a screenshot), and once a key press dismisses it,
the set-up failure ends the process with 101.

  check_missing_runtime.py --prefix DIR [--folder DIR [--loader DLL]]
                           [--env NAME=VALUE ...] EXE SCREENSHOT

Without --folder the program runs where it was built, beside the SDK's
loader. With it, the program is copied into that folder alone, or with the
given loader; a stand-in loader's log must then show it was asked.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

import standin_run
import winetools

TITLE = "Lumra"
EXPECTED_STDERR = ("panic in thread 'main'",
                   "Failed to setup app: failed to create the web view of window `main`: "
                   "the WebView2 runtime could not be found")


def x(display, *args):
    return subprocess.run(list(args), env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)


def visible_windows(display):
    found = x(display, "xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE)
    return found.stdout.decode().split()


def colours_in(display, window, path):
    """How many colours the window shows: one while it is not painted yet."""
    x(display, "import", "-window", window, path)
    counted = subprocess.run(["identify", "-format", "%k", path], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    text = counted.stdout.decode().strip()
    return int(text) if text.isdigit() else 0


def wait_for(condition, seconds, what, process):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        if process.poll() is not None:
            raise winetools.WineError("lumra.exe ended with %d before %s" % (process.returncode, what))
        time.sleep(0.25)
    raise winetools.WineError("no %s within %d s" % (what, seconds))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--folder")
    parser.add_argument("--loader")
    parser.add_argument("--env", action="append", default=[])
    parser.add_argument("exe")
    parser.add_argument("screenshot")
    options = parser.parse_args()
    os.makedirs(os.path.dirname(os.path.abspath(options.screenshot)), exist_ok=True)
    exe = options.exe
    extra_env = dict(pair.split("=", 1) for pair in options.env)
    standin_log = None
    if options.folder:
        exe = standin_run.prepare_folder(options.folder, options.exe, options.loader)
        if options.loader:
            standin_log = os.path.join(options.folder, "standin-log.jsonl")
            extra_env["LUMRA_STANDIN_LOG"] = standin_run.windows_path(standin_log)

    with winetools.VirtualDisplay(window_manager=True) as screen, \
            tempfile.TemporaryFile() as stderr:
        display = screen.display
        process = winetools.start_wine(options.prefix, [exe], 180, display=display,
                                       extra_env=extra_env, stdout=subprocess.DEVNULL,
                                       stderr=stderr)
        try:
            windows = wait_for(lambda: visible_windows(display), 120, "dialog", process)
            if len(windows) != 1:
                raise winetools.WineError("%d visible windows named %s, expected the dialog alone"
                                          % (len(windows), TITLE))
            dialog = windows[0]
            wait_for(lambda: colours_in(display, dialog, options.screenshot) > 16, 60,
                     "painted dialog", process)
            x(display, "import", "-window", "root", options.screenshot)
            x(display, "xdotool", "windowactivate", "--sync", dialog)
            x(display, "xdotool", "key", "Return")
            code = process.wait(60)
        except (winetools.WineError, subprocess.TimeoutExpired) as error:
            process.kill()
            process.wait()
            print("FAIL: %s" % error)
            return 1
        finally:
            winetools.stop_wineserver(options.prefix)
        stderr.seek(0)
        text = stderr.read().decode(errors="replace")

    failures = []
    if code != 101:
        failures.append("exit code %d, expected 101" % code)
    for line in EXPECTED_STDERR:
        if line not in text:
            failures.append("stderr lacks %r" % line)
    if standin_log:
        asked = [line for line in standin_run.read_log(standin_log)
                 if line["event"].startswith("loader.")]
        if not asked:
            failures.append("the loader beside the program was never asked")
        elif any(line["runtime"] for line in asked):
            failures.append("the stand-in loader was not told to have no runtime: %s" % asked)
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        print("stderr was:\n" + text)
        return 1
    print("check_missing_runtime: dialog shown (%s), dismissed, exit code 101" % options.screenshot)
    return 0


if __name__ == "__main__":
    sys.exit(main())
