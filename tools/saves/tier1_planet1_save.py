"""A Planet_01 savegame with one bought tier-1 building of each kind (ore driller, sulfur miner,
oil jack) and the radar stations that enable their bases. Written to the path given, for headless
runs: place it as korvel_save01.json in the data folder before the first start."""

import json
import sys


def record(recipe, index=0, t1=True):
    r = {}
    if t1:
        r["ProductionT1"] = {"ProductionTimer": 0.0}
    r["ActiveRecipe"] = recipe
    r["SavegameIndex"] = index
    return r


def main(path):
    save = {
        "SavegameVersion": 11,
        "Created": "2026-12-01T10:00:00Z",
        "PlanetStarted": "2026-12-01T10:00:00Z",
        "PlanetScene": "Planet_01",
        "HasGotStartResources": True,
        "Bases": {
            "FIRST_BASE": {"BoughtBuildings": {
                "IronDriller": {"0": record("IronOreDrillerRecipe")},
                "RadarStation1": {"0": record("None", t1=False)},
            }},
            "BASE_01_02": {"BoughtBuildings": {
                "SulfurMiner": {"0": record("SulfurMinerRecipe")},
                "RadarStation2": {"0": record("None", t1=False)},
            }},
            "BASE_01_03": {"BoughtBuildings": {
                "OilJack": {"0": record("OilJackRecipe")},
            }},
        },
        "Wallet": {"Resources": {"IronOre": 20}},
    }
    with open(path, "w") as f:
        json.dump(save, f, indent=2)


if __name__ == "__main__":
    main(sys.argv[1])
