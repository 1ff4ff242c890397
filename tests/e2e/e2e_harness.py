"""End-to-end harness: a real X server with a real window manager, the test
front end on port 8080, the test API on port 3000, and the program under test
in a home of its own, all in a network namespace of the test's own where the
system allows it (isolate_network).

Used by run_e2e.py; importable for other drivers. Standard library only.
`python3 e2e_harness.py` tells whether tests can be isolated here.
"""

import contextlib
import ctypes
import errno
import fcntl
import http.server
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

DEV_PORT = 8080
API_PORT = 3000
HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "assets")
SCREEN = "1920x1200x24"


class HarnessError(Exception):
    pass


def wait_for(what, condition, timeout, interval=0.05):
    """Polls condition() until it returns something truthy; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise HarnessError("timed out after %.0fs waiting for %s" % (timeout, what))
        time.sleep(interval)


def stop_process(process, timeout=10):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


# --- network namespace -----------------------------------------------------------

_CLONE_NEWNET = 0x40000000
_CLONE_NEWUSER = 0x10000000
_SIOCGIFFLAGS, _SIOCSIFFLAGS, _IFF_UP = 0x8913, 0x8914, 0x1
_IFREQ = "16sH22x"  # struct ifreq: the name, then the flags


def _write(path, text):
    with open(path, "w") as out:
        out.write(text)


def _enter_network_namespace(with_user):
    """Raises OSError when the system does not allow it, possibly half done."""
    uid, gid = os.getuid(), os.getgid()
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(_CLONE_NEWNET | (_CLONE_NEWUSER if with_user else 0)) != 0:
        code = ctypes.get_errno()
        raise OSError(code, "unshare: " + os.strerror(code))
    if with_user:
        # The same ids inside, so files and the X socket keep their owners.
        _write("/proc/self/setgroups", "deny")
        _write("/proc/self/uid_map", "%d %d 1" % (uid, uid))
        _write("/proc/self/gid_map", "%d %d 1" % (gid, gid))
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        flags = struct.unpack(_IFREQ, fcntl.ioctl(probe, _SIOCGIFFLAGS,
                                                  struct.pack(_IFREQ, b"lo", 0)))[1]
        fcntl.ioctl(probe, _SIOCSIFFLAGS, struct.pack(_IFREQ, b"lo", flags | _IFF_UP))


def _allowed_here(with_user):
    """Tries it in a child first: a half-done attempt cannot be undone."""
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        code = 0
        try:
            _enter_network_namespace(with_user)
        except OSError as error:
            where = ": " + error.filename if error.filename else ""
            os.write(write_end, (str(error.strerror) + where).encode())
            code = 1
        os._exit(code)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        why = pipe.read().decode("utf-8", "replace")
    _, status = os.waitpid(pid, 0)
    return None if status == 0 else why or "status %d" % status


_isolation = None


def isolate_network():
    """Moves this process, and so everything it starts, into a network
    namespace of its own with only loopback up: the fixed ports then clash
    neither with other tests nor with a developer's own servers. As root a
    network namespace alone; otherwise in a user namespace too. Call it before
    any thread starts (a user namespace needs a single-threaded process).

    Returns (True, how) or (False, why not); tests then use the machine's own
    ports, one at a time."""
    global _isolation
    if _isolation is not None:
        return _isolation
    tries = ([False] if os.geteuid() == 0 else []) + [True]
    reasons = []
    for with_user in tries:
        why = _allowed_here(with_user)
        if why is None:
            _enter_network_namespace(with_user)
            _isolation = (True, "own user and network namespace" if with_user
                          else "own network namespace")
            return _isolation
        reasons.append(("user namespace: " if with_user else "network namespace: ") + why)
    _isolation = (False, "; ".join(reasons))
    return _isolation


def isolate_or_say():
    """isolate_network(), and a line in the test's output when it cannot."""
    isolated, how = isolate_network()
    if not isolated:
        print("e2e: no network namespace of its own here (%s); using this machine's ports %d "
              "and %d, so e2e tests must run one at a time" % (how, DEV_PORT, API_PORT),
              flush=True)
    return isolated


# --- display -----------------------------------------------------------------

