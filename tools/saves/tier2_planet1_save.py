"""A Planet_01 savegame whose first base runs five iron drillers and an iron melter with its
robot arm bought, plus the radar station that enables the base. Written to the path given, for
headless runs: place it as korvel_save01.json in the data folder before the first start.

    python3 tools/saves/tier2_planet1_save.py D/korvel_save01.json
    build/release/korvel --headless --seconds 300 --data-dir D --state

The state print then shows steel bars ("SteelBar") in the wallet: the arm takes ore off the main
belt into the melter, and the melter's bars ride its output belt onto the main belt and into the
storage."""

import json
import sys

DRILLERS = 5


def driller(index):
    return {"ProductionT1": {"ProductionTimer": 0.0}, "ActiveRecipe": "IronOreDrillerRecipe",
            "SavegameIndex": index}


def melter(index, arm_ratio=1.0):
    return {"ProductionT2": {"LoadedAmount": {"IronOre": 0}, "ProductionStateTimer": 0.0,
                             "RobotArmBought": True, "RobotArmRatio": arm_ratio},
            "ActiveRecipe": "OreToSteelBar", "SavegameIndex": index}


def save():
    return {
        "SavegameVersion": 11,
        "Created": "2026-12-01T10:00:00Z",
        "PlanetStarted": "2026-12-01T10:00:00Z",
        "PlanetScene": "Planet_01",
        "HasGotStartResources": True,
        "Bases": {
            "FIRST_BASE": {"BoughtBuildings": {
                "IronDriller": {str(i): driller(i) for i in range(DRILLERS)},
                "IronMelter": {"0": melter(0)},
                "RadarStation1": {"0": {"ActiveRecipe": "None", "SavegameIndex": 0}},
            }},
        },
        "Wallet": {"Resources": {"IronOre": 20}},
    }


def main(path):
    with open(path, "w") as f:
        json.dump(save(), f, indent=2)


if __name__ == "__main__":
    main(sys.argv[1])
