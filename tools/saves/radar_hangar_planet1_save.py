"""A Planet_01 savegame with only the first base's radar station and a drone hangar bought; the
hangar's Short mission ended before the save was written, so its reward is still owed. Written to
the path given, for headless runs: place it as korvel_save01.json in the data folder before the
first start. A run should show BASE_01_02 unlocked and enabled and queue one drone reward."""

import sys

from planet1_save import T1, planet1_save, record, write


def main(path):
    write(path, planet1_save({
        "FIRST_BASE": {
            "IronDriller": {"0": record("IronOreDrillerRecipe", **T1)},
            "RadarStation1": {"0": record("None")},
            "DroneHangar": {"0": record("None", Drones={"ReturnTime": "2026-12-01T10:05:00Z", "MissionDuration": 300,
                                                        "MissionType": 1, "SelectedArea": 1})},
        },
    }))


if __name__ == "__main__":
    main(sys.argv[1])
