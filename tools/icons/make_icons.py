#!/usr/bin/env python3
"""Rasterizes the packed images (data/images) from open icon sets.

mapping.json names, per image path, an icon ("game-icons:drill", "twemoji:gem-stone") and a colour.
The icons come from the npm packages of tools/icons/package.json (run `npm install` there); each is
set on a badge of its colour and rasterized with rsvg-convert. tutorial_hints.json adds the tutorial's pictures the same way. data/images/manifest.json lists every
path with its file, size and colour, plus the hashes of mapping.json and this script: `--check`
compares those hashes only, so it needs neither npm nor rsvg.

  python3 tools/icons/make_icons.py          # regenerate
  python3 tools/icons/make_icons.py --check  # exit 1 when the images are stale
"""

import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
MAPPING = os.path.join(HERE, "mapping.json")
# The tutorial's own pictures, kept apart so edits to either file merge cleanly.
TUTORIAL = os.path.join(HERE, "tutorial_hints.json")
OUT = os.path.join(REPO, "data", "images")
MANIFEST = os.path.join(OUT, "manifest.json")
IDS = os.path.join(REPO, "content", "ids.json")
ICON_SIZE = 96


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def inputs_hash():
    return {
        "mapping": sha256(MAPPING),
        "tutorial": sha256(TUTORIAL),
        "tool": sha256(os.path.abspath(__file__)),
        "ids": sha256(IDS),
    }


def load_mapping():
    """mapping.json with the tutorial file's folders merged in (its entries win)."""
    with open(MAPPING) as f:
        mapping = json.load(f)
    with open(TUTORIAL) as f:
        extra = json.load(f)
    for folder, entries in extra.items():
        if folder.startswith("_"):
            continue
        mapping.setdefault(folder, {}).update(entries)
    return mapping


def load_sets():
    sets = {}
    for name in ("game-icons", "twemoji"):
        path = os.path.join(HERE, "node_modules", "@iconify-json", name, "icons.json")
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: run `npm install` in tools/icons")
        with open(path) as f:
            sets[name] = json.load(f)
    return sets


def icon_body(sets, ref):
    prefix, name = ref.split(":", 1)
    data = sets[prefix]
    icons, aliases = data["icons"], data.get("aliases", {})
    while name not in icons and name in aliases:
        name = aliases[name]["parent"]
    if name not in icons:
        sys.exit(f"no icon {ref}")
    icon = icons[name]
    return icon["body"], icon.get("width", data.get("width", 16)), icon.get("height", data.get("height", 16))


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i : i + 2], 16) for i in (0, 2, 4))


def shade(hex_colour, f):
    r, g, b = rgb(hex_colour)
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(c * f))) for c in (r, g, b))


def ink_for(hex_colour):
    r, g, b = rgb(hex_colour)
    return "#1b1f24" if 0.299 * r + 0.587 * g + 0.114 * b > 150 else "#ffffff"


def badge_svg(folder, entry, sets):
    size = entry.get("size", ICON_SIZE)
    colour = entry["color"]
    kind = entry.get("kind", "circle" if folder == "ResIcons" else "square")
    if kind == "panel":
        return panel_svg(entry), (entry["width"], entry["height"])
    # A "disc" is a plain round plate (a button's face) and a "plate" a plain panel, both without a
    # glyph; "flip" mirrors the glyph left to right.
    plain = kind in ("disc", "plate")
    body, vw, vh = icon_body(sets, entry["icon"]) if not plain else ("", 1, 1)
    if kind == "portrait":
        return portrait_svg(entry, body, vw, vh), (entry["width"], entry["height"])
    coloured = entry["icon"].startswith("twemoji:")
    ink = ink_for(colour)
    s = size
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{s}" height="{s}" viewBox="0 0 {s} {s}">']
    glyph_scale = 0.66
    if kind in ("circle", "disc"):
        parts.append(f'<circle cx="{s/2}" cy="{s/2}" r="{s*0.47}" fill="{colour}" stroke="{shade(colour, 0.55)}" stroke-width="{s*0.05}"/>')
    elif kind == "square":
        parts.append(
            f'<rect x="{s*0.04}" y="{s*0.04}" width="{s*0.92}" height="{s*0.92}" rx="{s*0.18}" fill="{colour}" '
            f'stroke="{shade(colour, 0.55)}" stroke-width="{s*0.05}"/>'
        )
    elif kind == "plate":
        # Stretched over whole panels: small corners, so they stay small when scaled.
        parts.append(f'<rect width="{s}" height="{s}" rx="{s*0.05}" fill="{colour}"/>')
    elif kind == "map":
        glyph_scale = 0.5
        parts.append(f'<rect width="{s}" height="{s}" fill="{colour}"/>')
        step = s // 8
        for i in range(9):
            parts.append(f'<path d="M{i*step} 0V{s}M0 {i*step}H{s}" stroke="{shade(colour, 1.25)}" stroke-width="1" opacity="0.5"/>')
        ink = shade(colour, 1.5)
    elif kind == "clouds":
        parts.append(f'<rect width="{s}" height="{s}" fill="{colour}"/>')
    if kind == "clouds":
        # Clouds in a loose grid, a little transparent over the opaque sky.
        cell = s / 3
        for row in range(3):
            for col in range(3):
                cx, cy = col * cell + (cell / 4 if row % 2 else 0), row * cell
                k = cell * 1.1 / vw
                parts.append(f'<g opacity="0.55" transform="translate({cx:.1f} {cy:.1f}) scale({k:.4f})">{body}</g>')
    elif not plain:
        g = s * glyph_scale
        k = g / max(vw, vh)
        off = (s - g) / 2
        fill = "" if coloured else f' color="{ink}" fill="{ink}"'
        opacity = ' opacity="0.35"' if kind == "map" else ""
        flip = f"translate({s} 0) scale(-1 1) " if entry.get("flip") else ""
        parts.append(f'<g{fill}{opacity} transform="{flip}translate({off:.2f} {off:.2f}) scale({k:.5f})">{body}</g>')
    parts.append("</svg>")
    return "\n".join(parts), (size, size)


