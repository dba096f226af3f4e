"""The economy of the three planets: building definitions, recipes, upgrade
paths, extra costs, artifacts, unlocks and per-planet tuning.

Production numbers follow the game's formulas: one cycle of a building at
upgrade level L yields round(U(L) * L * ProductionAmount) units, where U(L)
is 1 plus the reached ResourceValue milestones in percent; a tier-2 building
takes ConsumedItems[r] times that value of each input per cycle; its input
storage is StorageCapacity plus the reached StorageIncrease milestones.
Costs are Formula records: Exponential D * C^(LO + level), floored.
"""

import math

PLANETS = ["Planet_01", "Planet_02", "Planet_03"]


def exp_formula(first, growth, lo=0.0):
    """Exponential cost whose value at level (-lo) is `first`."""
    f = {"Type": "Exponential", "D": float(first), "C": float(growth)}
    if lo:
        f["LO"] = float(lo)
    return f


def upgrade_cost(first, growth):
    # Upgrades are priced at the current level, starting from level 1.
    return exp_formula(first, growth, -1.0)


def f32(x):
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def calc(formula, level):
    """Formula::Calc for the exponential and value-list formulas we write."""
    if formula.get("Type", "Exponential") == "ValueList":
        vals = formula.get("Values") or []
        r = vals[level] if 0 <= level < len(vals) else 0.0
    else:
        x = f32(f32(formula.get("LO", 0.0)) + f32(level))
        p = f32(f32(formula.get("C", 0.0)) ** x) if formula.get("C", 0.0) != 0 or x > 0 else f32(1.0)
        t = f32(f32(formula.get("D", 1.0)) * p)
        r = formula.get("A", 0.0) + formula.get("B", 0.0) * x + t
        r = max(0.0, r)
    return math.floor(r) if formula.get("floor", True) else r


# --------------------------------------------------------------------------
# Recipes: one table for every planet, keyed by the building kind that runs
# them. (id, produced, inputs, seconds per cycle, amount per cycle)

RECIPES = {
    "IronDriller": [
        ("IronOreDrillerRecipe", "IronOre", None, 4.0, 2),
        ("P2_IronOreDrillerRecipe", "Aluminium", None, 5.0, 3),
        ("P3_IronOreDrillerRecipe", "Uranium", None, 5.0, 3),
    ],
    "IronMelter": [
        ("OreToSteelBar", "SteelBar", {"IronOre": 4}, 8.0, 1),
        ("P2_LithiumToCO2Filter", "CO2Filter", {"Lithium": 4}, 12.0, 1),
        ("P3_CopperToWires", "Wire", {"Copper": 3}, 8.0, 1),
    ],
    "MachinePartsPress": [
        ("SteelBarsToMachineParts", "MachinePart", {"SteelBar": 2}, 10.0, 1),
        ("P2_ThreeDPrinterRecipe", "MachinePart", {"BlueCrystal": 4}, 10.0, 1),
        ("P3_UraniumCell", "UraniumCell", {"Uranium": 3, "Mercury": 2}, 15.0, 1),
    ],
    "SulfurMiner": [
        ("SulfurMinerRecipe", "Sulfur", None, 5.0, 3),
        ("P2_SulfurMinerRecipe", "Lithium", None, 6.0, 3),
        ("P3_SulfurMinerRecipe", "Copper", None, 5.0, 3),
    ],
    "HarvesterStation": [
        # A harvester's cycle is its building's CollectionDuration; the recipe
        # duration is only shown on the recipe card.
        ("HarvesterBlueCrystal", "BlueCrystal", None, 3.0, 4),
        ("P3_HarvesterPurpleCrystal", "PurpleCrystal", None, 3.0, 4),
    ],
    "OilJack": [
        ("OilJackRecipe", "Oil", None, 6.0, 5),
        ("P2_OilJackRecipe", "Ammonia", None, 6.0, 5),
    ],
    "ConnectorPipe": [
        ("OilPipeRecipe", "Oil", None, 3.0, 10),
        ("P2_OilPipeRecipe", "Ammonia", None, 3.0, 10),
    ],
    "Factory": [
        ("SulfurOilToKerosene", "Kerosene", {"Sulfur": 2, "Oil": 2}, 15.0, 1),
        ("CrystalsOilToPolymer", "Polymer", {"BlueCrystal": 2, "Oil": 2}, 15.0, 1),
        ("P2_FactoryBatteries", "Battery", {"Lithium": 2, "Aluminium": 2}, 15.0, 1),
        ("P2_FactoryANCP", "ANCP", {"Ammonia": 3, "Aluminium": 1}, 15.0, 1),
        ("P2_FactoryPolymer", "Polymer", {"BlueCrystal": 2, "Ammonia": 2}, 15.0, 1),
        ("P3_CPU", "CPU", {"Wire": 2, "PurpleCrystal": 2}, 15.0, 1),
        ("P3_PC", "Computer", {"CPU": 2, "Copper": 2}, 20.0, 1),
        ("P3_EnergyPack", "EnergyPack", {"UraniumCell": 1, "Bioplastic": 2}, 20.0, 1),
    ],
    "FermentationTank": [
        ("P3_FermentationTankRecipe", "Bioplastic", {"Exoskeleton": 3}, 10.0, 1),
    ],
    "BugFarm": [
        # One item per bug and cycle, worth bug level times this amount.
        ("P3_BugFarmRecipe", "Exoskeleton", None, 12.0, 4),
    ],
    "MercuryMine": [
        ("P3_MercuryMine", "Mercury", None, 6.0, 3),
    ],
}


def recipe_table():
    out = {}
    for kind, rows in RECIPES.items():
        lst = []
        for rid, produced, inputs, dur, amount in rows:
            r = {"ID": rid, "ProducedItem": produced}
            if inputs:
                r["ConsumedItems"] = dict(inputs)
            r["ProductionDuration"] = dur
            r["ProductionAmount"] = amount
            lst.append(r)
        out[kind] = lst
    return out


