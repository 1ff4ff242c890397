"""Runs a Windows program beside the stand-in WebView2 engine and reads what
the engine recorded.

The program and the stand-in's WebView2Loader.dll are copied into a folder of
their own; the scenario goes to a file there, the engine's log comes back as
a list of its JSON lines.
"""

import contextlib
import json
import os
import shutil
import subprocess
import tempfile

import winetools


def windows_path(path):
    """The path as a Windows program under wine sees it (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def prepare_folder(folder, exe, loader_dll=None):
    """A fresh folder holding the program, and the loader if one is given;
    the copied program's path."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    copied = os.path.join(folder, os.path.basename(exe))
    shutil.copy2(exe, copied)
    if loader_dll:
        shutil.copy2(loader_dll, os.path.join(folder, "WebView2Loader.dll"))
    return copied


@contextlib.contextmanager
def kept_wineserver(prefix):
    """Keeps the prefix's wine server between the runs of one test, so each
    run after the first starts in about a second instead of five; pass
    stop_server=False to those runs. Ends the server on the way out."""
    server = winetools.find_tool(winetools.WINESERVER_CANDIDATES)
    process = subprocess.Popen(["timeout", "-k", "10", "600", server, "-f", "-p"],
                               env=winetools.wine_env(prefix), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        yield
    finally:
        winetools.stop_wineserver(prefix)
        process.wait(30)


def read_log(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as lines:
        return [json.loads(line) for line in lines if line.strip()]


class Run:
    """One run: its exit code, standard error and the engine's log lines."""

    def __init__(self, code, stderr, lines):
        self.code = code
        self.stderr = stderr
        self.lines = lines

    def events(self, name):
        return [line for line in self.lines if line["event"] == name]

    def first(self, name):
        found = self.events(name)
        return found[0] if found else None


def run(prefix, exe, folder, scenario=None, seconds=120, display=None, extra_env=None,
        stop_server=True):
    """Runs the copied program to its end with the scenario (a dict) and
    returns the Run. Runs that share a display may keep the prefix's wine
    server (stop_server=False) and so skip its slow start."""
    log_path = os.path.join(folder, "standin-log.jsonl")
    if os.path.exists(log_path):
        os.remove(log_path)
    env = {"LUMRA_STANDIN_LOG": windows_path(log_path)}
    if scenario is not None:
        scenario_path = os.path.join(folder, "scenario.json")
        with open(scenario_path, "w", encoding="utf-8") as out:
            json.dump(scenario, out, indent=1)
        env["LUMRA_STANDIN_SCENARIO"] = windows_path(scenario_path)
    env.update(extra_env or {})
    # A file, not a pipe: wine's own processes inherit the stream and outlive
    # the program while the server stays.
    with tempfile.TemporaryFile() as stderr:
        try:
            ran = winetools.run_wine(prefix, [exe], seconds, display=display, extra_env=env,
                                     stdout=subprocess.DEVNULL, stderr=stderr)
        finally:
            if stop_server:
                winetools.stop_wineserver(prefix)
        stderr.seek(0)
        text = stderr.read().decode(errors="replace")
    return Run(ran.returncode, text, read_log(log_path))


class Checks:
    """Collects failed checks; each prints as a FAIL line."""

    def __init__(self, name):
        self.name = name
        self.failures = []

    def expect(self, condition, text):
        if not condition:
            self.failures.append(text)
        return condition

    def equal(self, seen, expected, what):
        return self.expect(seen == expected, "%s: %r, expected %r" % (what, seen, expected))

    def report(self, run=None):
        for failure in self.failures:
            print("FAIL: " + failure)
        if self.failures and run is not None:
            print("exit code %s; stderr:\n%s" % (run.code, run.stderr))
            print("the stand-in's log:")
            for line in run.lines:
                print("  " + json.dumps(line)[:400])
        if not self.failures:
            print("%s: all checks passed" % self.name)
        return 1 if self.failures else 0