def panel_svg(entry):
    """A flat panel of the entry's size, its corners rounded and its rim lighter, drawn 1:1."""
    w, h = entry["width"], entry["height"]
    r, rim = entry.get("radius", 28), entry.get("rim", 4)
    colour = entry["color"]
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
        f'<rect x="{rim/2}" y="{rim/2}" width="{w-rim}" height="{h-rim}" rx="{r}" fill="{colour}" '
        f'fill-opacity="{entry.get("opacity", 1)}" stroke="{entry.get("rim_color", shade(colour, 2.2))}" '
        f'stroke-width="{rim}"/></svg>'
    )


def portrait_svg(entry, body, vw, vh):
    """A glyph standing on a round plate in a w x h frame, optionally facing the other way."""
    w, h = entry["width"], entry["height"]
    colour = entry["color"]
    d = min(w, h) * 0.96
    cx, cy = w / 2, h - d / 2 - min(w, h) * 0.02
    g = d * 0.72
    k = g / max(vw, vh)
    ox, oy = cx - g / 2, cy - g / 2
    flip = f" translate({g:.2f} 0) scale(-1 1)" if entry.get("mirror") else ""
    ink = entry.get("ink", "#1b2a3a")
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
        f'<circle cx="{cx}" cy="{cy}" r="{d/2 - 3}" fill="{colour}" stroke="{shade(colour, 0.55)}" stroke-width="5"/>'
        f'<g color="{ink}" fill="{ink}" transform="translate({ox:.2f} {oy:.2f}){flip} scale({k:.5f})">{body}</g>'
        "</svg>"
    )


def expand(mapping):
    """(path, file, entry) for every image path; an `_all` entry is one file under every id name."""
    with open(IDS) as f:
        ids = json.load(f)
    out = {}
    for folder, entries in mapping.items():
        if folder.startswith("_"):
            continue
        for name, entry in entries.items():
            if name == "_all":
                file = f"{folder}/Generic.png"
                enum = ids[entry["ids"]]
                out.setdefault(f"{folder}/Generic", (file, entry))
                for value_name, number in enum["values"].items():
                    if value_name == "None":
                        continue
                    out.setdefault(f"{folder}/{value_name}", (file, entry))
                    if enum["form"] == "Number":
                        out.setdefault(f"{folder}/{number}", (file, entry))
            else:
                # A named entry wins over the `_all` picture whichever comes first.
                out[f"{folder}/{name}"] = (f"{folder}/{name}.png", entry)
    return [(path, file, entry) for path, (file, entry) in out.items()]


def generate():
    rsvg = shutil.which("rsvg-convert")
    if rsvg is None:
        sys.exit("rsvg-convert is missing (Debian: librsvg2-bin)")
    sets = load_sets()
    mapping = load_mapping()
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    os.makedirs(OUT)
    images = {}
    drawn = {}
    with tempfile.TemporaryDirectory() as tmp:
        for path, file, entry in expand(mapping):
            folder = path.split("/", 1)[0]
            if file not in drawn:
                svg, (width, height) = badge_svg(folder, entry, sets)
                src = os.path.join(tmp, "icon.svg")
                with open(src, "w") as f:
                    f.write(svg)
                dst = os.path.join(OUT, file)
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                subprocess.run([rsvg, "-w", str(width), "-h", str(height), "-o", dst, src], check=True)
                drawn[file] = (width, height)
            width, height = drawn[file]
            images[path] = {
                "file": file,
                "width": width,
                "height": height,
                "color": entry["color"],
                "icon": entry.get("icon", ""),
            }
    manifest = {"inputs": inputs_hash(), "images": images}
    with open(MANIFEST, "w") as f:
        json.dump(manifest, f, indent=1, sort_keys=True)
        f.write("\n")
    print(f"{len(drawn)} pictures, {len(images)} paths in {os.path.relpath(OUT, REPO)}")


def check():
    if not os.path.exists(MANIFEST):
        print("data/images/manifest.json is missing: run tools/icons/make_icons.py")
        return 1
    with open(MANIFEST) as f:
        manifest = json.load(f)
    if manifest.get("inputs") != inputs_hash():
        print("data/images is stale (mapping.json, tutorial_hints.json, ids.json or make_icons.py changed): run tools/icons/make_icons.py")
        return 1
    missing = [e["file"] for e in manifest["images"].values() if not os.path.exists(os.path.join(OUT, e["file"]))]
    if missing:
        print("missing pictures: " + ", ".join(sorted(set(missing))[:10]))
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="exit 1 when data/images is stale")
    args = parser.parse_args()
    if args.check:
        sys.exit(check())
    generate()


if __name__ == "__main__":
    main()
