#!/usr/bin/python3
"""Serves the sample front end (sample/www) at http://localhost:8080/."""

import functools
import sys
from http.server import SimpleHTTPRequestHandler
from pathlib import Path

sys.dont_write_bytecode = True  # keep the sample folder free of caches
from loopback import serve  # noqa: E402

PORT = 8080
ROOT = Path(__file__).resolve().parent / "www"


class Handler(SimpleHTTPRequestHandler):
    server_version = "LumraSampleFrontEnd"

    def version_string(self):
        return self.server_version

    def end_headers(self):
        # A development server: every reload shows the files as they are now.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def list_directory(self, path):
        self.send_error(404, "File not found")
        return None


HANDLER = functools.partial(Handler, directory=str(ROOT))

if __name__ == "__main__":
    sys.exit(serve("sample front end", PORT, HANDLER))
