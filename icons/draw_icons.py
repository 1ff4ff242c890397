#!/usr/bin/python3
"""Draws the Lumra icon set: a glowing bulb on a rounded night-blue tile.

Writes icon-32.png, icon-128.png, icon-256.png, icon-512.png, Lumra.ico and
Lumra.icns next to this script. With --check it writes nothing and exits 1
when a committed file differs from what the script draws.

Only the standard library is used, and only arithmetic and square roots, so
the output is the same byte for byte on every run.
"""

import math
import struct
import sys
import zlib
from pathlib import Path

ICO_SIZES = (256, 128, 64, 48, 32, 16)
PNG_FILES = (32, 128, 256, 512)
ICNS_ENTRIES = ((b"ic07", 128), (b"ic08", 256), (b"ic09", 512))
IDAT_PIECE = 8192


# --- geometry: signed distances in tile units (0..1), negative inside ------


def sq(value):
    return value * value


def sd_rounded_box(x, y, cx, cy, half_w, half_h, radius):
    qx = abs(x - cx) - half_w + radius
    qy = abs(y - cy) - half_h + radius
    outside = math.sqrt(sq(max(qx, 0.0)) + sq(max(qy, 0.0)))
    return outside + min(max(qx, qy), 0.0) - radius


def sd_circle(x, y, cx, cy, radius):
    return math.sqrt(sq(x - cx) + sq(y - cy)) - radius


def sd_capsule(x, y, ax, ay, bx, by, radius):
    px, py = x - ax, y - ay
    dx, dy = bx - ax, by - ay
    t = min(max((px * dx + py * dy) / (dx * dx + dy * dy), 0.0), 1.0)
    return math.sqrt(sq(px - dx * t) + sq(py - dy * t)) - radius


def coverage(distance, pixel):
    """Area of the pixel inside the shape, from the distance to its edge."""
    return min(max(0.5 - distance / pixel, 0.0), 1.0)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def hex_colour(text):
    return tuple(int(text[i : i + 2], 16) / 255.0 for i in (0, 2, 4))


TILE_TOP = hex_colour("2B3A86")
TILE_BOTTOM = hex_colour("0F1638")
GLOW = hex_colour("FFB84A")
ORB_CORE = hex_colour("FFF8DE")
ORB_EDGE = hex_colour("FFAE33")
NECK = hex_colour("E8962C")
RAY = hex_colour("FFD98A")

ORB_X, ORB_Y, ORB_R = 0.5, 0.43, 0.17
HALF = math.sqrt(0.5)
# Rays: straight up, the two diagonals above, and the two sides.
RAY_DIRECTIONS = ((0.0, -1.0), (-HALF, -HALF), (HALF, -HALF), (-1.0, 0.0), (1.0, 0.0))


def shade(x, y, size):
    """Straight RGBA (floats, 0..1) of the artwork at tile point (x, y)."""
    pixel = 1.0 / size
    # Thin strokes keep at least about a pixel of width on the small icons.
    stroke = max(0.034, 1.1 * pixel) / 2.0

    tile = coverage(sd_rounded_box(x, y, 0.5, 0.5, 0.46, 0.46, 0.2), pixel)
    if tile == 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    colour = mix(TILE_TOP, TILE_BOTTOM, min(max((y - 0.04) / 0.92, 0.0), 1.0))

    # Warm light around the bulb, spread over the tile.
    r = math.sqrt(sq(x - ORB_X) + sq(y - ORB_Y))
    if r < 0.45:
        fall = 1.0 - r / 0.45
        colour = mix(colour, GLOW, 0.62 * fall * fall)

    # The smallest icon keeps only the bulb: rays and threads would blur into it.
    detailed = size >= 24
    for dx, dy in RAY_DIRECTIONS if detailed else ():
        ray = sd_capsule(x, y, ORB_X + 0.245 * dx, ORB_Y + 0.245 * dy,
                         ORB_X + 0.315 * dx, ORB_Y + 0.315 * dy, stroke)
        colour = mix(colour, RAY, coverage(ray, pixel))

    neck = coverage(sd_rounded_box(x, y, 0.5, 0.65, 0.08, 0.06, 0.03), pixel)
    colour = mix(colour, NECK, neck)
    if detailed:
        thread = min(sd_capsule(x, y, 0.44, 0.655, 0.56, 0.655, stroke * 0.6),
                     sd_capsule(x, y, 0.44, 0.685, 0.56, 0.685, stroke * 0.6))
        colour = mix(colour, TILE_BOTTOM, 0.55 * neck * coverage(thread, pixel))
    tip = coverage(sd_capsule(x, y, 0.47, 0.735, 0.53, 0.735, 0.024), pixel)
    colour = mix(colour, NECK, tip)

    orb = coverage(sd_circle(x, y, ORB_X, ORB_Y, ORB_R), pixel)
    if orb > 0.0:
        # Light from the upper left: a bright core fading to amber at the rim.
        h = math.sqrt(sq(x - (ORB_X - 0.045)) + sq(y - (ORB_Y - 0.05)))
        colour = mix(colour, mix(ORB_CORE, ORB_EDGE, min(h / (ORB_R * 1.25), 1.0)), orb)

    return (colour[0], colour[1], colour[2], tile)