class Display:
    """Xvfb on a free display number, with openbox managing it. screen is
    Xvfb's WIDTHxHEIGHTxDEPTH; openbox_rc, when given, is the path of the rc
    file openbox runs with in place of its own; log_name, when given, names
    the two logs in a folder that tests running side by side share."""

    def __init__(self, log_dir, screen=SCREEN, openbox_rc=None, log_name=None):
        self.log_dir = log_dir
        self.screen = screen
        self.openbox_rc = openbox_rc
        self.log_prefix = log_name + "." if log_name else ""
        self.xvfb = None
        self.wm = None
        self.name = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.log_dir, self.log_prefix + "xvfb.log"), "wb")
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise HarnessError("Xvfb ended before naming its display")
                number += chunk
        self.name = ":" + number.decode().strip()
        wm_log = open(os.path.join(self.log_dir, self.log_prefix + "openbox.log"), "wb")
        wm_args = ["openbox", "--sm-disable"]
        if self.openbox_rc is not None:
            wm_args += ["--config-file", self.openbox_rc]
        self.wm = subprocess.Popen(wm_args, env=self.env(os.environ),
                                   stdout=wm_log, stderr=subprocess.STDOUT)
        wait_for("the window manager", self._wm_ready, 30)
        return self

    def _wm_ready(self):
        if self.wm.poll() is not None:
            raise HarnessError("openbox ended with %d" % self.wm.returncode)
        done = subprocess.run(["wmctrl", "-m"], env=self.env(os.environ),
                              capture_output=True, text=True)
        return done.returncode == 0 and "Openbox" in done.stdout

    def env(self, base):
        env = dict(base)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def __exit__(self, *exc):
        stop_process(self.wm)
        stop_process(self.xvfb)

    def run(self, args):
        return subprocess.run(args, env=self.env(os.environ), capture_output=True, text=True)

    def windows_of(self, pid):
        """Managed windows of the process: (id, title) pairs, from wmctrl."""
        listing = self.run(["wmctrl", "-l", "-p"]).stdout.splitlines()
        found = []
        for line in listing:
            parts = line.split(None, 4)
            if len(parts) >= 4 and parts[2] == str(pid):
                found.append((parts[0], parts[4] if len(parts) == 5 else ""))
        return found

    def client_size(self, window_id):
        """The client area of the window (inside the frame), from xwininfo."""
        info = self.run(["xwininfo", "-id", window_id]).stdout
        size = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Width", "Height"):
                if line.startswith(key + ":"):
                    size[key] = int(line.split(":", 1)[1])
        return size.get("Width"), size.get("Height")

    def icons(self, window_id):
        """The window's _NET_WM_ICON images: {(width, height): [ARGB, ...]}."""
        done = self.run(["xprop", "-id", window_id, "-notype", "-f", "_NET_WM_ICON", "32c",
                         "_NET_WM_ICON"])
        _, _, listing = done.stdout.partition("=")
        try:
            numbers = [int(n) for n in listing.replace(",", " ").split()]
        except ValueError:
            return {}
        images, at = {}, 0
        while at + 2 <= len(numbers):
            width, height = numbers[at], numbers[at + 1]
            images[(width, height)] = numbers[at + 2:at + 2 + width * height]
            at += 2 + width * height
        return images

    def screenshot(self, window_id, path):
        done = self.run(["import", "-window", window_id, path])
        if done.returncode != 0:
            raise HarnessError("screenshot failed: " + done.stderr.strip())

    def close(self, window_id):
        """Closes the window the way a user does: through the window manager."""
        done = self.run(["wmctrl", "-i", "-c", window_id])
        if done.returncode != 0:
            raise HarnessError("wmctrl -c failed: " + done.stderr.strip())


# --- servers ------------------------------------------------------------------

class DualStackServer(http.server.ThreadingHTTPServer):
    """Listens on :: and 127.0.0.1 alike, since "localhost" may mean either."""
    address_family = socket.AF_INET6
    daemon_threads = True
    allow_reuse_address = True

    def server_bind(self):
        self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        super().server_bind()


class LoopbackServer(http.server.ThreadingHTTPServer):
    """For machines without IPv6."""
    daemon_threads = True
    allow_reuse_address = True


def start_server(port, handler):
    try:
        if socket.has_ipv6:
            try:
                server = DualStackServer(("::", port), handler)
            except OSError as error:
                if error.errno not in (errno.EAFNOSUPPORT, errno.EADDRNOTAVAIL):
                    raise
                server = LoopbackServer(("127.0.0.1", port), handler)
        else:
            server = LoopbackServer(("127.0.0.1", port), handler)
    except OSError as error:
        where = "" if _isolation and _isolation[0] else " (this machine's own port)"
        raise HarnessError("cannot listen on port %d%s: %s" % (port, where, error))
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server


class QuietHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        log = getattr(self.server, "request_log", None)
        if log is not None:
            log.append("%s %s" % (self.command, self.path))

    def send_body(self, status, content_type, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""


CONTENT_TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript",
                 ".css": "text/css", ".json": "application/json", ".png": "image/png"}


