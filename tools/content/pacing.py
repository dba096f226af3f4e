#!/usr/bin/env python3
"""A coarse pacing model of the three planets, read from the generated
content and world files.

    python3 tools/content/pacing.py [--sessions] [--verbose] [Planet_01 ...]

The model follows the game's production formulas with steady rates instead
of items: a base's producers fill its belt, its tier-2 buildings (all with
robot arms) take their inputs in belt order, connector links and pipes move
the rest to the next base, and what is left reaches the storage. A scripted
player works through phases of goals and buys whatever the next goal needs
as soon as it can pay for it. Without --sessions the player stays online;
with it the player plays 20 minutes every 4 hours and the time between runs
at the offline speed, capped by the offline storage sizes. Anomalies, ad
boosts, UFOs, drones, gems and artifacts are left out, so real play is
somewhat faster.
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

from economy import calc, f32  # noqa: E402


def load(name):
    with open(os.path.join(ROOT, "data", "content", name + ".json"), encoding="utf-8") as f:
        return json.load(f)


def load_world(pid):
    with open(os.path.join(ROOT, "data", "world", pid + ".json"), encoding="utf-8") as f:
        return json.load(f)


BUILDINGS = load("buildings")
UPGRADES = load("upgraderewards")
RECIPES = {r["ID"]: r for lst in load("productionrecipes").values() for r in lst}
CONFIG = load("remoteconfig")

def value_at(pid, kind, level):
    path = UPGRADES[pid].get(kind)
    s = 0.0
    if path and level >= 2:
        for l, e, v in zip(path["LevelRanges"], path["Effects"], path["EffectValues"]):
            if l <= level and e == "ResourceValue":
                s += v
    u = f32(f32(s + 100.0) / 100.0) if path and level >= 2 else 1.0
    # The game multiplies in single precision and rounds halves to even: 1.1 x 5 x 3 gives 16.
    return f32(u * level)


# Phases of goals per planet. A goal is ("build", base, kind, count),
# ("level", kind, level) or ("fuel",). Factories get a recipe per base.
PLANS = {
    "Planet_01": {
        "recipes": {("BASE_01_03", "Factory"): ["SulfurOilToKerosene", "CrystalsOilToPolymer", "SulfurOilToKerosene"]},
        "ratios": {"MachinePartsPress": 0.7},
        "phases": [
            [("build", "FIRST_BASE", "IronDriller", 1), ("level", "IronDriller", 2), ("build", "FIRST_BASE", "IronDriller", 2)],
            [("level", "IronDriller", 5), ("build", "FIRST_BASE", "IronMelter", 1), ("build", "FIRST_BASE", "IronDriller", 3)],
            [("build", "FIRST_BASE", "DroneHangar", 1), ("level", "IronMelter", 5), ("level", "IronDriller", 10),
             ("build", "FIRST_BASE", "MachinePartsPress", 1), ("build", "FIRST_BASE", "IronDriller", 4)],
            [("build", "FIRST_BASE", "IronMelter", 2), ("level", "MachinePartsPress", 5), ("build", "FIRST_BASE", "IronDriller", 5),
             ("level", "IronDriller", 15), ("level", "IronMelter", 10)],
            [("build", "FIRST_BASE", "RadarStation1", 1)],
            [("build", "BASE_01_02", "SulfurMiner", 1), ("build", "BASE_01_02", "HarvesterStation", 1),
             ("build", "BASE_01_02", "SulfurMiner", 2), ("build", "FIRST_BASE", "MachinePartsPress", 2),
             ("build", "FIRST_BASE", "IronMelter", 3), ("level", "IronDriller", 20), ("level", "IronMelter", 15),
             ("level", "MachinePartsPress", 10)],
            [("level", "SulfurMiner", 10), ("level", "HarvesterStation", 10), ("build", "BASE_01_02", "SulfurMiner", 3),
             ("build", "BASE_01_02", "RadarStation2", 1)],
            [("build", "BASE_01_03", "OilJack", 1), ("build", "BASE_01_03", "ConnectorPipe", 1),
             ("build", "BASE_01_02", "ConnectorBeltSD", 1), ("build", "BASE_01_03", "Factory", 1),
             ("build", "BASE_01_03", "OilJack", 2), ("build", "BASE_01_03", "Factory", 2),
             ("build", "BASE_01_02", "HarvesterStation", 2), ("level", "IronDriller", 30), ("level", "IronMelter", 20),
             ("level", "MachinePartsPress", 15)],
            [("build", "BASE_01_03", "OilJack", 3), ("level", "OilJack", 10), ("level", "ConnectorPipe", 10),
             ("level", "Factory", 10), ("build", "BASE_01_03", "Factory", 3), ("level", "SulfurMiner", 15),
             ("level", "HarvesterStation", 15), ("build", "BASE_01_03", "RadarStation3", 1)],
            [("build", "LAUNCH_PAD", "SpaceCraft", 1), ("level", "Factory", 15), ("level", "ConnectorPipe", 15),
             ("level", "OilJack", 15), ("level", "MachinePartsPress", 20)],
            [("fuel",)],
        ],
    },
    "Planet_02": {
        "recipes": {("BASE_02_03", "Factory"): ["P2_FactoryBatteries", "P2_FactoryANCP", "P2_FactoryPolymer", "P2_FactoryANCP"]},
        "phases": [
            [("build", "BASE_02_01", "HarvesterStation", 1), ("level", "HarvesterStation", 3),
             ("build", "BASE_02_01", "SolarPanels", 1), ("build", "BASE_02_01", "MachinePartsPress", 1)],
            [("level", "HarvesterStation", 5), ("build", "BASE_02_01", "HarvesterStation", 2),
             ("build", "BASE_02_01", "SolarPanels", 2), ("level", "MachinePartsPress", 5),
             ("build", "BASE_02_01", "DroneHangar", 1), ("level", "HarvesterStation", 10)],
            [("build", "BASE_02_01", "SolarPanels", 3), ("build", "BASE_02_01", "MachinePartsPress", 2),
             ("level", "MachinePartsPress", 10), ("build", "BASE_02_01", "RadarStation1", 1)],
            [("build", "BASE_02_02", "IronDriller", 1), ("build", "BASE_02_02", "SulfurMiner", 1),
             ("build", "BASE_02_02", "SolarPanels", 1), ("build", "BASE_02_02", "IronDriller", 2),
             ("build", "BASE_02_02", "SulfurMiner", 2), ("level", "IronDriller", 10), ("level", "SulfurMiner", 10),
             ("build", "BASE_02_02", "IronDriller", 3), ("build", "BASE_02_02", "SolarPanels", 2),
             ("level", "HarvesterStation", 15), ("level", "MachinePartsPress", 15), ("build", "BASE_02_02", "RadarStation2", 1)],
            [("build", "BASE_02_03", "OilJack", 1), ("build", "BASE_02_03", "Factory", 1),
             ("build", "BASE_02_02", "ConnectorBeltSD", 1), ("build", "BASE_02_03", "ConnectorPipe", 1),
             ("build", "BASE_02_03", "SolarPanels", 1), ("build", "BASE_02_03", "OilJack", 2),
             ("build", "BASE_02_03", "Factory", 2), ("build", "BASE_02_02", "IronMelter", 1),
             ("build", "BASE_02_03", "SolarPanels", 2), ("level", "IronDriller", 20), ("level", "SulfurMiner", 20),
             ("level", "Factory", 10), ("level", "OilJack", 10), ("level", "ConnectorPipe", 10),
             ("build", "BASE_02_02", "IronDriller", 4), ("build", "BASE_02_02", "SulfurMiner", 3),
             ("build", "BASE_02_03", "HarvesterStation", 1), ("build", "BASE_02_03", "RadarStation3", 1)],
            [("build", "BASE_02_04", "SpaceCraft", 1), ("build", "BASE_02_03", "Factory", 3),
             ("build", "BASE_02_02", "IronMelter", 2), ("level", "IronMelter", 10), ("level", "Factory", 20),
             ("build", "BASE_02_03", "OilJack", 3), ("level", "OilJack", 15), ("level", "ConnectorPipe", 15),
             ("build", "BASE_02_03", "Factory", 4), ("level", "IronDriller", 25), ("level", "SulfurMiner", 25)],
            [("fuel",)],
        ],
    },
    "Planet_03": {
        "recipes": {("BASE_03_03", "Factory"): ["P3_CPU", "P3_CPU", "P3_PC"],
                    ("BASE_03_04", "Factory"): ["P3_EnergyPack", "P3_EnergyPack", "P3_EnergyPack"]},
        "bugs": True,
        "phases": [
            [("build", "BASE_03_01", "IronDriller", 1), ("level", "IronDriller", 3), ("build", "BASE_03_01", "IronDriller", 2),
             ("build", "BASE_03_01", "BugFarm", 1), ("build", "BASE_03_01", "NuclearPowerPlant", 1)],
            [("level", "IronDriller", 8), ("build", "BASE_03_01", "IronDriller", 3), ("build", "BASE_03_01", "BugFarm", 2),
             ("level", "BugFarm", 5), ("build", "BASE_03_01", "DroneHangar", 1), ("npp", 3),
             ("build", "BASE_03_01", "RadarStation1", 1)],
            [("build", "BASE_03_02", "FermentationTank", 1), ("build", "BASE_03_02", "BugFarm", 1),
             ("build", "BASE_03_02", "FermentationTank", 2), ("build", "BASE_03_02", "IronDriller", 1),
             ("build", "BASE_03_02", "HarvesterStation", 1), ("build", "BASE_03_02", "NuclearSubPlant", 1),
             ("level", "IronDriller", 15), ("level", "BugFarm", 10), ("level", "FermentationTank", 10),
             ("level", "HarvesterStation", 10), ("build", "BASE_03_01", "IronDriller", 4), ("npp", 5),
             ("build", "BASE_03_02", "RadarStation2", 1)],
            [("build", "BASE_03_03", "SulfurMiner", 1), ("build", "BASE_03_03", "IronMelter", 1),
             ("build", "BASE_03_03", "SulfurMiner", 2), ("build", "BASE_03_03", "HarvesterStation", 1),
             ("build", "BASE_03_03", "Factory", 1), ("build", "BASE_03_02", "ConnectorBeltSD", 1),
             ("build", "BASE_03_03", "IronMelter", 2), ("build", "BASE_03_03", "Factory", 2),
             ("build", "BASE_03_03", "NuclearSubPlant", 1), ("build", "BASE_03_02", "BugFarm", 2),
             ("build", "BASE_03_03", "SulfurMiner", 3), ("build", "BASE_03_03", "SulfurMiner", 4),
             ("build", "BASE_03_02", "FermentationTank", 3), ("level", "SulfurMiner", 10), ("level", "IronMelter", 10),
             ("level", "Factory", 10), ("level", "IronDriller", 20), ("npp", 8),
             ("build", "BASE_03_03", "RadarStation3", 1)],
            [("build", "BASE_03_04", "MercuryMine", 1), ("build", "BASE_03_04", "IronDriller", 1),
             ("build", "BASE_03_04", "MachinePartsPress", 1), ("build", "BASE_03_04", "BugFarm", 1),
             ("build", "BASE_03_04", "FermentationTank", 1), ("build", "BASE_03_04", "Factory", 1),
             ("build", "BASE_03_04", "NuclearSubPlant", 1), ("build", "BASE_03_04", "MercuryMine", 2),
             ("build", "BASE_03_04", "MachinePartsPress", 2), ("level", "MercuryMine", 10),
             ("level", "MachinePartsPress", 10), ("level", "BugFarm", 15), ("level", "FermentationTank", 15),
             ("npp", 11), ("build", "BASE_03_04", "RadarStation4", 1)],
            [("build", "BASE_03_05", "SpaceCraft", 1), ("build", "BASE_03_04", "Factory", 2),
             ("build", "BASE_03_03", "IronMelter", 3), ("build", "BASE_03_04", "MachinePartsPress", 3),
             ("build", "BASE_03_03", "Factory", 3), ("level", "Factory", 15), ("level", "MercuryMine", 15),
             ("level", "MachinePartsPress", 15), ("level", "IronMelter", 15), ("level", "SulfurMiner", 15),
             ("level", "HarvesterStation", 15), ("npp", 14)],
            [("fuel",)],
        ],
    },
}


class Planet:
    def __init__(self, pid):
        self.pid = pid
        self.world = load_world(pid)
        self.defs = BUILDINGS[pid]
        self.cfg = CONFIG[pid]
        self.plan = PLANS[pid]
        self.bases = [b["BaseID"] for b in self.world["Bases"]]
        self.base_world = {b["BaseID"]: b for b in self.world["Bases"]}
        self.slots = {}
        for b in self.world["Bases"]:
            for lst in b["SlotLists"]:
                self.slots[(b["BaseID"], lst["Building"])] = len(lst["Slots"])
        self.counts = {}
        self.levels = {}
        self.npp_level = 1
        self.unlocked = {self.world["StartBase"]}
        self.wallet = {}
        for r in self.world["InitResources"]:
            self.wallet[r["Resource"]] = float(r["Amount"])
        # The first planet's wreck pays 20 iron ore; a planet change leaves 20.
        self.wallet["IronOre"] = self.wallet.get("IronOre", 0.0) + 20.0
        self.fuel = {}
        self.tank = {}
        self.bugs = 0  # bugs in farms
        # Tier-2 buildings (base, kind, index) standing without a robot arm: nothing fills them.
        # The plans buy an arm with every tier-2 building; a measured save may lack some.
        self.no_arm = set()
        # Link shares per source base {resource: 0..1}; the plans drag every slider to 100 %.
        self.link_shares = {}
        # Levels bought on reactor modules in all (3 energy each); the plans buy none.
        self.sub_plant_levels = 0
        # Bugs per base as a save has them; None spreads the bugs over the farms evenly.
        self.bugs_per_base = None

    # ---- counting -------------------------------------------------------------
    def count(self, base, kind):
        return self.counts.get((base, kind), 0)

    def total(self, kind):
        return sum(v for (b, k), v in self.counts.items() if k == kind)

    def level(self, kind):
        return self.levels.get(kind, 1)

    # ---- energy -----------------------------------------------------------------
    def energy(self):
        system = self.world["EnergyUsage"]
        if system == "None":
            return 10 ** 9
        p = 0
        if system == "SolarPanels":
            p = self.total("SolarPanels") * self.defs["SolarPanels"]["EnergyProvision"]
        else:
            n = self.total("NuclearPowerPlant")
            p += n * self.defs["NuclearPowerPlant"]["EnergyProvision"] + n * 5 * (self.npp_level - 1)
            s = self.total("NuclearSubPlant")
            p += s * self.defs["NuclearSubPlant"]["EnergyProvision"] + 3 * self.sub_plant_levels
        for base in self.unlocked:
            p += self.defs["Dome"].get("EnergyProvision", 0)
        for (b, k), v in self.counts.items():
            p -= v * self.defs[k].get("EnergyUsage", 3)
        return p

    # ---- prices ----------------------------------------------------------------
    def build_cost(self, base, kind):
        d = self.defs[kind]
        n = self.total(kind) if d.get("CalcCostOverAllBases") else self.count(base, kind)
        return {r: float(int(calc(f, n))) for r, f in d["Costs"].items()}

    def upgrade_cost(self, kind, level):
        return {r: float(int(calc(f, level))) for r, f in UPGRADES[self.pid][kind]["Costs"].items()}

    def affordable(self, cost):
        return all(self.wallet.get(r, 0.0) >= a for r, a in cost.items())

    def pay(self, cost):
        for r, a in cost.items():
            self.wallet[r] = self.wallet.get(r, 0.0) - a

    # ---- production ------------------------------------------------------------
    def recipe_of(self, base, kind, index):
        per = self.plan["recipes"].get((base, kind))
        if per:
            return RECIPES[per[index % len(per)]]
        return RECIPES[self.defs[kind]["DefaultRecipe"]]

    def cycle_value(self, kind, rec):
        return round(f32(value_at(self.pid, kind, self.level(kind)) * rec["ProductionAmount"]))

    def rates(self, online=True):
        """Resources reaching the storages per second, and tank inflow."""
        into_wallet = {}
        incoming = {b: {} for b in self.bases}
        tank_in = {}
        # One belt item holds one cycle of its producer; robot arms and link robots move at most
        # one item a second, so that is also what an arm or a link can take of a resource.
        piece = {}
        factor = 1.0 if online else self.cfg["OfflineProductionFactor"]
        for base in self.bases:
            if base not in self.unlocked:
                continue
            avail = dict(incoming[base])
            bw = self.base_world[base]
            order = [(e["Building"], e["Index"]) for e in bw["OrderedBuildingList"]]
            # sources
            for (b, kind), n in self.counts.items():
                if b != base:
                    continue
                d = self.defs[kind]
                t = d["Type"]
                if t not in ("ProductionTier1", "ProductionHarvester", "ProductionBugFarm"):
                    continue
                rec = RECIPES[d["DefaultRecipe"]]
                v = self.cycle_value(kind, rec)
                piece[rec["ProducedItem"]] = v
                if t == "ProductionHarvester":
                    # A harvester fills its slots at the field and drives there and back. Away,
                    # the game counts 16 seconds of driving and slows only the collection; the
                    # caller scales every rate by the offline factor, so divide it out here.
                    slots = d["HarvesterBaseSlots"]
                    r = 0.0
                    for i in range(n):
                        drive = self.drive_seconds(base, i, d) if online else 16.0
                        r += slots * v / (d["CollectionDuration"] / factor * slots + drive) / factor
                elif t == "ProductionBugFarm":
                    bugs = min(4 * n, self.bugs_in_base(base))
                    lvl = self.bug_level()
                    # A bug's item is worth U(farm level) * bug level * amount.
                    u = value_at(self.pid, kind, self.level(kind)) / self.level(kind)
                    per_bug = round(f32(u * lvl * rec["ProductionAmount"]))
                    piece[rec["ProducedItem"]] = per_bug  # one item per bug and cycle
                    r = bugs * per_bug / rec["ProductionDuration"]
                else:
                    r = n * v / rec["ProductionDuration"]
                if d.get("TankStorage"):
                    tank_in[rec["ProducedItem"]] = tank_in.get(rec["ProducedItem"], 0.0) + r
                else:
                    avail[rec["ProducedItem"]] = avail.get(rec["ProducedItem"], 0.0) + r
            # pipes into this base
            if self.count(base, "ConnectorPipe"):
                rec = RECIPES[self.defs["ConnectorPipe"]["DefaultRecipe"]]
                cap = self.cycle_value("ConnectorPipe", rec) / rec["ProductionDuration"]
                res = rec["ProducedItem"]
                inflow = tank_in.get(res, 0.0)
                moved = min(cap, inflow + (self.tank.get(res, 0.0) > 0) * cap)
                moved = min(moved, inflow) if self.tank.get(res, 0.0) <= 0 else moved
                avail[res] = avail.get(res, 0.0) + moved
                piece.setdefault(res, self.cycle_value("ConnectorPipe", rec))
                self._pipe_draw = (res, moved)
            else:
                self._pipe_draw = None
            # Away, the game lets a base's links take their share before its tier-2 buildings do
            # (online the link robots stand at the end of the belt, after them).
            if not online:
                self.move_links(base, bw, avail, piece, incoming)
            # tier-2 buildings along the belt
            for kind, index in order:
                d = self.defs.get(kind)
                if d is None or d["Type"] != "ProductionTier2":
                    continue
                if index >= self.count(base, kind) or (base, kind, index) in self.no_arm:
                    continue
                rec = self.recipe_of(base, kind, index)
                v = self.cycle_value(kind, rec)
                dur = rec["ProductionDuration"]
                frac = 1.0
                share = self.plan.get("ratios", {}).get(kind, 1.0)
                for r, c in rec.get("ConsumedItems", {}).items():
                    need = c * v / dur
                    reach = min(avail.get(r, 0.0), piece.get(r, float("inf")))
                    frac = min(frac, share * reach / need if need > 0 else 1.0)
                frac = max(0.0, frac)
                for r, c in rec.get("ConsumedItems", {}).items():
                    avail[r] = avail.get(r, 0.0) - frac * c * v / dur
                out = rec["ProducedItem"]
                avail[out] = avail.get(out, 0.0) + frac * v / dur
                piece.setdefault(out, v)
            if online:
                self.move_links(base, bw, avail, piece, incoming)
            for r, v in avail.items():
                into_wallet[r] = into_wallet.get(r, 0.0) + max(0.0, v)
        return into_wallet, tank_in

    def move_links(self, base, bw, avail, piece, incoming):
        """Connector belts from this base to the next."""
        for c in bw["Connectors"]:
            if c["Building"] != "ConnectorBeltSD" or not self.count(base, "ConnectorBeltSD"):
                continue
            if c["ConnectedBase"] not in self.unlocked:
                continue
            shares = self.link_shares.get(base, {})
            for r in c["ResourcesForGrab"]:
                share = shares.get(r, 1.0)
                moved = min(avail.get(r, 0.0), piece.get(r, 0.0)) * share
                if r in ("BlueCrystal", "PurpleCrystal") and share > 0.5:
                    moved *= 0.7  # the link robot grabs crystals at 70 %
                if moved > 0:
                    avail[r] -= moved
                    incoming[c["ConnectedBase"]][r] = incoming[c["ConnectedBase"]].get(r, 0.0) + moved

    def drive_seconds(self, base, index, d):
        """There and back along a harvester's path at its speed."""
        for path in self.base_world[base].get("HarvesterPaths", []):
            if path["Station"] == index:
                pts = path["Points"]
                length = sum(math.dist(a, b) for a, b in zip(pts, pts[1:]))
                return 2.0 * length / d["DriveSpeed"]
        return 16.0

    def bugs_in_base(self, base):
        if self.bugs_per_base is not None:
            return self.bugs_per_base.get(base, 0)
        farms = self.count(base, "BugFarm")
        total_farms = self.total("BugFarm")
        if total_farms == 0:
            return 0
        return round(self.bugs * farms / total_farms)

    def bug_level(self):
        return self.levels.get("_bug", 1)

    # ---- the player ---------------------------------------------------------------
    def try_goal(self, goal, t, log):
        kind = goal[0]
        if kind == "build":
            _, base, b, n = goal
            if self.count(base, b) >= n:
                return True
            if base not in self.unlocked:
                return False
            d = self.defs[b]
            if d.get("UnlockType") == "Building" and self.total(d["UnlockBuilding"]) == 0:
                return False
            if self.count(base, b) >= self.slots.get((base, b), 0):
                raise ValueError("%s: no free %s plot in %s" % (self.pid, b, base))
            if d.get("EnergyUsage", 3) > 0 and self.energy() < d.get("EnergyUsage", 3):
                return self.buy_energy(t, log)
            cost = self.build_cost(base, b)
            if not self.affordable(cost):
                return False
            self.pay(cost)
            self.counts[(base, b)] = self.count(base, b) + 1
            log.append((t, "build %s in %s (%d)" % (b, base, self.count(base, b))))
            if d["Type"] == "RadarStation":
                for bw in self.world["Bases"]:
                    for lst in self.base_world[base]["SlotLists"]:
                        if lst["Building"] == b:
                            idx = lst["Slots"][0].get("UnlockIndex")
                            if bw["AreaUnlockId"] == idx:
                                self.unlocked.add(bw["BaseID"])
                                log.append((t, "unlock %s" % bw["BaseID"]))
            return self.count(base, b) >= n
        if kind == "level":
            _, b, n = goal
            if self.level(b) >= n:
                return True
            if self.total(b) == 0:
                return False
            cost = self.upgrade_cost(b, self.level(b))
            if not self.affordable(cost):
                return False
            self.pay(cost)
            self.levels[b] = self.level(b) + 1
            return self.level(b) >= n
        if kind == "npp":
            _, n = goal
            if self.npp_level >= n:
                return True
            if self.total("NuclearPowerPlant") == 0:
                return False
            cost = self.upgrade_cost("NuclearPowerPlant", self.npp_level)
            if not self.affordable(cost):
                return False
            self.pay(cost)
            self.npp_level += 1
            return self.npp_level >= n
        if kind == "fuel":
            need = None
            for b in self.world["Bases"]:
                for lst in b["SlotLists"]:
                    if lst["Building"] == "SpaceCraft":
                        need = self.defs["SpaceCraft"]["Fuel"]
            done = True
            for r, a in need.items():
                have = self.fuel.get(r, 0.0)
                move = min(self.wallet.get(r, 0.0), a - have)
                if move > 0:
                    self.wallet[r] -= move
                    self.fuel[r] = have + move
                if self.fuel.get(r, 0.0) < a:
                    done = False
            return done
        raise ValueError(goal)

    def buy_energy(self, t, log):
        system = self.world["EnergyUsage"]
        if system == "SolarPanels":
            for base in self.bases:
                if base in self.unlocked and self.count(base, "SolarPanels") < self.slots.get((base, "SolarPanels"), 0):
                    cost = self.build_cost(base, "SolarPanels")
                    if self.affordable(cost):
                        self.pay(cost)
                        self.counts[(base, "SolarPanels")] = self.count(base, "SolarPanels") + 1
                        log.append((t, "solar panel in %s (%d total)" % (base, self.total("SolarPanels"))))
                    return False
            return False
        if system == "Nuclear":
            if self.total("NuclearPowerPlant") == 0:
                return False
            for base in self.bases:
                if base in self.unlocked and self.count(base, "NuclearSubPlant") < self.slots.get((base, "NuclearSubPlant"), 0):
                    cost = self.build_cost(base, "NuclearSubPlant")
                    if self.affordable(cost):
                        self.pay(cost)
                        self.counts[(base, "NuclearSubPlant")] = self.count(base, "NuclearSubPlant") + 1
                        log.append((t, "reactor module in %s" % base))
                        return False
            cost = self.upgrade_cost("NuclearPowerPlant", self.npp_level)
            if self.affordable(cost):
                self.pay(cost)
                self.npp_level += 1
            return False
        return False

    def reserved(self, goals):
        """Amounts the unfinished build goals of a phase are saving up for."""
        out = {}
        for g in goals:
            if g[0] == "build" and self.count(g[1], g[2]) < g[3] and g[1] in self.unlocked:
                for r, a in self.build_cost(g[1], g[2]).items():
                    out[r] = out.get(r, 0.0) + a
            if g[0] == "fuel":
                for r, a in self.defs["SpaceCraft"]["Fuel"].items():
                    out[r] = out.get(r, 0.0) + a
        return out

    def offline_sizes(self):
        sizes = {}
        for (b, k), n in self.counts.items():
            if b not in self.unlocked:
                continue
            for r, inc in (self.defs[k].get("OfflineStorageIncrease") or {}).items():
                sizes[r] = sizes.get(r, 0) + inc * n
        return {r: 3 * v for r, v in sizes.items()}