def recipe(rid):
    for kind, rows in RECIPES.items():
        for row in rows:
            if row[0] == rid:
                return {"kind": kind, "ID": row[0], "ProducedItem": row[1], "ConsumedItems": row[2] or {},
                        "ProductionDuration": row[3], "ProductionAmount": row[4]}
    raise KeyError(rid)


# --------------------------------------------------------------------------
# Upgrade milestones. Value milestones raise U(L); storage milestones of
# tier-2 buildings keep the input storage ahead of the inputs per cycle.

VALUE_LEVELS = [5, 10, 15, 20, 25, 30, 40, 50, 60, 70, 80, 90, 100, 125, 150, 175, 200, 250, 300, 400]
VALUE_BONUS = [10, 10, 15, 15, 20, 20, 25, 25, 30, 30, 30, 35, 40, 40, 45, 50, 50, 60, 75, 100]
STORAGE_LEVELS = [8, 13, 18, 23, 28, 35, 45, 55, 65, 75, 85, 95, 110, 135, 160, 185, 225, 275, 350]
# Storage covers this many cycles of inputs up to the next storage milestone.
STORAGE_CYCLES = 3
LAST_LEVEL = 450


def value_bonus_at(level):
    return sum(v for (l, v) in zip(VALUE_LEVELS, VALUE_BONUS) if l <= level)


def cycle_value(level, amount, bonus_at=value_bonus_at):
    u = f32(f32(bonus_at(level) + 100.0) / 100.0) if level >= 2 else 1.0
    return int(round_half_even(f32(f32(u * float(level)) * float(amount))))


def round_half_even(x):
    return int(round(x))  # Python rounds halves to even


def inputs_per_cycle(rec, level):
    v = cycle_value(level, rec["ProductionAmount"])
    return {r: c * v for r, c in rec["ConsumedItems"].items()}


def max_inputs(recipes, lo, hi):
    """The largest single input per cycle of any of the recipes at levels lo..hi."""
    m = 0
    for rec in recipes:
        for level in (lo, hi):
            for v in inputs_per_cycle(rec, level).values():
                m = max(m, v)
    return m


def tier2_path(recipes, costs):
    """Upgrade path of a tier-2 kind and its base storage capacity."""
    first_storage = STORAGE_LEVELS[0]
    base_capacity = STORAGE_CYCLES * max_inputs(recipes, 1, first_storage - 1)
    base_capacity = int(math.ceil(base_capacity / 10.0) * 10)
    milestones = [(l, "ResourceValue", float(v)) for l, v in zip(VALUE_LEVELS, VALUE_BONUS)]
    capacity = base_capacity
    for i, l in enumerate(STORAGE_LEVELS):
        nxt = STORAGE_LEVELS[i + 1] - 1 if i + 1 < len(STORAGE_LEVELS) else LAST_LEVEL
        need = STORAGE_CYCLES * max_inputs(recipes, l, nxt)
        inc = max(0, int(math.ceil((need - capacity) / 10.0) * 10))
        milestones.append((l, "StorageIncrease", float(inc)))
        capacity += inc
    milestones.sort()
    path = {"Costs": costs,
            "LevelRanges": [m[0] for m in milestones],
            "Effects": [m[1] for m in milestones],
            "EffectValues": [m[2] for m in milestones]}
    return path, base_capacity


def value_path(costs):
    return {"Costs": costs, "LevelRanges": list(VALUE_LEVELS),
            "Effects": ["ResourceValue"] * len(VALUE_LEVELS),
            "EffectValues": [float(v) for v in VALUE_BONUS]}


def energy_path(costs):
    # Nuclear plants level one by one and show the energy a level adds
    # instead of milestones.
    return {"Costs": costs, "LevelRanges": [], "Effects": [], "EffectValues": []}


# --------------------------------------------------------------------------
# Buildings per planet. Every definition names its energy use; buildings
# that make a resource add offline storage for it.

TEXTS = {
    "Storage": ("Storage", "Everything that reaches the end of the main belt is stored here.",
                "The storage keeps this base's resources. Buy more offline storage here to keep producing while you are away."),
    "Dome": ("Dome", "The dome of the base holds up to three artifacts.",
             "Artifacts equipped in this dome boost the buildings of this base."),
    "RadarStation": ("Radar Station", "Scans the next area of the planet and opens its base.",
                     "The radar station keeps the next area of the planet open."),
    "OilTankMain": ("Tank", "Collects the output of the pumps of this base.",
                    "The pumps of this base fill this tank. Collect it, or connect a pipeline to send it down a belt."),
    "OilTankExtension": ("Tank Extension", "Adds room to the main tank of this base.",
                         "This extension adds room to the main tank of the base."),
    "DroneHangar": ("Drone Hangar", "Sends a drone on expeditions that bring back resources, gems and artifacts.",
                    "Send the drone on an expedition. Longer trips bring more."),
    "SpaceCraft": ("Spacecraft", "The spacecraft that takes you to the next planet. It needs fuel.",
                   "Load the fuel from your storage, then launch."),
    "ConnectorBeltSD": ("Conveyor Link", "A robot picks chosen resources off this base's belt and sends them to the next base.",
                        "Set the share of each resource the robot sends along the link."),
}


def production_building(kind, name, btype, recipe_ids, default, costs, energy, offline_storage, buy, info,
                        choosable=False, **extra):
    d = {"Id": kind, "Type": btype, "Costs": costs, "Name": name, "BuyDescription": buy, "InfoText": info,
         "DefaultRecipe": default, "ChoosableRecipe": choosable, "EnergyUsage": energy}
    if offline_storage:
        d["OfflineStorageIncrease"] = offline_storage
    d.update(extra)
    d["_recipes"] = recipe_ids
    return d


def simple_building(kind, btype, costs, energy=0, provision=0, text_key=None, name=None, **extra):
    tname, buy, info = TEXTS[text_key or kind]
    d = {"Id": kind, "Type": btype}
    if costs is not None:
        d["Costs"] = costs
    d.update({"Name": name or tname, "BuyDescription": buy, "InfoText": info,
              "ChoosableRecipe": False, "EnergyUsage": energy, "EnergyProvision": provision})
    d.update(extra)
    return d


