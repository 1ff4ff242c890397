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
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SCREEN_WIDTH, SCREEN_HEIGHT = 3840, 2160

# Openbox centres new windows unless told otherwise; placed without that, a
# window that is not centred lands in a corner, and one that centred itself
# stands out.
OPENBOX_RC = """<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <placement><policy>Smart</policy><center>no</center></placement>
</openbox_config>
"""


class Failure(Exception):
    pass


def wait_for(what, condition, timeout):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out after %ds waiting for %s" % (timeout, what))
        time.sleep(0.1)


def stop(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Session:
    """Xvfb on a display of its own, openbox on it, and a fresh home."""

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="lumra-window-")
        self.xvfb = self.wm = None
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().decode().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.env = dict(os.environ)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update({"DISPLAY": ":" + number, "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1"})
        for name in ("home", "data", "cache", "config", "runtime"):
            os.mkdir(os.path.join(self.root, name), 0o700)
        self.env.update({
            "HOME": os.path.join(self.root, "home"),
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
        })
        rc = os.path.join(self.root, "openbox-rc.xml")
        with open(rc, "w") as out:
            out.write(OPENBOX_RC)
        self.wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", rc], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the window manager", lambda: "Openbox" in self.run(["wmctrl", "-m"]), 30)
        return self

    def __exit__(self, *exc):
        stop(self.wm)
        stop(self.xvfb)
        shutil.rmtree(self.root, ignore_errors=True)

    def run(self, args):
        done = subprocess.run(args, env=self.env, capture_output=True, text=True)
        return done.stdout if done.returncode == 0 else ""


def window_of(session, pid):
    for line in session.run(["wmctrl", "-l", "-p"]).splitlines():
        parts = line.split(None, 4)
        if len(parts) >= 4 and parts[2] == str(pid):
            return parts[0], parts[4] if len(parts) == 5 else ""
    return None


def geometry(session, window):
    """Client area position and size, once the window is on screen."""
    info = session.run(["xwininfo", "-id", window])
    if "IsViewable" not in info:
        return None
    values = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s*(-?\d+)", info, re.M))
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


def check(args):
    want_width, want_height = (int(n) for n in args.content_size.split("x"))
    with Session() as session:
        env = dict(session.env)
        env["GDK_SCALE"] = str(args.scale)
        log = open(os.path.join(session.root, "program.log"), "wb")
        program = subprocess.Popen([args.program], env=env, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        try:
            window, title = wait_for("the main window", lambda: window_of(session, program.pid), 60)
            if title != args.title:
                raise Failure("title %r, not %r" % (title, args.title))

            # The window manager may still be placing it: wait until it stays put.
            last = [None]

            def settled():
                now = geometry(session, window)
                stable = now is not None and now == last[0]
                last[0] = now
                return now if stable else None

            x, y, width, height = wait_for("the window to settle", settled, 30)
            if (width, height) != (want_width, want_height):
                raise Failure("content area %dx%d, not %dx%d" % (width, height, want_width,
                                                                 want_height))
            centre = ((SCREEN_WIDTH - width) // 2, (SCREEN_HEIGHT - height) // 2)
            if abs(x - centre[0]) <= 2 and abs(y - centre[1]) <= 2:
                raise Failure("the window was centred at %d,%d" % (x, y))

            hints = session.run(["xprop", "-id", window, "WM_NORMAL_HINTS"])
            if "specified location" in hints:
                raise Failure("the program chose the window's place: " + hints.strip())

            # What the window manager lets a user do, and what it was asked for.
            allowed = session.run(["xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS"])
            for action in ("RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "MINIMIZE", "CLOSE"):
                if "_NET_WM_ACTION_" + action not in allowed:
                    raise Failure("the window does not allow %s: %s" % (action, allowed.strip()))
            state = session.run(["xprop", "-id", window, "_NET_WM_STATE"])
            for unwanted in ("ABOVE", "FULLSCREEN", "MAXIMIZED_HORZ", "SKIP_TASKBAR"):
                if "_NET_WM_STATE_" + unwanted in state:
                    raise Failure("the window is %s: %s" % (unwanted, state.strip()))

            extents = session.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"])
            frame = [int(n) for n in re.findall(r"\d+", extents.split("=", 1)[-1])]
            if len(frame) != 4 or frame[2] == 0:
                raise Failure("the window has no frame: " + extents.strip())

            session.run(["wmctrl", "-i", "-c", window])
            code = program.wait(60)
            if code != 0:
                raise Failure("the program ended with %d after its window was closed" % code)
        except BaseException:
            log.flush()
            with open(os.path.join(session.root, "program.log"), "rb") as text:
                sys.stderr.write(text.read().decode("utf-8", "replace")[-4000:])
            raise
        finally:
            # The web view's helper processes share the program's session.
            try:
                os.killpg(program.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            stop(program)
    print("window %r: content %dx%d at %d,%d, frame %s" % (title, width, height, x, y, frame))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--title", default="Lumra")
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--content-size", required=True)
    args = parser.parse_args()
    try:
        check(args)
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
