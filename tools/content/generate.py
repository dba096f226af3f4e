#!/usr/bin/env python3
"""Writes the packed content set (data/content/<name>.json) and the planet
layouts (data/world/<planet>.json) from the tables of this folder (world.py,
economy.py, progress.py).

    python3 tools/content/generate.py           # write the files
    python3 tools/content/generate.py --check   # exit 1 when a file is stale

The output is committed; the build never runs this tool.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

import docs  # noqa: E402
import economy  # noqa: E402
import progress  # noqa: E402
import world  # noqa: E402
from common.json_writer import JsonWriter  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

# Short records and lists of numbers or names stay on one line.
WRITER = JsonWriter(record_width=100, list_width=400)


# How far past a building's centre the camera may reach: half a footprint and room for the bars
# of the screen's top and bottom edges, so every plot of an open base can be brought fully in view.
# The camera looks towards +z and tilts down, so the far side (+z) of the view shows the ground
# foreshortened under the top bar: it needs more room than the near side and the two flanks.
CAMERA_REACH = 17.0
CAMERA_REACH_FAR = 30.0


def camera_bounds(planet):
    out = []
    w, h = planet["TerrainSize"]
    ox, _, oz = planet["TerrainOffset"]
    for a in planet["Areas"]:
        (xmin, zmin), (xmax, zmax) = a["Min"], a["Max"]
        for base in planet["Bases"]:
            if base["AreaUnlockId"] > a["Index"]:
                continue
            points = [s["Position"] for s in base["StartBuildings"]]
            points += [s["Position"] for plots in base["SlotLists"] for s in plots["Slots"]]
            for x, z in points:
                xmin, xmax = min(xmin, x - CAMERA_REACH), max(xmax, x + CAMERA_REACH)
                zmin, zmax = min(zmin, z - CAMERA_REACH), max(zmax, z + CAMERA_REACH_FAR)
        xmin, zmin = max(xmin, ox), max(zmin, oz)
        xmax, zmax = min(xmax, ox + w), min(zmax, oz + h)
        # The camera's lower corner is (right, top), its upper corner (left, bottom).
        out.append({"unlockOnStartup": a["UnlockOnStartup"], "unlockOnTutorialStep": a["UnlockOnTutorialStep"],
                    "left": xmax, "right": xmin, "top": zmin, "bottom": zmax, "baseid": a["Base"]})
    return out


def build():
    planets = world.all_planets()
    by_id = {p["PlanetID"]: p for p in planets}
    buildings, upgrades = {}, {}
    for pid in economy.PLANETS:
        b, u = economy.buildings_and_upgrades(pid)
        buildings[pid] = b
        upgrades[pid] = u
    content = {
        "buildings": buildings,
        "extraCosts": economy.EXTRA_COSTS,
        "upgraderewards": upgrades,
        "quests": {pid: progress.quest_records(pid) for pid in economy.PLANETS},
        "tutorial": progress.tutorials(),
        "productionrecipes": economy.recipe_table(),
        "artifacts": economy.artifacts(),
        "unlocks": economy.unlocks(),
        "cameraBounds": {pid: camera_bounds(by_id[pid]) for pid in economy.PLANETS},
        "remoteconfig": {pid: economy.remote_config(pid) for pid in economy.PLANETS},
    }
    files = {}
    for name, value in content.items():
        files[os.path.join("data", "content", name + ".json")] = value
    for p in planets:
        files[os.path.join("data", "world", p["PlanetID"] + ".json")] = p
    files[os.path.join("data", "world", "hint_targets.json")] = {
        "Interface": world.INTERFACE_HINT_TARGETS,
        "WorldSlots": [world.WORLD_HINT_SLOTS.start, world.WORLD_HINT_SLOTS.stop - 1],
    }
    return files


def main(argv):
    check = "--check" in argv
    stale = []
    files = build()
    outputs = {rel: WRITER.dump(value) for rel, value in files.items()}
    outputs[os.path.join("docs", "CONTENT.md")] = docs.render(files)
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
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        print("wrote", rel)
    if stale:
        print("stale:", ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