def radar(kind, costs, energy=0):
    return simple_building(kind, "RadarStation", costs, energy, text_key="RadarStation")


def start_buildings(dome_energy):
    return [
        simple_building("Storage", "Storage", None),
        simple_building("Dome", "Dome", None, provision=dome_energy),
    ]


def planet_01_buildings():
    c = {}
    c["IronDriller"] = production_building(
        "IronDriller", "Ore Driller", "ProductionTier1", ["IronOreDrillerRecipe"], "IronOreDrillerRecipe",
        {"IronOre": exp_formula(20, 2.6)}, 0, {"IronOre": 20000},
        "Drills iron ore out of the ground and drops it onto the main belt.",
        "Iron ore rides the belt into the storage. Upgrade drillers to get more ore per cycle.")
    c["IronMelter"] = production_building(
        "IronMelter", "Ore Melter", "ProductionTier2", ["OreToSteelBar"], "OreToSteelBar",
        {"IronOre": exp_formula(150, 3.2)}, 0, {"SteelBar": 6000},
        "Melts iron ore into steel bars.",
        "Fill the melter with iron ore, or let a robot arm take ore off the belt.")
    c["MachinePartsPress"] = production_building(
        "MachinePartsPress", "Machine Parts Press", "ProductionTier2", ["SteelBarsToMachineParts"],
        "SteelBarsToMachineParts", {"IronOre": exp_formula(900, 3.0), "SteelBar": exp_formula(80, 3.0)}, 0,
        {"MachinePart": 3000},
        "Presses steel bars into machine parts.",
        "Machine parts build the bigger machines of the planet and the spacecraft.")
    c["DroneHangar"] = simple_building("DroneHangar", "DroneHangar",
                                       {"IronOre": exp_formula(500, 4.0), "SteelBar": exp_formula(40, 4.0)})
    c["RadarStation1"] = radar("RadarStation1", {"SteelBar": exp_formula(2500, 2.0),
                                                 "MachinePart": exp_formula(250, 2.0)})
    c["SulfurMiner"] = production_building(
        "SulfurMiner", "Sulfur Miner", "ProductionTier1", ["SulfurMinerRecipe"], "SulfurMinerRecipe",
        {"IronOre": exp_formula(20000, 2.6), "MachinePart": exp_formula(100, 2.6)}, 0, {"Sulfur": 20000},
        "Mines sulfur on the ridge.", "Sulfur goes into kerosene at the refinery of the oil field.")
    c["HarvesterStation"] = production_building(
        "HarvesterStation", "Crystal Harvester", "ProductionHarvester", ["HarvesterBlueCrystal"],
        "HarvesterBlueCrystal", {"SteelBar": exp_formula(1500, 3.0), "MachinePart": exp_formula(150, 3.0)}, 0,
        {"BlueCrystal": 15000},
        "A harvester drives to the crystal field, fills its load and brings it to the belt.",
        "Blue crystals go into polymer at the refinery of the oil field.",
        HarvesterBaseSlots=4, CollectionDuration=3.0, DriveSpeed=7.0)
    c["RadarStation2"] = radar("RadarStation2", {"MachinePart": exp_formula(1500, 2.0),
                                                 "Sulfur": exp_formula(15000, 2.0)})
    c["ConnectorBeltSD"] = simple_building("ConnectorBeltSD", "ConnectorRobot",
                                           {"IronOre": exp_formula(200000, 2.0),
                                            "MachinePart": exp_formula(600, 2.0)})
    c["OilJack"] = production_building(
        "OilJack", "Oil Jack", "ProductionTier1", ["OilJackRecipe"], "OilJackRecipe",
        {"SteelBar": exp_formula(3000, 2.5), "MachinePart": exp_formula(400, 2.5)}, 0, None,
        "Pumps oil into the tank of the oil field.",
        "Pumping stops while the tank is full: collect it or build the pipeline.", TankStorage=True)
    c["OilTankMain"] = simple_building("OilTankMain", "OilTank", None, TankResource="Oil", StorageCapacity=4000)
    c["OilTankExtension"] = simple_building("OilTankExtension", "Other",
                                            {"IronOre": exp_formula(150000, 2.0),
                                             "MachinePart": exp_formula(600, 2.0)},
                                            StorageCapacity=3000)
    c["ConnectorPipe"] = production_building(
        "ConnectorPipe", "Oil Pipeline", "ConnectorRobot", ["OilPipeRecipe"], "OilPipeRecipe",
        {"IronOre": exp_formula(300000, 2.0), "MachinePart": exp_formula(800, 2.0)}, 0, {"Oil": 20000},
        "Draws oil from the tank and sends it as barrels onto the refinery belt.",
        "Upgrade the pipeline to draw more oil per cycle.")
    c["Factory"] = production_building(
        "Factory", "Refinery", "ProductionTier2", ["SulfurOilToKerosene", "CrystalsOilToPolymer"],
        "SulfurOilToKerosene", {"MachinePart": exp_formula(1500, 3.0), "Sulfur": exp_formula(20000, 3.0)}, 0,
        {"Kerosene": 3000, "Polymer": 3000},
        "Refines oil with sulfur into kerosene, or with blue crystals into polymer.",
        "Choose the recipe this refinery runs.", choosable=True)
    c["RadarStation3"] = radar("RadarStation3", {"MachinePart": exp_formula(6000, 2.0),
                                                 "Kerosene": exp_formula(1000, 2.0)})
    c["SpaceCraft"] = simple_building("SpaceCraft", "SpaceCraft",
                                      {"IronOre": exp_formula(800000, 2.0), "MachinePart": exp_formula(20000, 2.0)},
                                      Fuel={"MachinePart": 50000, "Kerosene": 16000, "Polymer": 10000})
    for b in start_buildings(0):
        c[b["Id"]] = b
    return c


