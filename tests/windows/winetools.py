"""Running Windows test programs under wine, and the display some of them need.

Every wine call goes through `timeout`, in one wine prefix per test run (made
by `wine_run.py --setup`, removed by `--cleanup`), with the mono and gecko
installers turned off so a fresh prefix never waits on a download prompt.
"""

import os
import shutil
import subprocess
import time

WINE_CANDIDATES = ("wine64", "/usr/lib/wine/wine64", "wine")
WINESERVER_CANDIDATES = ("wineserver64", "/usr/lib/wine/wineserver64", "wineserver",
                         "/usr/lib/wine/wineserver")


class WineError(Exception):
    pass


def find_tool(candidates):
    for name in candidates:
        found = shutil.which(name)
        if found:
            return found
    raise WineError("none of %s is installed (scripts/setup installs wine64)" % ", ".join(candidates))


def wine_env(prefix, display=None):
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": prefix,
        "WINEARCH": "win64",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        "WINEDEBUG": "-all",
    })
    # Without a display of our own, wine must not find the user's.
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    return env


def run_wine(prefix, args, seconds, display=None, extra_env=None, **popen):
    """Runs `wine64 args...` to its end under `timeout`; the CompletedProcess."""
    env = wine_env(prefix, display)
    env.update(extra_env or {})
    command = ["timeout", "-k", "10", str(seconds), find_tool(WINE_CANDIDATES)] + list(args)
    return subprocess.run(command, env=env, **popen)


def start_wine(prefix, args, seconds, display=None, extra_env=None, **popen):
    """Starts `wine64 args...` under `timeout` without waiting; the Popen."""
    env = wine_env(prefix, display)
    env.update(extra_env or {})
    command = ["timeout", "-k", "10", str(seconds), find_tool(WINE_CANDIDATES)] + list(args)
    return subprocess.Popen(command, env=env, **popen)


def stop_wineserver(prefix):
    """Ends the prefix's wine server and everything it runs, and waits for it.

    Each test ends with this, so the next one starts with its own display
    (or none) instead of a desktop process left over from the last.
    """
    server = find_tool(WINESERVER_CANDIDATES)
    env = wine_env(prefix)
    subprocess.run(["timeout", "-k", "5", "30", server, "-k"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["timeout", "-k", "5", "30", server, "-w"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def set_up_prefix(prefix):
    """A fresh prefix: booted once (the slow first start), crash debugger off."""
    if os.path.exists(prefix):
        stop_wineserver(prefix)
        shutil.rmtree(prefix)
    os.makedirs(prefix)
    booted = run_wine(prefix, ["wineboot", "--init"], 600,
                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if booted.returncode != 0:
        raise WineError("wineboot failed with %d:\n%s" %
                        (booted.returncode, booted.stdout.decode(errors="replace")))
    # A crashing test program ends at once instead of starting winedbg.
    for key, value in (
            (r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug", "Debugger"),
    ):
        run_wine(prefix, ["reg", "delete", key, "/v", value, "/f"], 120,
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run_wine(prefix, ["reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog",
                      "/t", "REG_DWORD", "/d", "0", "/f"], 120,
             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    stop_wineserver(prefix)


def remove_prefix(prefix):
    if os.path.exists(prefix):
        stop_wineserver(prefix)
        shutil.rmtree(prefix, ignore_errors=True)


class VirtualDisplay:
    """Xvfb on a free display number, optionally with openbox managing it."""

    def __init__(self, window_manager=False, size="1280x1024x24"):
        self.window_manager = window_manager
        self.size = size
        self.xvfb = None
        self.wm = None
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as named:
            number = named.readline().strip()
        if not number:
            self.__exit__(None, None, None)
            raise WineError("Xvfb ended before naming its display")
        self.display = ":" + number.decode()
        if self.window_manager:
            env = dict(os.environ, DISPLAY=self.display)
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.wait_for_window_manager(env)
        return self

    def wait_for_window_manager(self, env, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if b"window id" in probe.stdout:
                return
            if self.wm.poll() is not None:
                raise WineError("openbox ended with %d" % self.wm.returncode)
            time.sleep(0.1)
        raise WineError("openbox did not start within %d s" % seconds)

    def __exit__(self, *exc):
        for process in (self.wm, self.xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        return False