def simulate(pid, sessions=False, verbose=False, dt=5.0, limit_days=30):
    p = Planet(pid)
    log = []
    phase_done = []
    t = 0.0
    phases = p.plan["phases"]
    pi = 0
    session_len = 20 * 60.0
    gap = 4 * 3600.0
    online_time = 0.0
    bug_timer = 0.0
    while pi < len(phases) and t < limit_days * 86400:
        online = True
        if sessions:
            cycle = t % gap
            online = cycle < session_len
        if not online:
            # Jump to the next session and pay out the offline production.
            span = gap - (t % gap)
            rates, tank = p.rates(online=False)
            s = min(span, p.cfg["MaxOfflineTime"])
            factor = p.cfg["OfflineProductionFactor"]
            sizes = p.offline_sizes()
            for r, v in rates.items():
                amount = math.floor(v * factor * s)
                if r not in ("Oil", "Ammonia"):
                    amount = min(amount, sizes.get(r, 0))
                p.wallet[r] = p.wallet.get(r, 0.0) + amount
            for r, v in tank.items():
                # The tank keeps what its pipe does not draw, up to its size; the player stores it.
                cap = p.defs["OilTankMain"]["StorageCapacity"] + p.total("OilTankExtension") * p.defs["OilTankExtension"]["StorageCapacity"]
                drawn = p._pipe_draw[1] if p._pipe_draw else 0.0
                p.wallet[r] = p.wallet.get(r, 0.0) + min(cap, max(0.0, v - drawn) * factor * s)
            t += span
            continue
        rates, tank = p.rates()
        for r, v in rates.items():
            p.wallet[r] = p.wallet.get(r, 0.0) + v * dt
        for r, v in tank.items():
            # An online player collects the tank whatever the pipe leaves.
            drawn = p._pipe_draw[1] if p._pipe_draw else 0.0
            p.wallet[r] = p.wallet.get(r, 0.0) + max(0.0, v - drawn) * dt
        if p.plan.get("bugs"):
            # A player taps about one bug in 20 seconds; one in ten is big and
            # goes into a farm while there is room.
            bug_timer += dt
            while bug_timer >= 20.0:
                bug_timer -= 20.0
                p.wallet["Exoskeleton"] = p.wallet.get("Exoskeleton", 0.0) + 1
                if p.bugs < 4 * p.total("BugFarm") and (int(t) // 20) % 10 == 0:
                    p.bugs += 1
            # Feed the bugs up to level 5 / 10 along the plan's bug-farm goals.
            want = 10 if p.level("BugFarm") >= 10 else 5
            if p.bugs and p.bug_level() < want:
                cost = 50 * p.bug_level() * p.bugs
                if p.wallet.get("Uranium", 0.0) >= cost * 3:
                    p.wallet["Uranium"] -= cost
                    p.levels["_bug"] = p.bug_level() + 1
        online_time += dt
        spare_upgrades(p, p.reserved(phases[pi]))
        progress_made = True
        while progress_made:
            progress_made = False
            goals = phases[pi]
            all_done = True
            for g in goals:
                before = (dict(p.counts), dict(p.levels), p.npp_level)
                ok = p.try_goal(g, t, log)
                if (dict(p.counts), dict(p.levels), p.npp_level) != before:
                    progress_made = True
                if not ok:
                    all_done = False
            if all_done:
                phase_done.append((t, online_time, pi))
                if verbose:
                    print("  phase %d done at %s (online %s)" % (pi, hms(t), hms(online_time)))
                pi += 1
                if pi >= len(phases):
                    break
                progress_made = True
        t += dt
    return p, log, phase_done, t, online_time


# A player spends what piles up on upgrades of the buildings it owns: an
# upgrade is bought when each of its costs is at most this share of the stock.
SPARE_SHARE = 0.25


def spare_upgrades(p, reserved):
    for kind in sorted(UPGRADES[p.pid]):
        if kind in ("NuclearPowerPlant", "NuclearSubPlant") or p.total(kind) == 0:
            continue
        for _ in range(5):
            cost = p.upgrade_cost(kind, p.level(kind))
            free = {r: max(0.0, p.wallet.get(r, 0.0) - reserved.get(r, 0.0)) for r in cost}
            if all(free[r] * SPARE_SHARE >= a for r, a in cost.items()):
                p.pay(cost)
                p.levels[kind] = p.level(kind) + 1
            else:
                break


def hms(s):
    s = int(s)
    d, s = divmod(s, 86400)
    h, s = divmod(s, 3600)
    m, s = divmod(s, 60)
    return ("%dd %02d:%02d" % (d, h, m)) if d else "%02d:%02d:%02d" % (h, m, s)


def report(pid, sessions, verbose):
    p, log, phases, t, online = simulate(pid, sessions=sessions, verbose=verbose)
    mode = "sessions of 20 min every 4 h" if sessions else "online"
    print("%s (%s): launch ready after %s (online %s)" % (pid, mode, hms(t), hms(online)))
    for when, what in log:
        if what.startswith("unlock") or "SpaceCraft" in what or verbose:
            print("   %s  %s" % (hms(when), what))
    print("   levels:", ", ".join("%s %d" % (k, v) for k, v in sorted(p.levels.items())))
    return t, online


def main(argv):
    sessions = "--sessions" in argv
    verbose = "--verbose" in argv
    pids = [a for a in argv if a.startswith("Planet_")] or ["Planet_01", "Planet_02", "Planet_03"]
    for pid in pids:
        report(pid, sessions, verbose)


if __name__ == "__main__":
    main(sys.argv[1:])
