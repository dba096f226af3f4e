"""A Planet_01 savegame whose second base (BASE_01_02) has bought a sulfur miner, a harvester
station and the one-way connector belt to BASE_01_03 with its robot set to take every sulfur and
blue crystal item, and whose third base has an oil jack, a filled main oil tank and the connector
pipe. The radar stations enable the bases. Written to the path given, for headless runs: place it
as korvel_save01.json in the data folder before the first start."""

import sys

from planet1_save import T1, planet1_save, record, write


def main(path):
    write(path, planet1_save({
        "FIRST_BASE": {
            "RadarStation1": {"0": record("None")},
        },
        "BASE_01_02": {
            "SulfurMiner": {"0": record("SulfurMinerRecipe", **T1)},
            "HarvesterStation": {"0": record("HarvesterBlueCrystal", HarvesterStation={
                "State": "Idle", "DrivingTF": 0.0, "Load": [], "CollectionTimer": 0.0})},
            "ConnectorBeltSD": {"0": record("None", Connector={
                "SwitchRatios": {"Sulfur": 1.0, "BlueCrystal": 1.0}, "ValuesTransfered": True})},
            "RadarStation2": {"0": record("None")},
        },
        "BASE_01_03": {
            "OilJack": {"0": record("OilJackRecipe", **T1)},
            "ConnectorPipe": {"0": record("OilPipeRecipe", Connector={"ValuesTransfered": True})},
        },
    }))


if __name__ == "__main__":
    main(sys.argv[1])
