"""What the scene generator reads: the world layout (data/world), the packed
content (data/content) and the content id list (content/generated_ids.h)."""

import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

PLANETS = ["Planet_01", "Planet_02", "Planet_03"]


def _read_json(rel):
    with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
        return json.load(f)


def enum_values(name):
    """The value names of one content enumeration, in number order."""
    with open(os.path.join(ROOT, "content", "generated_ids.h"), encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"enum class %s : int \{(.*?)\};" % re.escape(name), text, re.S)
    if not m:
        raise ValueError("enumeration %s not found in content/generated_ids.h" % name)
    values = []
    for line in m.group(1).splitlines():
        v = re.match(r"\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(-?\d+)", line)
        if v:
            values.append((int(v.group(2)), v.group(1)))
    return [n for _, n in sorted(values)]


class Inputs:
    def __init__(self):
        self.world = {p: _read_json(os.path.join("data", "world", p + ".json")) for p in PLANETS}
        self.buildings = _read_json(os.path.join("data", "content", "buildings.json"))
        self.recipes_per_building = _read_json(os.path.join("data", "content", "productionrecipes.json"))
        self.artifacts = _read_json(os.path.join("data", "content", "artifacts.json"))
        self.resource_types = enum_values("ResourceType")
        self.artifact_rarities = enum_values("ArtifactRarity")
        self.recipes = {}
        for recipes in self.recipes_per_building.values():
            for r in recipes:
                self.recipes.setdefault(r["ID"], r)

    def definition(self, planet, building):
        return self.buildings.get(planet, {}).get(building)

    def recipe(self, recipe_id):
        return self.recipes.get(recipe_id)
