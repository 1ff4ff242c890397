#!/usr/bin/python3
"""Patches the installer-type marker of a copy of the probe, as a packaging
tool would, and asks the running copy for its bundle type under wine.

  check_bundle_marker.py --prefix DIR PROBE_EXE WORK_DIR
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys

import pe_parts
import winetools

# (marker text, length written into the record, the kind the query reports)
CASES = [
    (b"UNK", 3, "none"),  # as built
    (b"DEB", 3, "deb"),
    (b"RPM", 3, "rpm"),
    (b"APP", 3, "appimage"),
    (b"MSI", 3, "msi"),
    (b"NSS", 3, "nsis"),
    (b"msi", 3, "none"),
    (b"MSI", 2, "none"),  # a length that does not fit the text
]


def patched_copy(probe, marker, work_dir, text, length):
    data = bytearray(open(probe, "rb").read())
    # In place: the record keeps pointing where it points, at the new text.
    data[marker.text_offset:marker.text_offset + 3] = text
    record_offset = marker.section.PointerToRawData
    data[record_offset + 8:record_offset + 16] = struct.pack("<Q", length)
    path = os.path.join(work_dir, "probe_%s_%d.exe" % (text.decode(), length))
    with open(path, "wb") as out:
        out.write(data)
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("probe")
    parser.add_argument("work_dir")
    options = parser.parse_args()

    shutil.rmtree(options.work_dir, ignore_errors=True)
    os.makedirs(options.work_dir)
    marker = pe_parts.Marker(pe_parts.load(options.probe))
    failures = []
    try:
        for text, length, expected in CASES:
            copy = patched_copy(options.probe, marker, options.work_dir, text, length)
            ran = winetools.run_wine(options.prefix, [copy, "bundle-type"], 120,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            seen = ran.stdout.decode(errors="replace").strip()
            if ran.returncode != 0 or seen != expected:
                failures.append("marker %r length %d: reported %r (exit %d), expected %r\n%s" %
                                (text, length, seen, ran.returncode, expected,
                                 ran.stderr.decode(errors="replace")))
    finally:
        winetools.stop_wineserver(options.prefix)
    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("check_bundle_marker: %d markers reported as expected" % len(CASES))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
