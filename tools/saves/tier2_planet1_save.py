"""A Planet_01 savegame whose first base runs five iron drillers and an iron melter with its
robot arm bought, plus the radar station that enables the base. Written to the path given, for
headless runs: place it as korvel_save01.json in the data folder before the first start.

    python3 tools/saves/tier2_planet1_save.py D/korvel_save01.json
    build/release/korvel --headless --seconds 300 --data-dir D --state

The state print then shows steel bars ("SteelBar") in the wallet: the arm takes ore off the main
belt into the melter, and the melter's bars ride its output belt onto the main belt and into the
storage."""

import sys

from planet1_save import T1, planet1_save, record, write

DRILLERS = 5


def melter(index, arm_ratio=1.0):
    return record("OreToSteelBar", index, ProductionT2={
        "LoadedAmount": {"IronOre": 0}, "ProductionStateTimer": 0.0, "RobotArmBought": True,
        "RobotArmRatio": arm_ratio})


def save():
    return planet1_save({
        "FIRST_BASE": {
            "IronDriller": {str(i): record("IronOreDrillerRecipe", i, **T1) for i in range(DRILLERS)},
            "IronMelter": {"0": melter(0)},
            "RadarStation1": {"0": record("None")},
        },
    })


def main(path):
    write(path, save())


if __name__ == "__main__":
    main(sys.argv[1])
