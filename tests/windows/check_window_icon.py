#!/usr/bin/python3
"""The 256-pixel image of the executable's icon group, decoded, is byte for
byte the context's default window icon (asked of the probe under wine).

  check_window_icon.py --prefix DIR EXE PROBE_EXE WORK_DIR
"""

import argparse
import os
import struct
import subprocess
import sys

import pe_parts
import winetools


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("exe")
    parser.add_argument("probe")
    parser.add_argument("work_dir")
    options = parser.parse_args()

    found = pe_parts.resources(pe_parts.load(options.exe))
    group = [resource.data for resource in found if resource.type_id == pe_parts.RT_GROUP_ICON][0]
    width, height, *_, first_id = struct.unpack_from("<BBBBHHIH", group, 6)
    if (width, height) != (0, 0):
        print("FAIL: the icon group's first image is not the 256-pixel one")
        return 1
    image = [resource.data for resource in found
             if resource.type_id == pe_parts.RT_ICON and resource.name_id == first_id][0]
    decoded = pe_parts.decode_png_rgba(image)

    os.makedirs(options.work_dir, exist_ok=True)
    dump = os.path.join(options.work_dir, "window_icon.rgba")
    try:
        ran = winetools.run_wine(options.prefix, [options.probe, "window-icon", dump], 120,
                                 stderr=subprocess.PIPE)
    finally:
        winetools.stop_wineserver(options.prefix)
    if ran.returncode != 0:
        print("FAIL: the probe ended with %d\n%s" % (ran.returncode, ran.stderr.decode(errors="replace")))
        return 1
    data = open(dump, "rb").read()
    context = struct.unpack_from("<II", data, 0) + (data[8:],)

    if context[:2] != decoded[:2]:
        print("FAIL: window icon is %dx%d, the icon group's image %dx%d" % (context[:2] + decoded[:2]))
        return 1
    if len(context[2]) != 262144 or context[2] != decoded[2]:
        differing = next((at for at in range(min(len(context[2]), len(decoded[2])))
                          if context[2][at] != decoded[2][at]), None)
        print("FAIL: window icon pixels (%d bytes) differ from the icon group's image (%d bytes)"
              " first at byte %s" % (len(context[2]), len(decoded[2]), differing))
        return 1
    print("check_window_icon: the 256-pixel icon is the window icon, 262144 bytes alike")
    return 0


if __name__ == "__main__":
    sys.exit(main())
