"""A Planet_01 savegame with only the first base's radar station and a drone hangar bought; the
hangar's Short mission ended before the save was written, so its reward is still owed. Written to
the path given, for headless runs: place it as korvel_save01.json in the data folder before the
first start. A run should show BASE_01_02 unlocked and enabled and queue one drone reward."""

import json
import sys


def main(path):
    save = {
        "SavegameVersion": 11,
        "Created": "2026-12-01T10:00:00Z",
        "PlanetStarted": "2026-12-01T10:00:00Z",
        "PlanetScene": "Planet_01",
        "HasGotStartResources": True,
        "Bases": {
            "FIRST_BASE": {"BoughtBuildings": {
                "IronDriller": {"0": {"ProductionT1": {"ProductionTimer": 0.0},
                                      "ActiveRecipe": "IronOreDrillerRecipe", "SavegameIndex": 0}},
                "RadarStation1": {"0": {"ActiveRecipe": "None", "SavegameIndex": 0}},
                "DroneHangar": {"0": {"Drones": {"ReturnTime": "2026-12-01T10:05:00Z", "MissionDuration": 300,
                                                 "MissionType": 1, "SelectedArea": 1},
                                      "ActiveRecipe": "None", "SavegameIndex": 0}},
            }},
        },
        "Wallet": {"Resources": {"IronOre": 20}},
    }
    with open(path, "w") as f:
        json.dump(save, f, indent=2)


if __name__ == "__main__":
    main(sys.argv[1])
