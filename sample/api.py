#!/usr/bin/python3
"""A small JSON API for trying Lumra: http://localhost:3000/api

  GET  /api/health  {"status": "ok"}
  GET  /api/items   the list of items
  POST /api/items   {"name": "..."} adds an item and answers it (201)

Items live in memory only and are gone when the server stops.
"""

import json
import sys
import threading
from http.server import BaseHTTPRequestHandler
from urllib.parse import urlsplit

sys.dont_write_bytecode = True  # keep the sample folder free of caches
from loopback import serve  # noqa: E402

PORT = 3000
MAX_BODY = 64 * 1024
MAX_NAME = 200


class Items:
    def __init__(self):
        self._lock = threading.Lock()
        self._items = [
            {"id": 1, "name": "Open Lumra"},
            {"id": 2, "name": "Add an item through post_api"},
        ]

    def all(self):
        with self._lock:
            return list(self._items)

    def add(self, name):
        with self._lock:
            item = {"id": self._items[-1]["id"] + 1 if self._items else 1, "name": name}
            self._items.append(item)
            return item


ITEMS = Items()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LumraSampleApi"

    def version_string(self):
        return self.server_version

    def do_GET(self):
        path = urlsplit(self.path).path
        if path == "/api/health":
            self.answer(200, {"status": "ok"})
        elif path == "/api/items":
            self.answer(200, ITEMS.all())
        else:
            self.answer(404, {"error": "no such endpoint: " + path})

    def do_POST(self):
        path = urlsplit(self.path).path
        if path != "/api/items":
            self.answer(404, {"error": "no such endpoint: " + path})
            return
        length = self.headers.get("Content-Length")
        if length is None or not length.isdigit():
            self.answer(411, {"error": "a Content-Length header is required"})
            return
        if int(length) > MAX_BODY:
            self.answer(413, {"error": "body over " + str(MAX_BODY) + " bytes"})
            return
        raw = self.rfile.read(int(length))
        try:
            body = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError, RecursionError) as error:
            self.answer(400, {"error": "body is not JSON: " + str(error)})
            return
        name = body.get("name") if isinstance(body, dict) else None
        if not isinstance(name, str) or not name.strip():
            self.answer(400, {"error": 'expected {"name": "..."} with a non-empty name'})
            return
        if len(name) > MAX_NAME:
            self.answer(400, {"error": "name over " + str(MAX_NAME) + " characters"})
            return
        self.answer(201, ITEMS.add(name.strip()))

    def answer(self, status, value):
        body = json.dumps(value).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)


if __name__ == "__main__":
    sys.exit(serve("sample api", PORT, Handler))