def planet_02_buildings():
    c = {}
    c["HarvesterStation"] = production_building(
        "HarvesterStation", "Crystal Harvester", "ProductionHarvester", ["HarvesterBlueCrystal"],
        "HarvesterBlueCrystal", {"BlueCrystal": exp_formula(60, 3.0)}, 4, {"BlueCrystal": 40000},
        "A harvester drives to the crystal field, fills its load and brings it to the belt.",
        "Blue crystals feed the 3D printers and the polymer recipe.",
        HarvesterBaseSlots=4, CollectionDuration=3.0, DriveSpeed=7.0, CalcCostOverAllBases=True)
    c["SolarPanels"] = simple_building("SolarPanels", "Energy",
                                       {"BlueCrystal": exp_formula(60, 1.9)},
                                       energy=0, provision=8, name="Solar Panels", text_key="Storage",
                                       CalcCostOverAllBases=True)
    c["SolarPanels"]["BuyDescription"] = "Solar panels power the buildings of every base on this moon."
    c["SolarPanels"]["InfoText"] = "Every solar panel adds energy for all bases."
    c["MachinePartsPress"] = production_building(
        "MachinePartsPress", "3D Printer", "ProductionTier2", ["P2_ThreeDPrinterRecipe"], "P2_ThreeDPrinterRecipe",
        {"BlueCrystal": exp_formula(400, 3.0)}, 5, {"MachinePart": 5000},
        "Prints machine parts from blue crystal resin.", "Machine parts pay for most buildings of this moon.")
    c["DroneHangar"] = simple_building("DroneHangar", "DroneHangar",
                                       {"BlueCrystal": exp_formula(1500, 5.0), "MachinePart": exp_formula(100, 5.0)},
                                       energy=2)
    c["RadarStation1"] = radar("RadarStation1", {"BlueCrystal": exp_formula(6000, 2.0),
                                                 "MachinePart": exp_formula(300, 2.0)})
    c["IronDriller"] = production_building(
        "IronDriller", "Aluminium Driller", "ProductionTier1", ["P2_IronOreDrillerRecipe"], "P2_IronOreDrillerRecipe",
        {"MachinePart": exp_formula(250, 2.4), "BlueCrystal": exp_formula(2000, 2.4)}, 3, {"Aluminium": 40000},
        "Drills aluminium out of the flats.", "Aluminium goes into batteries and rocket propellant.")
    c["SulfurMiner"] = production_building(
        "SulfurMiner", "Lithium Pool", "ProductionTier1", ["P2_SulfurMinerRecipe"], "P2_SulfurMinerRecipe",
        {"Aluminium": exp_formula(1500, 2.6), "BlueCrystal": exp_formula(3000, 2.6)}, 3, {"Lithium": 40000},
        "Evaporates lithium out of the brine.", "Lithium goes into batteries and CO2 filters.")
    c["IronMelter"] = production_building(
        "IronMelter", "Filter Unit", "ProductionTier2", ["P2_LithiumToCO2Filter"], "P2_LithiumToCO2Filter",
        {"Aluminium": exp_formula(20000, 3.0), "Lithium": exp_formula(10000, 3.0)}, 6, {"CO2Filter": 5000},
        "Turns lithium into CO2 filters for the crew.", "The spacecraft needs CO2 filters.",
        UnlockType="Building", UnlockBuilding="Factory")
    c["RadarStation2"] = radar("RadarStation2", {"MachinePart": exp_formula(2500, 2.0),
                                                 "Aluminium": exp_formula(15000, 2.0)})
    c["ConnectorBeltSD"] = simple_building("ConnectorBeltSD", "ConnectorRobot",
                                           {"MachinePart": exp_formula(2000, 2.0),
                                            "Aluminium": exp_formula(8000, 2.0)}, energy=2)
    c["OilJack"] = production_building(
        "OilJack", "Ammonia Pump", "ProductionTier1", ["P2_OilJackRecipe"], "P2_OilJackRecipe",
        {"Aluminium": exp_formula(10000, 2.5), "Lithium": exp_formula(5000, 2.5)}, 4, None,
        "Pumps ammonia into the tank of the basin.",
        "Pumping stops while the tank is full: collect it or build the pipeline.", TankStorage=True)
    c["OilTankMain"] = simple_building("OilTankMain", "OilTank", None, TankResource="Ammonia", StorageCapacity=8000)
    c["OilTankExtension"] = simple_building("OilTankExtension", "Other",
                                            {"Aluminium": exp_formula(30000, 2.0),
                                             "Lithium": exp_formula(15000, 2.0)}, StorageCapacity=6000)
    c["ConnectorPipe"] = production_building(
        "ConnectorPipe", "Ammonia Pipeline", "ConnectorRobot", ["P2_OilPipeRecipe"], "P2_OilPipeRecipe",
        {"MachinePart": exp_formula(2000, 2.0), "Aluminium": exp_formula(30000, 2.0)}, 2, {"Ammonia": 40000},
        "Draws ammonia from the tank and sends it as barrels onto the factory belt.",
        "Upgrade the pipeline to draw more ammonia per cycle.")
    c["Factory"] = production_building(
        "Factory", "Factory", "ProductionTier2", ["P2_FactoryBatteries", "P2_FactoryANCP", "P2_FactoryPolymer"],
        "P2_FactoryBatteries", {"MachinePart": exp_formula(2500, 2.6), "Aluminium": exp_formula(25000, 2.6)}, 8,
        {"Battery": 5000, "ANCP": 5000, "Polymer": 5000},
        "Builds batteries, rocket propellant or polymer.", "Choose the recipe this factory runs.",
        choosable=True)
    c["RadarStation3"] = radar("RadarStation3", {"MachinePart": exp_formula(8000, 2.0),
                                                 "Battery": exp_formula(2000, 2.0)})
    c["SpaceCraft"] = simple_building("SpaceCraft", "SpaceCraft",
                                      {"MachinePart": exp_formula(30000, 2.0), "Polymer": exp_formula(30000, 2.0)},
                                      Fuel={"ANCP": 20000, "Battery": 15000, "CO2Filter": 8000})
    for b in start_buildings(6):
        c[b["Id"]] = b
    return c


