"""Shared pieces of the hand-made Planet_01 savegames in this folder: building records, the save
around a set of bases, and the writer. Each fixture script names only what its save holds."""

import json

T1 = {"ProductionT1": {"ProductionTimer": 0.0}}


def record(recipe, index=0, **sub):
    """A bought building's record; `sub` adds its kind's sub-records (e.g. **T1)."""
    r = dict(sub)
    r["ActiveRecipe"] = recipe
    r["SavegameIndex"] = index
    return r


def planet1_save(bases, resources=None):
    """A version-11 Planet_01 save whose bases hold `bases` ({base: {kind: {index: record}}})."""
    return {
        "SavegameVersion": 11,
        "Created": "2026-12-01T10:00:00Z",
        "PlanetStarted": "2026-12-01T10:00:00Z",
        "PlanetScene": "Planet_01",
        "HasGotStartResources": True,
        "Bases": {base: {"BoughtBuildings": kinds} for base, kinds in bases.items()},
        "Wallet": {"Resources": resources if resources is not None else {"IronOre": 20}},
    }


def write(path, save):
    with open(path, "w") as f:
        json.dump(save, f, indent=2)
