"""Serves request handlers on the loopback addresses until SIGTERM or SIGINT.

The program connects to "localhost", which may resolve to ::1 or 127.0.0.1,
so both are served; the machine's other interfaces are not.
"""

import errno
import re
import signal
import socket
import socketserver
import subprocess
import sys
import threading
from http.server import ThreadingHTTPServer


class _Server(ThreadingHTTPServer):
    def server_bind(self):
        # HTTPServer would look the host name up here, which can stall start-up.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


class _Server6(_Server):
    address_family = socket.AF_INET6


class CannotListen(Exception):
    """Its text names the server, the port and why; for a taken port, what holds it."""

    def __init__(self, text, taken=False):
        super().__init__(text)
        self.taken = taken


def port_holders(port):
    """What the system says listens on the TCP port, e.g. ['"node" (pid 4242)'];
    empty where it does not say (no ss, or another user's process)."""
    try:
        done = subprocess.run(["ss", "-Hltnp", "sport = :%d" % port],
                              capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.SubprocessError):
        return []
    holders = []
    for name, pid in re.findall(r'\("([^"]*)",pid=(\d+)', done.stdout):
        holder = '"%s" (pid %s)' % (name, pid)
        if holder not in holders:
            holders.append(holder)
    return holders


def _cannot_listen(name, address, port, error):
    if error.errno == errno.EADDRINUSE:
        holders = port_holders(port)
        by = " by " + ", ".join(holders) if holders else ""
        return CannotListen("%s: port %d is already in use%s" % (name, port, by), taken=True)
    return CannotListen("%s: cannot listen on %s:%d: %s" % (name, address, port, error))


def close(servers):
    for server in servers:
        server.server_close()


def listen(name, port, handler):
    """The bound servers for 127.0.0.1 and, where the machine has IPv6, ::1.
    Raises CannotListen, with nothing left bound, when either address is taken."""
    servers = []
    for server_type, address in ((_Server, "127.0.0.1"), (_Server6, "::1")):
        try:
            servers.append(server_type((address, port), handler))
        except OSError as error:
            # Without IPv6 the page only ever reaches 127.0.0.1; a program
            # already on [::1] would get its requests, though.
            if server_type is _Server6 and error.errno != errno.EADDRINUSE:
                print(name + ": IPv6 loopback not served (" + str(error) + ")", file=sys.stderr)
                break
            close(servers)
            raise _cannot_listen(name, "[::1]" if server_type is _Server6 else address,
                                 port, error) from None
    return servers


def serve_until_stopped(named_servers, on_ready=None):
    """Serves [(name, servers), ...] until SIGTERM or SIGINT; on_ready() runs
    once every server accepts connections."""
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    for name, servers in named_servers:
        for server in servers:
            # Polled this often, a stop takes a moment rather than half a second a server.
            threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                             daemon=True).start()
        where = " and ".join("[::1]" if s.address_family == socket.AF_INET6 else "127.0.0.1"
                             for s in servers)
        print(name + ": listening on " + where + " port " + str(servers[0].server_port),
              file=sys.stderr, flush=True)
    if on_ready is not None:
        on_ready()

    stop.wait()
    for name, servers in named_servers:
        for server in servers:
            server.shutdown()
        close(servers)
        print(name + ": stopped", file=sys.stderr, flush=True)


def serve(name, port, handler):
    """Returns the exit status: 0 after a clean stop, 1 if the port cannot be served."""
    try:
        servers = listen(name, port, handler)
    except CannotListen as error:
        print(error, file=sys.stderr)
        return 1
    serve_until_stopped([(name, servers)])
    return 0
