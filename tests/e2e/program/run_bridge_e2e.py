#!/usr/bin/python3
"""The program's bridge end to end: run_e2e.py's road with the scripted API
server in place of the harness's echo server."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import e2e_harness  # noqa: E402
import run_e2e  # noqa: E402
from scripted_api import ScriptedApi  # noqa: E402

e2e_harness.ApiServer = ScriptedApi

if __name__ == "__main__":
    sys.exit(run_e2e.main())