def planet_03_buildings():
    c = {}
    c["IronDriller"] = production_building(
        "IronDriller", "Uranium Driller", "ProductionTier1", ["P3_IronOreDrillerRecipe"], "P3_IronOreDrillerRecipe",
        {"Uranium": exp_formula(100, 2.2)}, 3, {"Uranium": 60000},
        "Drills uranium ore.", "Uranium feeds your bugs, the ionizers and the reactors.", CalcCostOverAllBases=True)
    c["BugFarm"] = production_building(
        "BugFarm", "Bug Farm", "ProductionBugFarm", ["P3_BugFarmRecipe"], "P3_BugFarmRecipe",
        {"Uranium": exp_formula(400, 2.5), "Exoskeleton": exp_formula(30, 2.5)}, 3, {"Exoskeleton": 40000},
        "Keeps up to four big bugs. Every bug sheds exoskeleton; feed them uranium to make them shed more.",
        "Tap a big bug to catch it into a farm with a free slot.", CalcCostOverAllBases=True)
    c["NuclearPowerPlant"] = simple_building("NuclearPowerPlant", "Energy",
                                             {"Uranium": exp_formula(800, 2.0)}, energy=0, provision=20,
                                             name="Nuclear Power Plant", text_key="Storage")
    c["NuclearPowerPlant"]["BuyDescription"] = "The reactor powers every base of this planet. Upgrade it for more energy."
    c["NuclearPowerPlant"]["InfoText"] = "Each level adds 5 energy."
    c["NuclearSubPlant"] = simple_building("NuclearSubPlant", "Energy",
                                           {"Uranium": exp_formula(3000, 1.8), "Exoskeleton": exp_formula(500, 1.8)},
                                           energy=0, provision=10, name="Reactor Module", text_key="Storage",
                                           UnlockType="Building", UnlockBuilding="NuclearPowerPlant",
                                           CalcCostOverAllBases=True)
    c["NuclearSubPlant"]["BuyDescription"] = "A reactor module adds energy. It needs the nuclear power plant."
    c["NuclearSubPlant"]["InfoText"] = "Each level adds 3 energy."
    c["DroneHangar"] = simple_building("DroneHangar", "DroneHangar",
                                       {"Uranium": exp_formula(1500, 5.0), "Exoskeleton": exp_formula(150, 5.0)},
                                       energy=2)
    c["RadarStation1"] = radar("RadarStation1", {"Uranium": exp_formula(5000, 2.0),
                                                 "Exoskeleton": exp_formula(600, 2.0)})
    c["FermentationTank"] = production_building(
        "FermentationTank", "Fermentation Tank", "ProductionTier2", ["P3_FermentationTankRecipe"],
        "P3_FermentationTankRecipe", {"Uranium": exp_formula(3000, 2.6), "Exoskeleton": exp_formula(400, 2.6)}, 4,
        {"Bioplastic": 20000},
        "Ferments bug exoskeleton into bioplastic sheets.", "Bioplastic goes into energy packs.",
        CalcCostOverAllBases=True)
    c["HarvesterStation"] = production_building(
        "HarvesterStation", "Crystal Harvester", "ProductionHarvester", ["P3_HarvesterPurpleCrystal"],
        "P3_HarvesterPurpleCrystal", {"Uranium": exp_formula(4000, 2.6), "Bioplastic": exp_formula(150, 2.6)}, 4,
        {"PurpleCrystal": 40000},
        "A harvester drives to the purple crystal field and brings its load to the belt.",
        "Purple crystals go into processors.", HarvesterBaseSlots=4, CollectionDuration=3.0, DriveSpeed=7.0,
        CalcCostOverAllBases=True)
    c["RadarStation2"] = radar("RadarStation2", {"Uranium": exp_formula(25000, 2.0),
                                                 "Bioplastic": exp_formula(1500, 2.0)})
    c["ConnectorBeltSD"] = simple_building("ConnectorBeltSD", "ConnectorRobot",
                                           {"Uranium": exp_formula(20000, 2.0),
                                            "Bioplastic": exp_formula(1200, 2.0)}, energy=2)
    c["SulfurMiner"] = production_building(
        "SulfurMiner", "Copper Mine", "ProductionTier1", ["P3_SulfurMinerRecipe"], "P3_SulfurMinerRecipe",
        {"Uranium": exp_formula(8000, 2.4), "Bioplastic": exp_formula(300, 2.4)}, 3, {"Copper": 60000},
        "Digs copper out of the ridge.", "Copper is drawn into wire.")
    c["IronMelter"] = production_building(
        "IronMelter", "Wire Maker", "ProductionTier2", ["P3_CopperToWires"], "P3_CopperToWires",
        {"Uranium": exp_formula(40000, 2.8), "Copper": exp_formula(2000, 2.8)}, 5, {"Wire": 20000},
        "Draws copper into wire.", "Wire goes into processors.")
    c["Factory"] = production_building(
        "Factory", "Factory", "ProductionTier2", ["P3_CPU", "P3_PC", "P3_EnergyPack"], "P3_CPU",
        {"Uranium": exp_formula(100000, 2.5), "Bioplastic": exp_formula(3000, 2.5)}, 8,
        {"CPU": 10000, "Computer": 10000, "EnergyPack": 10000},
        "Builds processors, computers or energy packs.", "Choose the recipe this factory runs.",
        choosable=True, CalcCostOverAllBases=True)
    c["RadarStation3"] = radar("RadarStation3", {"Copper": exp_formula(60000, 2.0),
                                                 "CPU": exp_formula(1500, 2.0)})
    c["MercuryMine"] = production_building(
        "MercuryMine", "Mercury Mine", "ProductionTier1", ["P3_MercuryMine"], "P3_MercuryMine",
        {"Uranium": exp_formula(150000, 2.4), "Bioplastic": exp_formula(5000, 2.4)}, 4, {"Mercury": 60000},
        "Lifts liquid mercury out of the lake.", "Mercury goes into uranium cells.")
    c["MachinePartsPress"] = production_building(
        "MachinePartsPress", "Ionizer", "ProductionTier2", ["P3_UraniumCell"], "P3_UraniumCell",
        {"Uranium": exp_formula(200000, 2.6), "Mercury": exp_formula(5000, 2.6)}, 6, {"UraniumCell": 10000},
        "Ionizes uranium with mercury into uranium cells.", "Uranium cells go into energy packs and the spacecraft.")
    c["RadarStation4"] = radar("RadarStation4", {"Uranium": exp_formula(300000, 2.0),
                                                 "UraniumCell": exp_formula(3000, 2.0)})
    c["SpaceCraft"] = simple_building("SpaceCraft", "SpaceCraft",
                                      {"Computer": exp_formula(4000, 2.0), "UraniumCell": exp_formula(10000, 2.0)},
                                      Fuel={"Computer": 20000, "EnergyPack": 20000, "UraniumCell": 20000})
    for b in start_buildings(5):
        c[b["Id"]] = b
    return c