class DevServer:
    """The test front end: the page folder at "/", the harness's own page-side
    helpers at "/__e2e/", and "/report", where the page posts what it saw."""

    def __init__(self, frontend):
        self.frontend = os.path.abspath(frontend)
        self.reports = []
        self.reported = threading.Event()
        self.server = None

    def __enter__(self):
        outer = self

        class Handler(QuietHandler):
            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                if path.startswith("/__e2e/"):
                    root, name = ASSETS, path[len("/__e2e/"):]
                else:
                    root, name = outer.frontend, path.lstrip("/") or "index.html"
                full = os.path.realpath(os.path.join(root, name))
                if not full.startswith(os.path.realpath(root) + os.sep) or not os.path.isfile(full):
                    self.send_body(404, "text/plain", b"not found")
                    return
                with open(full, "rb") as source:
                    body = source.read()
                kind = CONTENT_TYPES.get(os.path.splitext(full)[1], "application/octet-stream")
                self.send_body(200, kind, body)

            def do_POST(self):
                body = self.read_body()
                if urllib.parse.urlsplit(self.path).path != "/report":
                    self.send_body(404, "text/plain", b"not found")
                    return
                try:
                    outer.reports.append(json.loads(body))
                except ValueError:
                    outer.reports.append({"error": "unreadable report", "raw": body.decode("utf-8", "replace")})
                outer.reported.set()
                self.send_body(204, "text/plain", b"", [("Access-Control-Allow-Origin", "*")])

            def do_OPTIONS(self):
                self.send_body(204, "text/plain", b"", [
                    ("Access-Control-Allow-Origin", "*"),
                    ("Access-Control-Allow-Methods", "POST"),
                    ("Access-Control-Allow-Headers", "Content-Type")])

        self.server = start_server(DEV_PORT, Handler)
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()

    def wait_report(self, timeout, program):
        deadline = time.monotonic() + timeout
        while not self.reported.wait(0.1):
            if program.poll() is not None:
                raise HarnessError("the program ended (code %d) before the page reported"
                                   % program.returncode)
            if time.monotonic() > deadline:
                raise HarnessError("no report from the page within %.0fs" % timeout)
        return self.reports[0]


class ApiServer:
    """The test API: every request under /api is answered with what arrived
    (method, target, headers, body) as JSON; /api/status/<n> answers with that
    status and the same JSON."""

    def __init__(self):
        self.server = None
        self.requests = []

    def __enter__(self):
        outer = self

        class Handler(QuietHandler):
            def answer(self):
                body = self.read_body()
                seen = {"method": self.command, "target": self.path,
                        "headers": [[k, v] for k, v in self.headers.items()],
                        "body": body.decode("utf-8", "replace")}
                outer.requests.append(seen)
                path = urllib.parse.urlsplit(self.path).path
                if not path.startswith("/api"):
                    self.send_body(404, "text/plain", b"not under /api")
                    return
                status = 200
                if path.startswith("/api/status/"):
                    with contextlib.suppress(ValueError):
                        status = int(path.rsplit("/", 1)[1])
                self.send_body(status, "application/json", json.dumps(seen).encode())

            do_GET = do_POST = do_PUT = do_DELETE = answer

        self.server = start_server(API_PORT, Handler)
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


# --- the program under test ------------------------------------------------------

class TestHome:
    """A fresh HOME and XDG folders, removed afterwards."""

    def __init__(self):
        self.root = None

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="lumra-e2e-")
        for name in ("home", "data", "cache", "config", "runtime"):
            os.mkdir(os.path.join(self.root, name), 0o700)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.root, name)

    def env(self, base):
        env = dict(base)
        env.update({
            "HOME": self.path("home"),
            "XDG_DATA_HOME": self.path("data"),
            "XDG_CACHE_HOME": self.path("cache"),
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_RUNTIME_DIR": self.path("runtime"),
            "GDK_BACKEND": "x11",
            # No accessibility bus in the test session.
            "NO_AT_BRIDGE": "1",
        })
        return env


def start_program(program, env, log_dir, name):
    stdout = open(os.path.join(log_dir, name + ".stdout.log"), "wb")
    stderr = open(os.path.join(log_dir, name + ".stderr.log"), "wb")
    return subprocess.Popen([program], env=env, stdout=stdout, stderr=stderr,
                            start_new_session=True)


def read_log(log_dir, name, stream):
    with open(os.path.join(log_dir, "%s.%s.log" % (name, stream)), "rb") as log:
        return log.read().decode("utf-8", "replace")


def end_program_group(program):
    """The program's helper processes (web and network processes) go too."""
    with contextlib.suppress(ProcessLookupError):
        os.killpg(program.pid, signal.SIGKILL)


if __name__ == "__main__":
    # For the build: exit status 0 when tests can have a network of their own.
    isolated, how = isolate_network()
    print(how)
    sys.exit(0 if isolated else 1)
