"""The Linux side of loopback for the Windows HTTP client test.

Answers a few fixed paths under /api on 127.0.0.1 only, so a client that
resolves "localhost" to ::1 first has to fall back to 127.0.0.1 as well.
"""

import http.server
import socket
import threading

BIG_BODY = bytes((index * 7 + 3) % 251 for index in range(1024 * 1024 + 7))
ITEMS = b'{"items":[1,2,3]}'


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/api/items":
            self.answer(200, ITEMS, [("Content-Type", "application/json")])
        elif self.path == "/api/moved":
            self.answer(302, b"", [("Location", "/api/items")])
        elif self.path == "/api/big":
            self.answer(200, BIG_BODY)
        else:
            self.answer(404, b"no such path: " + self.path.encode())

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path == "/api/echo":
            seen = "%s %s %d " % (self.command, self.headers.get("Content-Type"), length)
            self.answer(200, seen.encode() + body)
        else:
            self.answer(404, b"no such path: " + self.path.encode())


class LinuxServer:
    """Serves on a free port while in its `with` block; `port` and a
    `closed_port` on which nothing listens."""

    def __enter__(self):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.closed_port = probe.getsockname()[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        return False
