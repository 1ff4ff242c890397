#!/usr/bin/python3
"""Runs one Windows test program under wine, or makes and removes the prefix.

  wine_run.py --prefix DIR --setup            a fresh prefix (the slow first start)
  wine_run.py --prefix DIR --cleanup          the prefix removed
  wine_run.py --prefix DIR [--display] [--linux-server] [--timeout S] -- PROGRAM ARGS...

--display gives the program an Xvfb display of its own; --linux-server
serves the HTTP test's paths on this side of loopback and names the ports in
LUMRA_LINUX_SERVER_PORT and LUMRA_CLOSED_PORT. The exit code is the
program's.
"""

import argparse
import contextlib
import sys

import linux_server
import winetools


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--setup", action="store_true")
    parser.add_argument("--cleanup", action="store_true")
    parser.add_argument("--display", action="store_true")
    parser.add_argument("--linux-server", action="store_true")
    parser.add_argument("--timeout", type=int, default=300)
    parser.add_argument("program", nargs=argparse.REMAINDER)
    options = parser.parse_args()

    if options.setup:
        winetools.set_up_prefix(options.prefix)
        return 0
    if options.cleanup:
        winetools.remove_prefix(options.prefix)
        return 0
    program = [part for part in options.program if part != "--"]
    if not program:
        parser.error("no program to run")

    with contextlib.ExitStack() as stack:
        display = None
        extra_env = {}
        if options.display:
            # Large enough for a 1200 by 800 window at 150 %.
            display = stack.enter_context(winetools.VirtualDisplay(size="2560x1600x24")).display
        if options.linux_server:
            server = stack.enter_context(linux_server.LinuxServer())
            extra_env["LUMRA_LINUX_SERVER_PORT"] = str(server.port)
            extra_env["LUMRA_CLOSED_PORT"] = str(server.closed_port)
        try:
            ran = winetools.run_wine(options.prefix, program, options.timeout, display=display,
                                     extra_env=extra_env)
        finally:
            winetools.stop_wineserver(options.prefix)
    if ran.returncode == 124:
        print("wine_run: %s did not end within %d s" % (program[0], options.timeout),
              file=sys.stderr)
    return ran.returncode


if __name__ == "__main__":
    sys.exit(main())
