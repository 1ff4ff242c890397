"""The API server for the program's end-to-end tests: raw sockets, so every
byte of a request is seen as sent and every response can be shaped at will
(bad UTF-8, closing without an answer, redirects, slowness).

By default a request is answered 200 with JSON {"head": ..., "body": ...}:
the request head exactly as it arrived and the body.
"""

import json
import socket
import threading
import time

API_PORT = 3000


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None, None
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        rest += chunk
    return head + b"\r\n\r\n", rest


def response(status, reason, body=b"", headers=()):
    lines = ["HTTP/1.1 %d %s" % (status, reason)]
    lines += ["%s: %s" % pair for pair in headers]
    if status not in (204, 304):
        lines.append("Content-Length: %d" % len(body))
    lines.append("Connection: close")
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + body


def echo(head, body):
    seen = {"head": head.decode("utf-8", "replace"), "body": body.decode("utf-8", "replace")}
    return response(200, "OK", json.dumps(seen).encode(), [("Content-Type", "application/json")])


class ScriptedApi:
    def __init__(self):
        self.listeners = []
        self.stopped = threading.Event()

    def __enter__(self):
        for family, address in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
            listener = socket.socket(family, socket.SOCK_STREAM)
            listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            if family == socket.AF_INET6:
                listener.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
            listener.bind((address, API_PORT))
            listener.listen(64)
            self.listeners.append(listener)
            threading.Thread(target=self.accept, args=(listener,), daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        self.stopped.set()
        for listener in self.listeners:
            try:
                listener.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            listener.close()

    def accept(self, listener):
        while not self.stopped.is_set():
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        with conn:
            head, body = read_request(conn)
            if head is None:
                return
            target = head.split(b" ")[1].decode("utf-8", "replace")
            reply = self.answer(target, head, body)
            if reply is not None:
                conn.sendall(reply)
            if target == "/api/__stop":
                self.stop()

    def answer(self, target, head, body):
        path = target.split("?", 1)[0]
        if path.startswith("/api/status/"):
            status = int(path.rsplit("/", 1)[1])
            bodies = {404: b"no such item", 500: b'{"error":"internal","code":17}', 204: b""}
            return response(status, "Status", bodies.get(status, b""))
        if path == "/api/close":
            return None  # closed without a byte
        if path.startswith("/api/bytes/"):
            return response(200, "OK", bytes.fromhex(path.rsplit("/", 1)[1]))
        if path == "/api/escapes":
            return response(200, "OK", b'say "hi" \\ then\ttab')
        if path == "/api/redirect/301":
            return response(301, "Moved", b"moved", [("Location", "/api/other")])
        if path == "/api/redirect/308":
            return response(308, "Permanent", b"the 308 body", [("Location", "/api/other")])
        if path == "/api/redirect/303":
            return response(303, "See Other", b"", [("Location", "/api/after-303")])
        if path == "/api/other":
            return response(200, "OK", b"other reached")
        if path == "/api/slow":
            time.sleep(1.5)
            return response(200, "OK", b"slow")
        if path == "/api/fast":
            return response(200, "OK", b"fast")
        if path == "/api/__stop":
            return response(200, "OK", b"stopping")
        return echo(head, body)
