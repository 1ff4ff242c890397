#!/usr/bin/python3
"""The program's main window as its configuration makes it, on a real X
server with a window manager: its title, its content area at the given GDK
scale, its place (left to the window manager, not centred), that it can be
resized, maximised, minimised and closed, that it is decorated and not on
top or full screen. Then it is closed as a user would close it, and the
program must end with 0.

    window_on_screen.py --program lumra --scale 2 --content-size 2400x1600

Standard library only. The page's development server need not run: what is
measured is the window, not the page.
"""

import argparse
import os
import re
import sys

import e2e_harness as h

SCREEN_WIDTH, SCREEN_HEIGHT = 3840, 2160

# Openbox centres new windows unless told otherwise; placed without that, a
# window that is not centred lands in a corner, and one that centred itself
# stands out.
OPENBOX_RC = """<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <placement><policy>Smart</policy><center>no</center></placement>
</openbox_config>
"""


class Failure(h.HarnessError):
    pass


def output(display, args):
    """What the tool printed, or nothing when it failed."""
    done = display.run(args)
    return done.stdout if done.returncode == 0 else ""


def window_of(display, pid):
    windows = display.windows_of(pid)
    return windows[0] if windows else None


def geometry(display, window):
    """Client area position and size, once the window is on screen."""
    info = output(display, ["xwininfo", "-id", window])
    if "IsViewable" not in info:
        return None
    values = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s*(-?\d+)", info, re.M))
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


def check(args):
    want_width, want_height = (int(n) for n in args.content_size.split("x"))
    with h.TestHome() as home:
        rc = home.path("openbox-rc.xml")
        with open(rc, "w") as out:
            out.write(OPENBOX_RC)
        screen = "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT)
        with h.Display(home.root, screen=screen, openbox_rc=rc) as display:
            env = display.env(home.env(os.environ))
            env["GDK_SCALE"] = str(args.scale)
            program = h.start_program(args.program, env, home.root, "program")
            try:
                check_window(args, display, program, want_width, want_height)
            except BaseException:
                for stream in ("stderr", "stdout"):
                    sys.stderr.write(h.read_log(home.root, "program", stream)[-4000:])
                raise
            finally:
                # The web view's helper processes share the program's session.
                h.end_program_group(program)
                h.stop_process(program)


def check_window(args, display, program, want_width, want_height):
    window, title = h.wait_for("the main window", lambda: window_of(display, program.pid), 60)
    if title != args.title:
        raise Failure("title %r, not %r" % (title, args.title))

    # The window manager may still be placing it: wait until it stays put.
    last = [None]

    def settled():
        now = geometry(display, window)
        stable = now is not None and now == last[0]
        last[0] = now
        return now if stable else None

    # Polled at this pace, two equal samples in a row mean it has settled.
    x, y, width, height = h.wait_for("the window to settle", settled, 30, interval=0.1)
    if (width, height) != (want_width, want_height):
        raise Failure("content area %dx%d, not %dx%d" % (width, height, want_width, want_height))
    centre = ((SCREEN_WIDTH - width) // 2, (SCREEN_HEIGHT - height) // 2)
    if abs(x - centre[0]) <= 2 and abs(y - centre[1]) <= 2:
        raise Failure("the window was centred at %d,%d" % (x, y))

    hints = output(display, ["xprop", "-id", window, "WM_NORMAL_HINTS"])
    if "specified location" in hints:
        raise Failure("the program chose the window's place: " + hints.strip())

    # What the window manager lets a user do, and what it was asked for.
    allowed = output(display, ["xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS"])
    for action in ("RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "MINIMIZE", "CLOSE"):
        if "_NET_WM_ACTION_" + action not in allowed:
            raise Failure("the window does not allow %s: %s" % (action, allowed.strip()))
    state = output(display, ["xprop", "-id", window, "_NET_WM_STATE"])
    for unwanted in ("ABOVE", "FULLSCREEN", "MAXIMIZED_HORZ", "SKIP_TASKBAR"):
        if "_NET_WM_STATE_" + unwanted in state:
            raise Failure("the window is %s: %s" % (unwanted, state.strip()))

    extents = output(display, ["xprop", "-id", window, "_NET_FRAME_EXTENTS"])
    frame = [int(n) for n in re.findall(r"\d+", extents.split("=", 1)[-1])]
    if len(frame) != 4 or frame[2] == 0:
        raise Failure("the window has no frame: " + extents.strip())

    display.close(window)
    code = program.wait(60)
    if code != 0:
        raise Failure("the program ended with %d after its window was closed" % code)
    print("window %r: content %dx%d at %d,%d, frame %s" % (title, width, height, x, y, frame))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--title", default="Lumra")
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--content-size", required=True)
    args = parser.parse_args()
    h.isolate_or_say()
    try:
        check(args)
    except h.HarnessError as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
