"""A Planet_01 savegame with one bought tier-1 building of each kind (ore driller, sulfur miner,
oil jack) and the radar stations that enable their bases. Written to the path given, for headless
runs: place it as korvel_save01.json in the data folder before the first start."""

import sys

from planet1_save import T1, planet1_save, record, write


def main(path):
    write(path, planet1_save({
        "FIRST_BASE": {
            "IronDriller": {"0": record("IronOreDrillerRecipe", **T1)},
            "RadarStation1": {"0": record("None")},
        },
        "BASE_01_02": {
            "SulfurMiner": {"0": record("SulfurMinerRecipe", **T1)},
            "RadarStation2": {"0": record("None")},
        },
        "BASE_01_03": {
            "OilJack": {"0": record("OilJackRecipe", **T1)},
        },
    }))


if __name__ == "__main__":
    main(sys.argv[1])
