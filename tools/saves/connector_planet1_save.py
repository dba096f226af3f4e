"""A Planet_01 savegame whose second base (BASE_01_02) has bought a sulfur miner, a harvester
station and the one-way connector belt to BASE_01_03 with its robot set to take every sulfur and
blue crystal item, and whose third base has an oil jack, a filled main oil tank and the connector
pipe. The radar stations enable the bases. Written to the path given, for headless runs: place it
as korvel_save01.json in the data folder before the first start."""

import json
import sys


def record(recipe, index=0, **sub):
    r = dict(sub)
    r["ActiveRecipe"] = recipe
    r["SavegameIndex"] = index
    return r


def main(path):
    t1 = {"ProductionT1": {"ProductionTimer": 0.0}}
    save = {
        "SavegameVersion": 11,
        "Created": "2026-12-01T10:00:00Z",
        "PlanetStarted": "2026-12-01T10:00:00Z",
        "PlanetScene": "Planet_01",
        "HasGotStartResources": True,
        "Bases": {
            "FIRST_BASE": {"BoughtBuildings": {
                "RadarStation1": {"0": record("None")},
            }},
            "BASE_01_02": {"BoughtBuildings": {
                "SulfurMiner": {"0": record("SulfurMinerRecipe", **t1)},
                "HarvesterStation": {"0": record("HarvesterBlueCrystal", HarvesterStation={
                    "State": "Idle", "DrivingTF": 0.0, "Load": [], "CollectionTimer": 0.0})},
                "ConnectorBeltSD": {"0": record("None", Connector={
                    "SwitchRatios": {"Sulfur": 1.0, "BlueCrystal": 1.0}, "ValuesTransfered": True})},
                "RadarStation2": {"0": record("None")},
            }},
            "BASE_01_03": {"BoughtBuildings": {
                "OilJack": {"0": record("OilJackRecipe", **t1)},
                "ConnectorPipe": {"0": record("OilPipeRecipe", Connector={"ValuesTransfered": True})},
            }},
        },
        "Wallet": {"Resources": {"IronOre": 20}},
    }
    with open(path, "w") as f:
        json.dump(save, f, indent=2)


if __name__ == "__main__":
    main(sys.argv[1])
