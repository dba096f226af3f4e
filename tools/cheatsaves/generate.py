#!/usr/bin/env python3
"""Generates the prepared savegames the backend serves to debug users (data/cheatsaves/).

Each save is built from the content set (data/content) and the world layout (data/world): every
building record sits on a plot the layout has, in the order the planet scenes list them, so a
save binds to its planet's scene. The saves double as fixtures for tests and benchmarks.

    python3 tools/cheatsaves/generate.py            # writes data/cheatsaves/*.json
    python3 tools/cheatsaves/generate.py --check    # exit 1 when a file is stale
"""

import argparse
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / "data" / "content"
WORLD = ROOT / "data" / "world"
OUT = ROOT / "data" / "cheatsaves"

SAVEGAME_VERSION = 11
CREATED = "2026-01-05T09:00:00Z"
PLANET_STARTED = "2026-01-12T09:00:00Z"
SAVED = "2026-01-12T18:00:00Z"
PLANETS = ["Planet_01", "Planet_02", "Planet_03"]

# Kinds the base controller lists in its editor lists; anything else on a plot is not bound.
LISTED_KINDS = {
    "SolarPanels", "IronDriller", "IronMelter", "MachinePartsPress", "DroneHangar", "HarvesterStation",
    "SulfurMiner", "MercuryMine", "Factory", "RadarStation1", "RadarStation2", "RadarStation3",
    "RadarStation4", "OilJack", "OilTankExtension", "ConnectorBelt", "ConnectorBeltSD", "ConnectorPipe",
    "SpaceCraft", "BugFarm", "NuclearPowerPlant", "NuclearSubPlant", "FermentationTank",
}


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


class Planet:
    def __init__(self, planet_id):
        self.id = planet_id
        self.layout = load(WORLD / f"{planet_id}.json")
        self.buildings = load(CONTENT / "buildings.json")[planet_id]
        self.recipes = load(CONTENT / "productionrecipes.json")
        self.upgrades = load(CONTENT / "upgraderewards.json").get(planet_id, {})
        self.tutorial = load(CONTENT / "tutorial.json").get(planet_id, [])
        self.bases = {b["BaseID"]: b for b in self.layout["Bases"]}

    def plots(self, base_id, kind):
        for slot_list in self.bases[base_id]["SlotLists"]:
            if slot_list["Building"] == kind:
                return len(slot_list["Slots"])
        return 0

    def kinds(self, base_id):
        """The plotted kinds of a base that the planet's content defines, in layout order."""
        return [s["Building"] for s in self.bases[base_id]["SlotLists"]
                if s["Building"] in LISTED_KINDS and s["Building"] in self.buildings]

    def record(self, kind, index, arm=False):
        definition = self.buildings[kind]
        kind_type = definition.get("Type", "ProductionTier1")
        recipe = definition.get("DefaultRecipe") or "None"
        record = {}
        if kind_type == "ProductionTier1":
            record["ProductionT1"] = {"ProductionTimer": 0.0}
        elif kind_type == "ProductionTier2":
            inputs = (self.recipes.get(recipe) or {}).get("ConsumedItems") or {}
            record["ProductionT2"] = {
                "LoadedAmount": {r: 0 for r in inputs},
                "ProductionStateTimer": -1.0,
                "RobotArmBought": arm,
                "RobotArmPaused": False,
                "RobotArmRatio": 1.0,
                "RobotArmNewValue": True,
            }
        elif kind_type == "ProductionHarvester":
            record["HarvesterStation"] = {"State": "Idle", "DrivingTF": 0.0, "Load": [], "CollectionTimer": 0.0}
        elif kind_type == "Energy" and kind in ("NuclearPowerPlant", "NuclearSubPlant"):
            record["NPP"] = {"Level": 1}
        elif kind_type == "DroneHangar":
            record["Drones"] = {}
        elif kind_type == "ConnectorRobot":
            record["Connector"] = {"ValuesTransfered": True}
        elif kind_type == "Dome":
            record["Dome"] = {"Equipped": {}}
        elif kind_type == "SpaceCraft":
            record["Spacecraft"] = {"Fuel": {}}
        elif kind_type == "OilTank":
            record["OilTank"] = {"Fill": 0}
        elif kind_type == "ProductionBugFarm":
            record["BugFarm"] = {"Bugs": {}}
        record["ActiveRecipe"] = recipe
        record["SavegameIndex"] = index
        return record

    def start_records(self, base_id):
        records = {}
        for start in self.bases[base_id]["StartBuildings"]:
            kind = start["Building"]
            if kind in self.buildings:
                records.setdefault(kind, {})[str(len(records.get(kind, {})))] = self.record(kind, 0)
        return records

    def tutorial_steps(self):
        steps = []

        def walk(nodes):
            for node in nodes:
                steps.append(node["ID"])
                walk(node.get("Children") or [])

        walk(self.tutorial)
        return steps

    def cost_resources(self):
        resources = []
        for definition in self.buildings.values():
            for r in list((definition.get("Costs") or {}).keys()) + list((definition.get("Fuel") or {}).keys()):
                if r not in resources:
                    resources.append(r)
        for upgrade in self.upgrades.values():
            for r in (upgrade.get("Costs") or {}).keys():
                if r not in resources:
                    resources.append(r)
        return resources


