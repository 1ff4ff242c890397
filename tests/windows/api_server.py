"""The test API on port 3000 for lumra.exe under wine with the stand-in
engine: the program relays fetch_api and post_api to
http://localhost:3000/api + endpoint.

  GET  /api/items     {"items":[1,2,3]}
  GET  /api/n/<i>     item <i>
  GET  /api/slow      slow, after 1.5 s
  POST /api/echo      <method> <content type> <length> <body>

Every request is kept (method, path, headers, body) in `requests`.
"""

import http.server
import socket
import threading
import time

API_PORT = 3000
ITEMS = b'{"items":[1,2,3]}'
SLOW_SECONDS = 1.5


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body=b""):
        with self.server.api.lock:
            self.server.api.requests.append({
                "method": self.command, "path": self.path,
                "headers": {name.lower(): value for name, value in self.headers.items()},
                "body": body})

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        if self.path == "/api/items":
            self.answer(200, ITEMS)
        elif self.path.startswith("/api/n/"):
            self.answer(200, b"item " + self.path[len("/api/n/"):].encode())
        elif self.path == "/api/slow":
            time.sleep(SLOW_SECONDS)
            self.answer(200, b"slow")
        else:
            self.answer(404, b"no such path: " + self.path.encode())

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.record(body)
        if self.path == "/api/echo":
            self.answer(200, echo_body(self.command, self.headers.get("Content-Type"), body))
        else:
            self.answer(404, b"no such path: " + self.path.encode())


def echo_body(method, content_type, body):
    return ("%s %s %d " % (method, content_type, len(body))).encode() + body


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class Server6(Server):
    address_family = socket.AF_INET6

    def server_bind(self):
        self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        super().server_bind()


class ApiServer:
    """Listens on 127.0.0.1 and [::1] port 3000 while in its `with` block,
    whichever of the two the program's resolver tries first."""

    def __enter__(self):
        self.lock = threading.Lock()
        self.requests = []
        self.servers = []
        for server_type, address in ((Server, "127.0.0.1"), (Server6, "::1")):
            try:
                server = server_type((address, API_PORT), Handler)
            except OSError as error:
                if address == "127.0.0.1":
                    self.__exit__(None, None, None)
                    raise OSError("port %d on %s is taken: %s" % (API_PORT, address, error))
                continue  # no IPv6 loopback here
            server.api = self
            threading.Thread(target=server.serve_forever, daemon=True).start()
            self.servers.append(server)
        return self

    def __exit__(self, *exc):
        for server in self.servers:
            server.shutdown()
            server.server_close()
        return False

    def seen(self, method, path):
        with self.lock:
            return [r for r in self.requests if r["method"] == method and r["path"] == path]
