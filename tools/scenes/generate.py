#!/usr/bin/env python3
"""Writes the game's scenes from the world layout and the content:

    data/scenes/Scenes/Planet.json             the main scene
    data/scenes/PlanetScenes/Planet_0N.json    the three planet scenes

    python3 tools/scenes/generate.py           # write the files
    python3 tools/scenes/generate.py --check   # exit 1 when a file is stale

Inputs: data/world/<planet>.json (bases, plots in savegame order, belts,
connectors, sites, waypoints), data/content/*.json (building kinds, recipes,
artifacts) and content/ids.json (resource types). The output is checked
in; the build never runs this tool. The same inputs always give the same
bytes, so --check compares text exactly.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import inputs as inputs_mod  # noqa: E402
import main_scene  # noqa: E402
import nodes  # noqa: E402
import planet_scene  # noqa: E402

ROOT = inputs_mod.ROOT


def build():
    data = inputs_mod.Inputs()
    files = {os.path.join("data", "scenes", "Scenes", "Planet.json"): main_scene.build(data)}
    for pid in inputs_mod.PLANETS:
        files[os.path.join("data", "scenes", "PlanetScenes", pid + ".json")] = planet_scene.build(data, pid)
    for rel, scene in files.items():
        nodes.check_references(scene, rel)
    return files


def main(argv):
    check = "--check" in argv
    try:
        outputs = {rel: nodes.dump(scene) for rel, scene in build().items()}
    except (OSError, ValueError, KeyError) as e:
        sys.stderr.write("scenes: %s\n" % e)
        return 2
    stale = []
    for rel, text in outputs.items():
        path = os.path.join(ROOT, rel)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == text:
            continue
        if check:
            stale.append(rel)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        print("wrote", rel)
    if stale:
        print("stale (run python3 tools/scenes/generate.py):", ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