PLANET_BUILDINGS = {"Planet_01": planet_01_buildings, "Planet_02": planet_02_buildings,
                    "Planet_03": planet_03_buildings}

# Upgrade costs per planet: kind -> {resource: (first, growth)}.
UPGRADE_COSTS = {
    "Planet_01": {
        "IronDriller": {"IronOre": (15, 1.17)},
        "IronMelter": {"IronOre": (50, 1.18), "SteelBar": (5, 1.18)},
        "MachinePartsPress": {"SteelBar": (40, 1.19), "IronOre": (400, 1.19)},
        "SulfurMiner": {"Sulfur": (150, 1.18), "IronOre": (2000, 1.18)},
        "HarvesterStation": {"BlueCrystal": (150, 1.18), "IronOre": (2000, 1.18)},
        "OilJack": {"Oil": (250, 1.18), "SteelBar": (100, 1.18)},
        "ConnectorPipe": {"Oil": (400, 1.18), "SteelBar": (100, 1.18)},
        "Factory": {"Sulfur": (2000, 1.2), "Oil": (2000, 1.2)},
        "DroneHangar": {"SteelBar": (150, 1.3), "MachinePart": (15, 1.3)},
    },
    "Planet_02": {
        "HarvesterStation": {"BlueCrystal": (40, 1.17)},
        "MachinePartsPress": {"BlueCrystal": (300, 1.18)},
        "IronDriller": {"Aluminium": (300, 1.17), "BlueCrystal": (1000, 1.17)},
        "SulfurMiner": {"Lithium": (300, 1.17), "BlueCrystal": (1000, 1.17)},
        "IronMelter": {"Lithium": (1500, 1.18), "Aluminium": (1500, 1.18)},
        "OilJack": {"Ammonia": (800, 1.18), "Aluminium": (800, 1.18)},
        "ConnectorPipe": {"Ammonia": (1200, 1.18), "Aluminium": (400, 1.18)},
        "Factory": {"Lithium": (3000, 1.2), "Ammonia": (3000, 1.2)},
        "DroneHangar": {"MachinePart": (150, 1.3), "Aluminium": (1500, 1.3)},
    },
    "Planet_03": {
        "IronDriller": {"Uranium": (60, 1.17)},
        "BugFarm": {"Exoskeleton": (80, 1.18), "Uranium": (200, 1.18)},
        "FermentationTank": {"Exoskeleton": (400, 1.18), "Bioplastic": (40, 1.18)},
        "HarvesterStation": {"PurpleCrystal": (800, 1.17), "Uranium": (1500, 1.17)},
        "SulfurMiner": {"Uranium": (5000, 1.17), "Copper": (500, 1.17)},
        "IronMelter": {"Uranium": (10000, 1.18), "Copper": (1000, 1.18)},
        "Factory": {"Uranium": (20000, 1.2), "PurpleCrystal": (5000, 1.2)},
        "MercuryMine": {"Uranium": (30000, 1.18), "Bioplastic": (1000, 1.18)},
        "MachinePartsPress": {"Uranium": (40000, 1.18), "Mercury": (3000, 1.18)},
        "DroneHangar": {"Exoskeleton": (1000, 1.3), "Uranium": (6000, 1.3)},
        "NuclearPowerPlant": {"Uranium": (1000, 1.35)},
        "NuclearSubPlant": {"Uranium": (3000, 1.35), "Exoskeleton": (800, 1.35)},
    },
}

TIER2 = {"IronMelter", "MachinePartsPress", "Factory", "FermentationTank"}
ENERGY = {"NuclearPowerPlant", "NuclearSubPlant"}


def buildings_and_upgrades(planet):
    """The planet's building definitions (with tier-2 storage set from their
    upgrade paths) and upgrade paths."""
    defs = PLANET_BUILDINGS[planet]()
    upgrades = {}
    for kind, costs in UPGRADE_COSTS[planet].items():
        formulas = {r: upgrade_cost(a, g) for r, (a, g) in costs.items()}
        if kind in ENERGY:
            upgrades[kind] = energy_path(formulas)
        elif kind in TIER2:
            recs = [recipe(r) for r in defs[kind]["_recipes"]]
            path, capacity = tier2_path(recs, formulas)
            upgrades[kind] = path
            defs[kind]["StorageCapacity"] = capacity
        else:
            upgrades[kind] = value_path(formulas)
    ordered = {}
    for kind, d in defs.items():
        d = dict(d)
        d.pop("_recipes", None)
        ordered[kind] = order_building(d)
    return ordered, upgrades