def to_byte(value):
    return min(max(int(value * 255.0 + 0.5), 0), 255)


def render(size):
    """Straight (not premultiplied) RGBA rows, top row first."""
    rows = []
    for j in range(size):
        y = (j + 0.5) / size
        row = bytearray()
        for i in range(size):
            r, g, b, a = shade((i + 0.5) / size, y, size)
            alpha = to_byte(a)
            # Fully transparent pixels carry no colour, which also packs better.
            row += bytes((to_byte(r), to_byte(g), to_byte(b), alpha)) if alpha else b"\0\0\0\0"
        rows.append(bytes(row))
    return rows


# --- PNG ------------------------------------------------------------------


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prior):
    out = bytearray(len(row))
    for i, value in enumerate(row):
        left = row[i - 4] if i >= 4 else 0
        up = prior[i]
        upper_left = prior[i - 4] if i >= 4 else 0
        if kind == 0:
            predicted = 0
        elif kind == 1:
            predicted = left
        elif kind == 2:
            predicted = up
        elif kind == 3:
            predicted = (left + up) // 2
        else:
            predicted = paeth(left, up, upper_left)
        out[i] = (value - predicted) & 0xFF
    return bytes(out)


def filtered(rows):
    """Each row with the filter whose output has the smallest signed sum."""
    prior = bytes(len(rows[0]))
    data = bytearray()
    for row in rows:
        best = None
        for kind in range(5):
            candidate = filter_row(kind, row, prior)
            score = sum(v if v < 128 else 256 - v for v in candidate)
            if best is None or score < best[0]:
                best = (score, kind, candidate)
        data.append(best[1])
        data += best[2]
        prior = row
    return bytes(data)


def chunk(kind, payload):
    crc = zlib.crc32(kind + payload) & 0xFFFFFFFF
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", crc)


def encode_png(rows):
    size = len(rows)
    # 8-bit RGBA, deflate, adaptive filtering, not interlaced.
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    white = struct.pack(">HHH", 255, 255, 255)
    stream = zlib.compress(filtered(rows), 9)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"bKGD", white)
    for start in range(0, len(stream), IDAT_PIECE):
        out += chunk(b"IDAT", stream[start : start + IDAT_PIECE])
    return out + chunk(b"IEND", b"")


# --- containers -------------------------------------------------------------


def encode_ico(images):
    """images: (size, png bytes) largest first; 256 is stored as 0."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory = b""
    for size, png in images:
        stored = 0 if size == 256 else size
        directory += struct.pack("<BBBBHHII", stored, stored, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    return header + directory + b"".join(png for _, png in images)


def encode_icns(entries):
    body = b"".join(kind + struct.pack(">I", 8 + len(png)) + png for kind, png in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def build():
    sizes = sorted(set(ICO_SIZES) | set(PNG_FILES), reverse=True)
    pngs = {size: encode_png(render(size)) for size in sizes}
    files = {"icon-" + str(size) + ".png": pngs[size] for size in PNG_FILES}
    files["Lumra.ico"] = encode_ico([(size, pngs[size]) for size in ICO_SIZES])
    files["Lumra.icns"] = encode_icns([(kind, pngs[size]) for kind, size in ICNS_ENTRIES])
    return files


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        print("usage: draw_icons.py [--check]", file=sys.stderr)
        return 2
    folder = Path(__file__).resolve().parent
    stale = []
    for name, data in build().items():
        path = folder / name
        if check:
            if not path.is_file() or path.read_bytes() != data:
                stale.append(name)
        else:
            path.write_bytes(data)
            print("wrote " + str(path) + " (" + str(len(data)) + " bytes)")
    if stale:
        print("differs from the drawing: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
