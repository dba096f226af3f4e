#!/usr/bin/env python3
"""Writes the packed content set (data/content/<name>.json) and the planet
layouts (data/world/<planet>.json) from the tables of this folder (world.py,
economy.py, progress.py).

    python3 tools/content/generate.py           # write the files
    python3 tools/content/generate.py --check   # exit 1 when a file is stale

The output is committed; the build never runs this tool.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import docs  # noqa: E402
import economy  # noqa: E402
import progress  # noqa: E402
import world  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


def camera_bounds(planet):
    out = []
    for a in planet["Areas"]:
        (xmin, zmin), (xmax, zmax) = a["Min"], a["Max"]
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


def _scalar(v):
    return v is None or isinstance(v, (bool, int, float, str))


def _format(value, indent):
    pad = "  " * indent
    inner = "  " * (indent + 1)
    if isinstance(value, dict):
        if not value:
            return "{}"
        if all(_scalar(v) for v in value.values()):
            one = "{" + ", ".join(json.dumps(k, ensure_ascii=False) + ": " + json.dumps(v, ensure_ascii=False)
                                  for k, v in value.items()) + "}"
            if len(one) + len(pad) <= 100:
                return one
        items = [inner + json.dumps(k, ensure_ascii=False) + ": " + _format(v, indent + 1) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        if all(_scalar(v) for v in value):
            one = "[" + ", ".join(json.dumps(v, ensure_ascii=False) for v in value) + "]"
            if len(one) + len(pad) <= 400:
                return one
        items = [inner + _format(v, indent + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(value, ensure_ascii=False)


def dump(value):
    """Indented JSON that keeps short lists of numbers or names on one line."""
    text = _format(value, 0) + "\n"
    assert json.loads(text) == value
    return text


def main(argv):
    check = "--check" in argv
    stale = []
    files = build()
    outputs = {rel: dump(value) for rel, value in files.items()}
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