BUILDING_FIELD_ORDER = ["Id", "Type", "Costs", "Name", "BuyDescription", "InfoText", "TextModifiers",
                        "DefaultRecipe", "ChoosableRecipe", "StorageCapacity", "EnergyUsage", "EnergyProvision",
                        "OfflineStorageIncrease", "HarvesterBaseSlots", "CollectionDuration", "DriveSpeed",
                        "UnlockBuilding", "UnlockType", "TankStorage", "TankResource", "CalcCostOverAllBases", "Fuel"]


def order_building(d):
    unknown = set(d) - set(BUILDING_FIELD_ORDER)
    if unknown:
        raise ValueError("unknown building fields %s" % sorted(unknown))
    return {k: d[k] for k in BUILDING_FIELD_ORDER if k in d}


# --------------------------------------------------------------------------
# Extra costs: robot arms cost gems. The store sets LO to the number of
# unlocked bases and prices at the arms already bought in the base; the
# first arm of a planet is free.

EXTRA_COSTS = {"RobotArmCosts": {"Premium": {"Type": "Exponential", "B": 3.0, "D": 2.0, "C": 1.4}}}


# --------------------------------------------------------------------------
# Artifacts: values per rarity Common, Improved, Special, Epic, Legendary.
# Percentages are fractions (0.1 is +10 %).

EFFICIENCY = [0.05, 0.08, 0.12, 0.17, 0.25]
VALUE = [0.10, 0.20, 0.35, 0.50, 0.75]

ARTIFACT_HOMES = {
    "IronDriller": ["FIRST_BASE", "BASE_02_02", "BASE_03_01"],
    "IronMelter": ["FIRST_BASE", "BASE_02_02", "BASE_03_03"],
    "MachinePartsPress": ["FIRST_BASE", "BASE_02_01", "BASE_03_04"],
    "Factory": ["BASE_01_03", "BASE_02_03", "BASE_03_03"],
    "HarvesterStation": ["BASE_01_02", "BASE_02_01", "BASE_03_02"],
    "SulfurMiner": ["BASE_01_02", "BASE_02_02", "BASE_03_03"],
    "OilJack": ["BASE_01_03", "BASE_02_03"],
    "ConnectorPipe": ["BASE_01_03", "BASE_02_03"],
    "FermentationTank": ["BASE_03_02"],
    "BugFarm": ["BASE_03_01"],
    "MercuryMine": ["BASE_03_04"],
}


def efficiency(aid, name, kind):
    return {"Id": aid, "Name": name, "Effects": [{
        "Values": list(EFFICIENCY), "EffectDescription": "Faster production of %AFFECTED_BUILDING%",
        "DisplayUnit": "Percentage", "EffectValueType": "Percentage", "EffectType": "ProductionAcceleration",
        "AffectedResource": "None", "AffectedBuilding": kind}], "UnlockBases": ARTIFACT_HOMES[kind]}


def value(aid, name, kind):
    return {"Id": aid, "Name": name, "Effects": [{
        "Values": list(VALUE), "EffectDescription": "More output per cycle of %AFFECTED_BUILDING%",
        "DisplayUnit": "Percentage", "EffectValueType": "Percentage", "EffectType": "ResourceValue",
        "AffectedResource": "None", "AffectedBuilding": kind}], "UnlockBases": ARTIFACT_HOMES[kind]}


def artifacts():
    a = [
        efficiency("IronDrillerEfficiency", "Drill Bit of Haste", "IronDriller"),
        efficiency("IronMelterEfficiency", "Everglow Coal", "IronMelter"),
        efficiency("MachinePartsPressEfficiency", "Quick Die", "MachinePartsPress"),
        efficiency("FactoryEfficiency", "Overclocked Controller", "Factory"),
        efficiency("HarvesterEfficiency", "Crystal Tuning Fork", "HarvesterStation"),
        efficiency("SulfurMinerEfficiency", "Tireless Pick", "SulfurMiner"),
        efficiency("OilJackEfficiency", "Deep Pump Valve", "OilJack"),
        {"Id": "BetterGemChanceFromDrones", "Name": "Gem Compass", "Effects": [{
            "Values": [0.05, 0.08, 0.12, 0.16, 0.25],
            "EffectDescription": "Higher chance that drones bring back gems", "DisplayUnit": "Percentage",
            "EffectValueType": "Percentage", "EffectType": "GemChanceFromDrones", "AffectedResource": "Premium",
            "AffectedBuilding": "DroneHangar"}], "UnlockBases": []},
        {"Id": "MoreHarvesterSlots", "Name": "Bottomless Hopper", "Effects": [{
            "Values": [1.0, 1.0, 2.0, 2.0, 3.0], "EffectDescription": "More load slots for %AFFECTED_BUILDING%",
            "DisplayUnit": "None", "EffectValueType": "Value", "EffectType": "HarvesterSlots",
            "AffectedResource": "None", "AffectedBuilding": "HarvesterStation"}],
         "UnlockBases": ARTIFACT_HOMES["HarvesterStation"]},
        value("IronDrillerValue", "Lucky Ore Vein", "IronDriller"),
        value("IronMelterValue", "Pure Flux", "IronMelter"),
        value("MachinePartsPressValue", "Precision Mould", "MachinePartsPress"),
        value("SulfurMinerValue", "Sulfur Nose", "SulfurMiner"),
        value("HarvesterStationValue", "Crystal Heart", "HarvesterStation"),
        value("FactoryValue", "Master Blueprint", "Factory"),
        value("OilJackValue", "Black Gold Idol", "OilJack"),
        {"Id": "BetterArtifactChanceFromDrones", "Name": "Relic Detector", "Effects": [{
            "Values": [0.02, 0.04, 0.06, 0.09, 0.12],
            "EffectDescription": "Higher chance that drones bring back artifacts", "DisplayUnit": "Percentage",
            "EffectValueType": "Percentage", "EffectType": "ArtifactChanceFromDrones", "AffectedResource": "None",
            "AffectedBuilding": "DroneHangar"}], "UnlockBases": []},
        value("ConnectorPipeValue", "Wide Bore", "ConnectorPipe"),
        {"Id": "P3BugValue", "Name": "Bug Whistle", "Effects": [{
            "Values": [2.0, 3.0, 4.0, 6.0, 8.0], "EffectDescription": "Tapped bugs give more exoskeleton",
            "DisplayUnit": "None", "EffectValueType": "Factor", "EffectType": "BugResourceValue",
            "AffectedResource": "Exoskeleton", "AffectedBuilding": "None"}], "UnlockBases": ["BASE_03_01"]},
        value("FermentationTankValue", "Sourdough Culture", "FermentationTank"),
        efficiency("BugFarmEfficiency", "Bug Treats", "BugFarm"),
        value("BugFarmValue", "Royal Jelly", "BugFarm"),
        efficiency("MercuryMineEfficiency", "Quicksilver Winch", "MercuryMine"),
        value("MercuryMineValue", "Mercury Mirror", "MercuryMine"),
        efficiency("FermentationTankEfficiency", "Warm Yeast", "FermentationTank"),
    ]
    return {x["Id"]: x for x in a}


