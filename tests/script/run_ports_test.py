#!/usr/bin/python3
"""scripts/run and the sample's ports: with a port taken it must stop before
the build, name the port and what holds it, exit non-zero and leave nothing
running.

The sample's port check runs on free loopback ports the system picks.
scripts/run itself runs in a network namespace of this test's own, where
8080 and 3000 can be taken without touching the machine's, with a cmake on
PATH that records being called and fails (the build is not what is tested).
Needs no display and no build.
"""

import contextlib
import os
import socket
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path[:0] = [os.path.join(ROOT, "sample"), os.path.join(ROOT, "tests", "e2e")]
import e2e_harness  # noqa: E402
import loopback  # noqa: E402
from http.server import BaseHTTPRequestHandler  # noqa: E402

# Listens on (address, port 0 or a given one) and prints the port it got.
OCCUPANT = """
import socket, sys
family = socket.AF_INET6 if ":" in sys.argv[1] else socket.AF_INET
s = socket.socket(family)
s.bind((sys.argv[1], int(sys.argv[2])))
s.listen()
print(s.getsockname()[1], flush=True)
sys.stdin.read()
"""


class Occupant:
    """Another program holding a port, as ss would show it."""

    def __init__(self, address, port=0):
        self.process = subprocess.Popen(["/usr/bin/python3", "-c", OCCUPANT, address, str(port)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.stdin.close()
        self.process.stdout.close()
        self.process.wait(10)


def has_ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6) as probe:
            probe.bind(("::1", 0))
        return True
    except OSError:
        return False


def can_bind(port):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


class PortCheck(unittest.TestCase):
    def test_a_taken_port_names_what_holds_it_and_leaves_nothing_bound(self):
        addresses = ["127.0.0.1", "0.0.0.0"] + (["::1", "::"] if has_ipv6_loopback() else [])
        for address in addresses:
            with self.subTest(occupant=address), Occupant(address) as other:
                with self.assertRaises(loopback.CannotListen) as raised:
                    loopback.listen("the server", other.port, BaseHTTPRequestHandler)
                self.assertTrue(raised.exception.taken)
                self.assertEqual(str(raised.exception),
                                 'the server: port %d is already in use by "python3" (pid %d)'
                                 % (other.port, other.process.pid))
                if address == "::1":
                    # 127.0.0.1 was had first; it must have been let go.
                    self.assertTrue(can_bind(other.port))

    def test_a_free_port_is_served_on_both_loopbacks(self):
        with Occupant("127.0.0.1") as other:
            port = other.port  # free again once it ends
        servers = loopback.listen("the server", port, BaseHTTPRequestHandler)
        try:
            families = sorted(s.address_family for s in servers)
            want = [socket.AF_INET] + ([socket.AF_INET6] if has_ipv6_loopback() else [])
            self.assertEqual(families, sorted(want))
        finally:
            loopback.close(servers)


class RunScript(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        isolated, how = e2e_harness.isolate_network()
        if not isolated:
            raise unittest.SkipTest("scripts/run not tried: no network namespace here (%s)" % how)
        cls.stubs = tempfile.TemporaryDirectory(prefix="lumra-run-test-")
        cls.marker = os.path.join(cls.stubs.name, "cmake-called")
        cmake = os.path.join(cls.stubs.name, "cmake")
        with open(cmake, "w") as out:
            out.write('#!/bin/sh\necho "$@" >> "%s"\nexit 3\n' % cls.marker)
        os.chmod(cmake, 0o755)

    @classmethod
    def tearDownClass(cls):
        cls.stubs.cleanup()

    def run_script(self):
        with contextlib.suppress(FileNotFoundError):
            os.remove(self.marker)
        env = dict(os.environ, PATH=self.stubs.name + os.pathsep + os.environ["PATH"])
        run = subprocess.Popen([os.path.join(ROOT, "scripts", "run")], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
        out, err = run.communicate(timeout=120)
        return run.returncode, out + err, os.path.exists(self.marker), session_members(run.pid)

    def test_a_taken_port_stops_the_run_before_the_build(self):
        cases = [
            (8080, 3000, 'sample front end: port 8080 is already in use by "python3" (pid %d); '
                   "Lumra's window would show that program's page"),
            (3000, 8080, 'sample API: port 3000 is already in use by "python3" (pid %d); '
                   "the page's API calls would reach that program"),
        ]
        for port, other_port, text in cases:
            with self.subTest(port=port), Occupant("127.0.0.1", port) as other:
                code, output, built, left = self.run_script()
                self.assertNotEqual(code, 0, output)
                self.assertIn(text % other.process.pid, output)
                self.assertIn("run: Lumra not started", output)
                self.assertFalse(built, "the build started: " + output)
                self.assertEqual(left, [], output)
                self.assertTrue(can_bind(other_port), "the other sample server stayed")

    def test_with_the_ports_free_the_servers_start_and_a_failed_build_stops_them(self):
        code, output, built, left = self.run_script()
        self.assertNotEqual(code, 0, output)
        self.assertTrue(built, output)
        self.assertIn("sample front end: listening on 127.0.0.1", output)
        self.assertIn("sample API: listening on 127.0.0.1", output)
        self.assertEqual(left, [], output)
        self.assertTrue(can_bind(8080) and can_bind(3000), output)


def session_members(session):
    """Processes still in the run's session (it was started as its leader)."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == session:
            members.append(int(entry))
    return members


if __name__ == "__main__":
    unittest.main(verbosity=2)
