"""Serves one request handler on the loopback addresses until SIGTERM or SIGINT.

The program connects to "localhost", which may resolve to ::1 or 127.0.0.1,
so both are served; the machine's other interfaces are not.
"""

import signal
import socket
import socketserver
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


def serve(name, port, handler):
    """Returns the exit status: 0 after a clean stop, 1 if the port is taken."""
    try:
        servers = [_Server(("127.0.0.1", port), handler)]
    except OSError as error:
        print(name + ": cannot listen on 127.0.0.1:" + str(port) + ": " + str(error), file=sys.stderr)
        return 1
    try:
        servers.append(_Server6(("::1", port), handler))
    except OSError as error:
        print(name + ": IPv6 loopback not served (" + str(error) + ")", file=sys.stderr)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    threads = [threading.Thread(target=s.serve_forever, daemon=True) for s in servers]
    for thread in threads:
        thread.start()
    where = " and ".join("[::1]" if s.address_family == socket.AF_INET6 else "127.0.0.1" for s in servers)
    print(name + ": listening on " + where + " port " + str(port), file=sys.stderr, flush=True)

    stop.wait()
    for server in servers:
        server.shutdown()
        server.server_close()
    print(name + ": stopped", file=sys.stderr, flush=True)
    return 0