def build(planet, built, arms=(), fuelled=False, upgrade_level=1, amount=0, extra=None, planets_done=(), artifacts=()):
    """built: base id -> {kind: number of plots bought from index 0} or "all"."""
    bases = {}
    for base_id in planet.bases:
        bought = planet.start_records(base_id)
        wanted = built.get(base_id, {})
        for kind in planet.kinds(base_id):
            count = planet.plots(base_id, kind) if wanted == "all" else min(wanted.get(kind, 0), planet.plots(base_id, kind))
            for k in range(count):
                arm = arms == "all" or (base_id, kind, k) in arms
                record = planet.record(kind, k, arm=arm)
                if kind == "SpaceCraft" and fuelled:
                    record["Spacecraft"]["Fuel"] = dict(planet.buildings[kind].get("Fuel") or {})
                bought.setdefault(kind, {})[str(k)] = record
        bases[base_id] = {"BoughtBuildings": bought}

    upgrades = {}
    if upgrade_level > 1:
        for kind in planet.upgrades:
            if kind in ("NuclearPowerPlant", "NuclearSubPlant"):
                continue  # their levels live in their records
            if any(kind in b["BoughtBuildings"] for b in bases.values()):
                upgrades[kind] = upgrade_level

    wallet = {"SteelBar": 0, "IronOre": 0}
    for r in planet.cost_resources():
        wallet[r] = amount
    wallet["Premium"] = 500
    if extra:
        wallet.update(extra)

    finished = list(planets_done)
    solved = []
    for done in finished:
        solved += Planet(done).tutorial_steps()
    return {
        "SavegameVersion": SAVEGAME_VERSION,
        "Loaded": "0001-01-01T00:00:00",
        "Saved": SAVED,
        "Created": CREATED,
        "FirstInstallVersion": "cheatsave",
        "LatestVersion": "",
        "HasGotStartResources": True,
        "PlanetStarted": PLANET_STARTED,
        "PlanetScene": planet.id,
        "PlayDurations": {},
        "Shop": {
            "IsUnlocked": True,
            "NextFreeMediumExcursion": "2026-01-12T10:00:00Z",
            "NextFreeLargeExcursion": "2026-01-15T09:00:00Z",
            "LastAdsForGems": PLANET_STARTED,
            "WatchedToday": 0,
            "FreeArtifactSupplies": 0,
        },
        "Bases": bases,
        "BuildingUpgrades": upgrades,
        "BuildingsBoughtWithGems": {},
        "Wallet": {"Resources": wallet},
        "TutorialFinished": True,
        "FinishedTutorials": finished,
        "Quality": {
            "FpsSixty": True, "PostProcessing": True, "Bloom": True, "FXAA": True, "Shadows": True,
            "Resolution": 0.7, "SoundVolume": 1.0, "FXVolume": 1.0, "AutoLevel": "Undetected",
            "QualityLevel": 2, "AllowNotifications": True, "DroneNotifications": True,
            "StorageNotifications": True,
        },
        "Progress": {
            "Anomalies": 0, "LastAnomaly": "0001-01-01T00:00:00", "DroneMissions": 0, "UFOsCaught": 0,
            "BugsCaught": 0, "BigBugsCaught": 0, "BugSwarms": 0,
        },
        "DroneRewardQueue": [],
        "Researches": {},
        "ClaimedQuests": [],
        "SolvedTutorialSteps": solved,
        "CustomEvents": [],
        "Artifacts": [{"ID": a, "Rarity": r, "Seen": seen} for a, r, seen in artifacts],
        "QuestCounter": {},
        "BoughtOfflineStorage": {},
        "AdBoostActive": PLANET_STARTED,
    }


