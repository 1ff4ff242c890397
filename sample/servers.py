#!/usr/bin/python3
"""The sample front end (port 8080) and the sample API (port 3000) in one
process, as scripts/run starts them: both ports or neither.

Prints "ready" on standard output once both listen, then serves until SIGTERM
or SIGINT. Exits with 1, with nothing left listening, when either port cannot
be had; a taken port is named with what holds it where the system says.
"""

import sys

sys.dont_write_bytecode = True  # keep the sample folder free of caches
import api  # noqa: E402
import frontend  # noqa: E402
from loopback import CannotListen, close, listen, serve_until_stopped  # noqa: E402

SERVERS = (
    ("sample front end", frontend.PORT, frontend.HANDLER,
     "Lumra's window would show that program's page"),
    ("sample API", api.PORT, api.Handler, "the page's API calls would reach that program"),
)


def main():
    bound, failed = [], False
    for name, port, handler, consequence in SERVERS:
        try:
            bound.append((name, listen(name, port, handler)))
        except CannotListen as error:
            text = str(error) + ("; " + consequence if error.taken else "")
            print(text, file=sys.stderr, flush=True)
            failed = True
    if failed:
        for _, servers in bound:
            close(servers)
        return 1
    serve_until_stopped(bound, on_ready=lambda: print("ready", flush=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
