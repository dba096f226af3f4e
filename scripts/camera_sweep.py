#!/usr/bin/env python3
"""Pans the camera over its whole range with scripted drags and checks every stop's picture.

Each stop is one headless run of the game (`--headless --script --screenshot --state`): the
prepared save (or a fresh player), the offline popup closed, then drags west/east and north/south
until the camera sits at that grid point or at its bounds. The picture's world band (between the
top and bottom bars) must not be covered by one colour other than the ground's: the ground's two
shades are the colours that lead in most stops (a building can fill a few views, never most), and
a shape filling the screen shows up as a large share of any other colour.

  python3 scripts/camera_sweep.py [--save planet3_allbuilt] [--out DIR] [--game build/release/korvel]
                                  [--pinch 3] [--columns -12,0,5] [--rows -3,6,15]

Prints one line per stop (camera position and zoom, largest share of a colour that is not the
ground's) and exits 1 when a stop's share passes --limit.
"""

import argparse
import collections
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor

CLOSE_OFFLINE = {"at": 4.0, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"}
# Drag lengths in screen pixels; a drag moves the camera about 44 (x) and 50 (z) ground units.
DRAG_X, DRAG_Y = 600, 500
TOP_BAR, BOTTOM_BAR = 70, 100  # pixels of the 720-high picture left out of the check


def read_png(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG without interlace."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6) or body[12] != 0:
                raise ValueError(path + ": only 8-bit RGB or RGBA without interlace")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def colour_shares(path):
    """The five most common colours of the world band with their shares."""
    width, height, channels, rows = read_png(path)
    counts = collections.Counter()
    for row in rows[TOP_BAR:height - BOTTOM_BAR:2]:
        for x in range(0, width, 2):
            counts[row[x * channels:x * channels + 3]] += 1
    total = sum(counts.values()) or 1
    return [(colour, n / total) for colour, n in counts.most_common(5)]


def drags(count, dx, dy, at):
    out = []
    for _ in range(abs(count)):
        sx, sy = (dx, dy) if count > 0 else (-dx, -dy)
        out.append({"at": round(at, 2), "do": "drag", "from": [640 - sx // 2, 380 - sy // 2],
                    "to": [640 + sx // 2, 380 + sy // 2]})
        at += 0.2
    return out, at


def stop(args, work, kx, kz):
    name = f"x{kx:+d}_z{kz:+d}"
    folder = os.path.join(work, name)
    os.makedirs(folder)
    actions, at = [], 4.5
    if args.save:
        with open(os.path.join("data", "cheatsaves", args.save + ".json")) as src:
            with open(os.path.join(folder, "korvel_save01.json"), "w") as dst:
                dst.write(src.read())
        actions.append(CLOSE_OFFLINE)
    if args.pinch != 1.0:
        # Two fingers spreading by this factor: the zoom becomes the start zoom divided by it.
        actions.append({"at": 4.3, "do": "pinch", "center": [640, 380], "scale": args.pinch})
    # A finger moving west brings the view east: kx > 0 pans east, kz > 0 pans north (away).
    more, at = drags(kx, -DRAG_X, 0, at)
    actions += more
    more, at = drags(kz, 0, -DRAG_Y, at)
    actions += more
    with open(os.path.join(folder, "script.json"), "w") as f:
        json.dump(actions, f)
    picture = os.path.join(args.out, name + ".png")
    # The script's clock stands while a drag or pinch moves its fingers (about half a second each).
    seconds = at + 1.0 + 0.6 * (len(actions) + 1)
    run = subprocess.run([args.game, "--headless", "--seconds", str(seconds), "--data-dir", folder, "--script",
                          os.path.join(folder, "script.json"), "--screenshot", picture, "--state"],
                         capture_output=True, text=True)
    if run.returncode != 0:
        return name, None, None, run.stderr.strip().splitlines()[-1:] or ["failed"]
    camera = json.loads(run.stdout)["camera"]
    return name, camera["position"] + [camera["zoom"]], colour_shares(picture), None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--save", default="planet3_allbuilt", help='a prepared save, "" for a fresh player')
    parser.add_argument("--out", default=None, help="folder for the pictures (default: a temporary one)")
    parser.add_argument("--game", default="build/release/korvel")
    parser.add_argument("--limit", type=float, default=0.4, help="largest allowed share of one colour not the ground's")
    parser.add_argument("--pinch", type=float, default=1.0,
                        help="spread factor of a pinch before the drags (3 = the nearest zoom, 0.9 the farthest)")
    parser.add_argument("--columns", default="-12,-9,-6,-3,0,2,5", help="east-west drag counts")
    parser.add_argument("--rows", default="-3,0,3,6,9,12,15", help="north-south drag counts")
    args = parser.parse_args()
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    with tempfile.TemporaryDirectory() as work:
        if args.out is None:
            args.out = os.path.join(work, "pictures")
        os.makedirs(args.out, exist_ok=True)
        grid = [(int(x), int(z)) for z in args.rows.split(",") for x in args.columns.split(",")]
        with ThreadPoolExecutor(max_workers=3) as pool:
            results = list(pool.map(lambda p: stop(args, work, *p), grid))
    leaders = collections.Counter()
    for _, _, shares, error in results:
        if not error:
            leaders.update(colour for colour, _ in shares[:2])
    ground = {colour for colour, n in leaders.items() if n * 2 >= len(results)}
    worst, failed = 0.0, False
    for name, camera, shares, error in results:
        if error:
            print(f"{name}: run failed: {error[0]}")
            failed = True
            continue
        share = max([part for colour, part in shares if colour not in ground] or [0.0])
        worst = max(worst, share)
        flag = "  <- one shape covers the view" if share > args.limit else ""
        print(f"{name}: camera ({camera[0]:.0f}, {camera[2]:.0f}) zoom {camera[3]:.0f}, "
              f"largest share of a colour not the ground's {share:.2f}{flag}")
        failed |= share > args.limit
    print(f"{len(results)} stops, ground shades {len(ground)}, largest other share {worst:.2f} (limit {args.limit:.2f})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