# --------------------------------------------------------------------------
# Unlocks per planet: what each base opens (resources on the HUD, factory
# recipes, drone destinations).

def unlocks():
    def startup(resources, dest, dest_res):
        return {"UnlockType": "Startup", "Building": "None", "UnlockedResources": resources,
                "UnlockedRecipes": [], "UnlockedDroneDestination": {"ID": dest, "Resources": dest_res}}

    def base(base_id, building, resources, recipes=None):
        return {"UnlockType": "Base", "BaseId": base_id, "Building": building, "UnlockedResources": resources,
                "UnlockedRecipes": recipes or []}

    def first(base_id, building, dest, dest_res):
        return {"UnlockType": "FirstBuilding", "BaseId": base_id, "Building": building, "UnlockedResources": [],
                "UnlockedRecipes": [], "UnlockedDroneDestination": {"ID": dest, "Resources": dest_res}}

    return {
        "Planet_01": [
            startup(["IronOre", "SteelBar", "MachinePart"], "P1_First", ["IronOre", "SteelBar", "MachinePart"]),
            base("BASE_01_02", "SulfurMiner", ["Sulfur", "BlueCrystal"]),
            first("BASE_01_02", "SulfurMiner", "P1_Second", ["Sulfur", "BlueCrystal", "SteelBar"]),
            base("BASE_01_03", "Factory", ["Oil", "Kerosene", "Polymer"], ["SulfurOilToKerosene", "CrystalsOilToPolymer"]),
            first("BASE_01_03", "OilJack", "P1_Third", ["Oil", "Kerosene", "Polymer", "MachinePart"]),
        ],
        "Planet_02": [
            startup(["BlueCrystal", "MachinePart"], "P2_First", ["BlueCrystal", "MachinePart"]),
            base("BASE_02_02", "IronDriller", ["Aluminium", "Lithium", "CO2Filter"]),
            first("BASE_02_02", "IronDriller", "P2_Second", ["Aluminium", "Lithium", "CO2Filter"]),
            base("BASE_02_03", "Factory", ["Ammonia", "Battery", "ANCP", "Polymer"],
                 ["P2_FactoryBatteries", "P2_FactoryANCP", "P2_FactoryPolymer"]),
            first("BASE_02_03", "OilJack", "P2_Third", ["Ammonia", "Battery", "ANCP", "Polymer"]),
        ],
        "Planet_03": [
            startup(["Uranium", "Exoskeleton"], "P3_First", ["Uranium", "Exoskeleton"]),
            base("BASE_03_02", "FermentationTank", ["Bioplastic", "PurpleCrystal"]),
            first("BASE_03_02", "FermentationTank", "P3_Second", ["Bioplastic", "PurpleCrystal", "Exoskeleton"]),
            base("BASE_03_03", "SulfurMiner", ["Copper", "Wire", "CPU", "Computer"], ["P3_CPU", "P3_PC"]),
            first("BASE_03_03", "SulfurMiner", "P3_Third", ["Copper", "Wire", "CPU", "Computer"]),
            base("BASE_03_04", "MercuryMine", ["Mercury", "UraniumCell", "EnergyPack"], ["P3_EnergyPack"]),
        ],
    }


# --------------------------------------------------------------------------
# Per-planet tuning.

def remote_config(planet):
    common = {
        "MaxOfflineTime": 28800.0,
        "PremiumPriceOfflineProd": 20,
        "OfflineStorageIncreasePerLevelBought": 20000,
        "OfflineStorageIncreasePremiumPrice": 25,
        "GemRewardForVideo": 5,
        "UseGameAnalytics": True,
        "UseOwnAnalytics": True,
        "GlobalGemSpawnChance": 0.05,
        "GlobalManualGemSpawnChance": 0.01,
        "SolarPanelGemPrice": 40,
        "DiscordInviteLink": "",
        "AnomalyResourceBoost": 2,
        "AnomalySpeedFactor": 2.0,
        "UFOCooldown": 420.0,
        "AnomalyCooldown": 360.0,
        "DroneRewardFactorShort": 0.5,
        "DroneRewardFactorMedium": 6.0,
        "DroneRewardFactorLong": 30.0,
        "DroneArtifactChanceShort": 0.03,
        "DroneArtifactChanceMedium": 0.15,
        "DroneArtifactChanceLong": 0.35,
        "ShopSmallArtifactPrice": 60,
        "ShopLargeArtifactPrice": 200,
        "OfflineProductionFactor": 0.4,
        "AdBoostSpeedFactor": 1.5,
        "AdBoostDuration": 1200,
    }
    per = {
        "Planet_01": {},
        "Planet_02": {"MaxOfflineTime": 36000.0, "OfflineStorageIncreasePerLevelBought": 60000,
                      "OfflineProductionFactor": 0.3},
        "Planet_03": {"MaxOfflineTime": 43200.0, "OfflineStorageIncreasePerLevelBought": 150000,
                      "OfflineProductionFactor": 0.25},
    }
    c = dict(common)
    c.update(per[planet])
    return c