# Enough to try every rule in the first base: three alike to fuse, a fourth kind to fill the
# dome, two of one kind at different rarities, one for a base not built yet and one new find.
FINISH_BASE01_ARTIFACTS = [
    ("IronDrillerValue", "Common", True),
    ("IronDrillerValue", "Common", True),
    ("IronDrillerValue", "Common", True),
    ("IronDrillerEfficiency", "Improved", True),
    ("IronMelterEfficiency", "Common", True),
    ("MachinePartsPressValue", "Special", True),
    ("IronDrillerEfficiency", "Common", True),
    ("FactoryValue", "Common", True),
    ("BetterGemChanceFromDrones", "Common", False),
]


def first_costs(planet, kinds):
    """What the first building of each kind costs, summed: Exponential costs start at D."""
    total = {}
    for kind in kinds:
        for resource, formula in (planet.buildings[kind].get("Costs") or {}).items():
            total[resource] = total.get(resource, 0) + int(formula["D"])
    return total


def saves():
    p1, p2, p3 = Planet("Planet_01"), Planet("Planet_02"), Planet("Planet_03")
    first_base_melters = {("FIRST_BASE", "IronMelter", 0)}
    return {
        # The first base built out but for its radar: five drillers, three melters (the first with
        # its robot arm), two presses and the hangar; enough steel and parts for the radar.
        "finish_base01": build(
            p1, {"FIRST_BASE": {"IronDriller": 5, "IronMelter": 3, "MachinePartsPress": 2, "DroneHangar": 1}},
            arms=first_base_melters, upgrade_level=5, amount=20000, planets_done=["Planet_01"],
            artifacts=FINISH_BASE01_ARTIFACTS),
        # Every plot of the first planet built, every arm fitted and the spacecraft fuelled.
        "ready_to_launch": build(p1, {b: "all" for b in p1.bases}, arms="all", fuelled=True, upgrade_level=20,
                                 amount=1_000_000, planets_done=["Planet_01"]),
        # The second planet with its first base built out and the second one started.
        "planet_02_base02": build(
            p2, {"BASE_02_01": "all", "BASE_02_02": {"SolarPanels": 2, "IronDriller": 2}},
            arms={("BASE_02_01", "MachinePartsPress", 0)}, upgrade_level=5, amount=50000,
            planets_done=["Planet_01"]),
        "p2_readytolaunch": build(p2, {b: "all" for b in p2.bases}, arms="all", fuelled=True, upgrade_level=20,
                                  amount=1_000_000, planets_done=["Planet_01", "Planet_02"]),
        # The third planet open to the Mercury Lake: radar stations and power plants only (so the
        # energy covers the mine), the lake empty; its tutorial runs from the start, and the
        # wallet pays for the mercury mine and the lake's radar station, no more.
        "p3_mercury_lake": build(
            p3, {"BASE_03_01": {"NuclearPowerPlant": 1, "IronDriller": 1, "RadarStation1": 1},
                 "BASE_03_02": {"NuclearSubPlant": 2, "RadarStation2": 1},
                 "BASE_03_03": {"NuclearSubPlant": 2, "RadarStation3": 1}},
            extra=first_costs(p3, ["MercuryMine", "RadarStation4"]), planets_done=["Planet_01", "Planet_02"]),
        "planet3_allbuilt": build(p3, {b: "all" for b in p3.bases}, arms="all", upgrade_level=20,
                                  amount=1_000_000, planets_done=["Planet_01", "Planet_02", "Planet_03"]),
    }


def text_of(save):
    return json.dumps(save, indent=2, ensure_ascii=False) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="fail when a file differs from what would be written")
    args = parser.parse_args()
    stale = []
    for name, save in saves().items():
        path = OUT / f"{name}.json"
        text = text_of(save)
        if args.check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                stale.append(path.name)
        else:
            path.write_text(text, encoding="utf-8")
    if stale:
        print("stale prepared savegames: " + ", ".join(stale) + " (run tools/cheatsaves/generate.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
