"""What the scene generator reads: the world layout (data/world), the packed
content (data/content) and the content id list (content/ids.json)."""

import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

PLANETS = ["Planet_01", "Planet_02", "Planet_03"]


def _read_json(rel):
    with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
        return json.load(f)


def enum_values(name):
    """The value names of one content enumeration, in number order."""
    ids = _read_json(os.path.join("content", "ids.json"))
    if name not in ids:
        raise ValueError("enumeration %s not found in content/ids.json" % name)
    values = ids[name]["values"]
    return sorted(values, key=values.get)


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
