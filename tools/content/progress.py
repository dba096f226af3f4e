"""Quests and tutorial trees of the three planets.

Quests: one row per quest in the order the quest list offers them (the
active selection walks the content order, priority quests first). A row is
(id, name, description, requirement type, building or resource, target value,
reward, required quests, priority, artifact reward).

Tutorial: the step trees. A step is solved by its requirement; children run
after their parent in order, and the last child stores the parent as solved.
Steps whose stored state other code reads are written so that their state
test is false whenever the walk meets them: such a step is then shown, or
passed over through SkipOnCustomEvent, and in both cases stored.
"""

B = "BuildingCount"
U = "UpgradeCount"
OWN = "OwnResources"
UFO = "CatchUFO"
DRONE = "StartDroneExcursion"
ARM = "BuyRobotArm"
EQUIP = "ArtifactsEquipped"
TOTAL = "TotalBuildingCount"
BUG = "CatchBug"
BIGBUG = "CatchBigBug"
FARM = "BugsInFarms"
BMAX = "BugMaxLevel"
BMIN = "BugMinLevel"

RESOURCE_TYPES = {OWN}


def q(qid, name, desc, rtype, target, value, reward, reqs=(), priority=False, artifact=None):
    return (qid, name, desc, rtype, target, value, reward, list(reqs), priority, artifact)


def gems(n, **more):
    r = dict(more)
    r["Premium"] = n
    return r


# --------------------------------------------------------------------------
# Planet 1

P1_QUESTS = [
    q("BuildFirstOreDriller", "First Drill", "Build an ore driller on the first plot.", B, "IronDriller", 1,
      {"IronOre": 60}, priority=True),
    q("BuildSecondDriller", "Double Drilling", "Build a second ore driller.", B, "IronDriller", 2,
      {"IronOre": 120}, ["BuildFirstOreDriller"], priority=True),
    q("UpgradeDrillerToFive", "Sharper Bits", "Upgrade your ore drillers to level 5.", U, "IronDriller", 5,
      gems(5, IronOre=200), ["BuildFirstOreDriller"]),
    q("BuildFirstOreMelter", "Hot Stuff", "Build an ore melter.", B, "IronMelter", 1,
      {"IronOre": 300}, ["BuildSecondDriller"], priority=True),
    q("UpgradeDrillerToTen", "Drill Master", "Upgrade your ore drillers to level 10.", U, "IronDriller", 10,
      {"IronOre": 800}, ["UpgradeDrillerToFive"]),
    q("BuildDroneHangar", "Eyes in the Sky", "Build a drone hangar.", B, "DroneHangar", 1,
      {"SteelBar": 60}, ["BuildFirstOreMelter"], priority=True),
    q("StartExpedition", "First Expedition", "Send a drone on an expedition.", DRONE, "", 1,
      {"Premium": 10}, ["BuildDroneHangar"], priority=True,
      artifact=[{"ID": "IronDrillerEfficiency", "Rarity": "Common", "Seen": False}]),
    q("UpgradeMelterToFive", "Melting Point", "Upgrade your ore melters to level 5.", U, "IronMelter", 5,
      gems(5, SteelBar=80), ["BuildFirstOreMelter"]),
    q("BuyRobotArm01", "Helping Hand", "Buy a robot arm for a production building.", ARM, "", 1,
      {"SteelBar": 100}, ["BuildFirstOreMelter"]),
    q("BuildMachinePartsPress", "Pressing Matters", "Build a machine parts press.", B, "MachinePartsPress", 1,
      {"SteelBar": 200}, ["BuildFirstOreMelter"], priority=True),
    q("UpgradeMelterToTen", "White Heat", "Upgrade your ore melters to level 10.", U, "IronMelter", 10,
      {"SteelBar": 300}, ["UpgradeMelterToFive"]),
    q("UpgradeMachinePartsPressToFive", "Fine Tolerances", "Upgrade your machine parts presses to level 5.", U,
      "MachinePartsPress", 5, gems(10, MachinePart=40), ["BuildMachinePartsPress"]),
    q("StartExpedition2", "Frequent Flyer", "Send drones on 3 expeditions.", DRONE, "", 3,
      gems(15), ["StartExpedition"]),
    q("UpgradeDrillerToTwenty", "Deep Drilling", "Upgrade your ore drillers to level 20.", U, "IronDriller", 20,
      gems(10, IronOre=3000), ["UpgradeDrillerToTen"]),
    q("OwnEightBuildings", "Industrial Estate", "Own 8 production buildings.", TOTAL, "", 8,
      gems(15, SteelBar=500), ["BuildMachinePartsPress"]),
    q("CatchUFO1", "Close Encounter", "Tap a UFO out of the sky.", UFO, "", 1,
      gems(10), ["BuildFirstOreMelter"]),
    q("BuildRadarStation", "Look Beyond", "Build the radar station to open the Crystal Ridge.", B, "RadarStation1",
      1, gems(20, MachinePart=100), ["BuildMachinePartsPress"], priority=True),
    q("UpgradeMachinePartsPressToTen", "Mass Production", "Upgrade your machine parts presses to level 10.", U,
      "MachinePartsPress", 10, {"MachinePart": 200}, ["UpgradeMachinePartsPressToFive"]),
    q("BuildSulfurMiner", "Smells Like Progress", "Build a sulfur miner on the Crystal Ridge.", B, "SulfurMiner",
      1, {"SteelBar": 500}, ["BuildRadarStation"], priority=True),
    q("BuildCrystalHarvester", "Crystal Clear", "Build a crystal harvester.", B, "HarvesterStation", 1,
      gems(10, Sulfur=1000), ["BuildSulfurMiner"]),
    q("BuildSecondSulfurMiner", "Sulfur Rush", "Own 2 sulfur miners.", B, "SulfurMiner", 2,
      {"MachinePart": 200}, ["BuildSulfurMiner"]),
    q("Equip3Artifacts", "Collector", "Equip 3 artifacts in your domes.", EQUIP, "", 3,
      gems(30), ["StartExpedition"]),
    q("UpgradeSulfurMinerToTen", "Yellow Fever", "Upgrade your sulfur miners to level 10.", U, "SulfurMiner", 10,
      {"Sulfur": 3000}, ["BuildSecondSulfurMiner"]),
    q("UpgradeHarvesterStationToTen", "Crystal Caravan", "Upgrade your crystal harvesters to level 10.", U,
      "HarvesterStation", 10, {"BlueCrystal": 3000}, ["BuildCrystalHarvester"]),
    q("UnlockOilField", "Black Gold", "Build the radar station of the ridge to open the Oil Field.", B,
      "RadarStation2", 1, gems(25, MachinePart=300), ["BuildSulfurMiner"], priority=True),
    q("Own100kOre", "Ore Hoard", "Have 100,000 iron ore in storage.", OWN, "IronOre", 100000,
      gems(15), ["UpgradeDrillerToTwenty"]),
    q("BuildOilJack", "Strike Oil", "Build an oil jack.", B, "OilJack", 1,
      {"MachinePart": 300}, ["UnlockOilField"], priority=True),
    q("BuildFactory", "Refined Taste", "Build a refinery.", B, "Factory", 1,
      gems(15, Sulfur=2000), ["BuildOilJack"], priority=True),
    q("BuildConnectorPipe", "Pipe Dream", "Build the oil pipeline.", B, "ConnectorPipe", 1,
      {"Oil": 1000}, ["BuildOilJack"]),
    q("CatchUFO10", "UFO Hunter", "Tap 10 UFOs out of the sky.", UFO, "", 10, gems(25), ["CatchUFO1"]),
    q("Have3OilJacks", "Oil Baron", "Own 3 oil jacks.", B, "OilJack", 3, {"MachinePart": 800}, ["BuildOilJack"]),
    q("UpgradeDrillerToThirty", "Bedrock", "Upgrade your ore drillers to level 30.", U, "IronDriller", 30,
      gems(15, IronOre=20000), ["UpgradeDrillerToTwenty"]),
    q("UpgradeMelterToThirty", "Molten Core", "Upgrade your ore melters to level 30.", U, "IronMelter", 30,
      gems(15, SteelBar=5000), ["UpgradeMelterToTen"]),
    q("UpgradeOilJackTo10", "Gusher", "Upgrade your oil jacks to level 10.", U, "OilJack", 10,
      {"Oil": 5000}, ["Have3OilJacks"]),
    q("UpgradeConnectorPipeTo10", "Wide Pipes", "Upgrade the oil pipeline to level 10.", U, "ConnectorPipe", 10,
      gems(10, Oil=5000), ["BuildConnectorPipe"]),
    q("UpgradeFactoryToTen", "Refinery Run", "Upgrade your refineries to level 10.", U, "Factory", 10,
      gems(15, Kerosene=300), ["BuildFactory"]),
    q("Build2ndSulfurMiner", "Sulfur Supply", "Own 2 sulfur miners to keep the refineries fed.", B, "SulfurMiner",
      2, {"Sulfur": 2000}, ["BuildFactory"]),
    q("UnlockLaunchPad", "Launch Window", "Build the radar station of the oil field to open the Launch Pad.", B,
      "RadarStation3", 1, gems(30, Kerosene=300), ["BuildFactory"], priority=True),
    q("BuildSpaceCraft", "Ready for Liftoff", "Build the spacecraft on the Launch Pad.", B, "SpaceCraft", 1,
      gems(40), ["UnlockLaunchPad"], priority=True),
    q("Own3Factories", "Refinery Row", "Own 3 refineries.", B, "Factory", 3, gems(20, Polymer=500),
      ["BuildFactory"]),
    q("UpgradeSulfurMinerToTwenty", "Brimstone", "Upgrade your sulfur miners to level 20.", U, "SulfurMiner", 20,
      {"Sulfur": 20000}, ["UpgradeSulfurMinerToTen"]),
    q("UpgradeHarvesterStationToTwenty", "Crystal Convoy", "Upgrade your crystal harvesters to level 20.", U,
      "HarvesterStation", 20, {"BlueCrystal": 20000}, ["UpgradeHarvesterStationToTen"]),
    q("Own50kMachineParts", "Spare Parts", "Have 50,000 machine parts in storage.", OWN, "MachinePart", 50000,
      gems(25), ["UpgradeMachinePartsPressToTen"]),
    q("Own200kIronOre", "Mountain of Ore", "Have 200,000 iron ore in storage.", OWN, "IronOre", 200000,
      gems(20), ["Own100kOre"]),
    q("CatchUFO25", "Saucer Sniper", "Tap 25 UFOs out of the sky.", UFO, "", 25, gems(40), ["CatchUFO10"]),
    q("UpgradeDrillerToFifty", "Core Sample", "Upgrade your ore drillers to level 50.", U, "IronDriller", 50,
      gems(30), ["UpgradeDrillerToThirty"]),
    q("CatchUFO50", "Defender of Zevuru", "Tap 50 UFOs out of the sky.", UFO, "", 50, gems(60), ["CatchUFO25"]),
]

# --------------------------------------------------------------------------
# Planet 2

P2_QUESTS = [
    q("P2_BuildFirstHarvester", "Moon Crystals", "Build a crystal harvester on the Crystal Shelf.", B,
      "HarvesterStation", 1, {"BlueCrystal": 150}, priority=True),
    q("P2_Own2SolarPanels", "Sunny Side", "Own 2 solar panels.", B, "SolarPanels", 2,
      {"BlueCrystal": 300}, ["P2_BuildFirstHarvester"], priority=True),
    q("P2_BuildFirst3DPrinter", "Print It", "Build a 3D printer.", B, "MachinePartsPress", 1,
      {"BlueCrystal": 500}, ["P2_BuildFirstHarvester"], priority=True),
    q("P2_UpgradeHarvesterTo5", "Crystal Cart", "Upgrade your harvesters to level 5.", U, "HarvesterStation", 5,
      gems(5, BlueCrystal=500), ["P2_BuildFirstHarvester"]),
    q("P2_UpgradeHarvesterTo10", "Crystal Truck", "Upgrade your harvesters to level 10.", U, "HarvesterStation",
      10, gems(10, BlueCrystal=2000), ["P2_UpgradeHarvesterTo5"]),
    q("P2_CatchUFO1", "Moon Visitor", "Tap a UFO out of the sky.", UFO, "", 1, gems(10), ["P2_BuildFirstHarvester"]),
    q("P2_OwnSolarPanels", "Solar Farm", "Own 6 solar panels.", B, "SolarPanels", 6,
      gems(10, MachinePart=100), ["P2_Own2SolarPanels"]),
    q("P2_UnlockArea2", "Over the Rim", "Build the radar station to open the Aluminium Flats.", B, "RadarStation1",
      1, gems(20, MachinePart=200), ["P2_BuildFirst3DPrinter"], priority=True),
    q("P2_Build1stAluminiumDriller", "Light Metal", "Build an aluminium driller.", B, "IronDriller", 1,
      {"MachinePart": 200}, ["P2_UnlockArea2"], priority=True),
    q("P2_BuildLithium", "Salt Flats", "Build a lithium pool.", B, "SulfurMiner", 1,
      {"Aluminium": 1500}, ["P2_Build1stAluminiumDriller"], priority=True),
    q("P2_Build3AluminiumDrillers", "Drill Line", "Own 3 aluminium drillers.", B, "IronDriller", 3,
      gems(10, MachinePart=400), ["P2_Build1stAluminiumDriller"]),
    q("P2_Own2DroneHangars", "Drone Squadron", "Own 2 drone hangars.", B, "DroneHangar", 2,
      gems(15), ["P2_UnlockArea2"]),
    q("P2_Own2LithiumMiners", "Brine Works", "Own 2 lithium pools.", B, "SulfurMiner", 2,
      {"Aluminium": 3000}, ["P2_BuildLithium"]),
    q("P2_UpgradeAluminiumDrillers", "Alloyed Bits", "Upgrade your aluminium drillers to level 10.", U,
      "IronDriller", 10, gems(10, Aluminium=5000), ["P2_Build1stAluminiumDriller"]),
    q("P2_Own2ThreeDPrinters", "Print Shop", "Own 2 3D printers.", B, "MachinePartsPress", 2,
      {"BlueCrystal": 3000}, ["P2_BuildFirst3DPrinter"]),
    q("P2_UpgradeLithiumTo10", "Lithium Rush", "Upgrade your lithium pools to level 10.", U, "SulfurMiner", 10,
      {"Lithium": 5000}, ["P2_Own2LithiumMiners"]),
    q("P2_UnlockArea3", "Into the Basin", "Build the radar station of the flats to open the Ammonia Basin.", B,
      "RadarStation2", 1, gems(25, MachinePart=1000), ["P2_BuildLithium"], priority=True,
      artifact=[{"ID": "HarvesterStationValue", "Rarity": "Improved", "Seen": False}]),
    q("P2_CatchUFO2", "Second Sighting", "Tap 2 UFOs out of the sky.", UFO, "", 2, gems(10), ["P2_CatchUFO1"]),
    q("P2_OwnAmmoniaPumps", "Pump It Up", "Own 2 ammonia pumps.", B, "OilJack", 2, {"MachinePart": 1000},
      ["P2_UnlockArea3"], priority=True),
    q("P2_BuildFactory", "Assembly Line", "Build a factory.", B, "Factory", 1, gems(15, Lithium=5000),
      ["P2_UnlockArea3"], priority=True),
    q("P2_BuildConnectorConveyor", "Link Up", "Build the conveyor link from the flats to the basin.", B,
      "ConnectorBeltSD", 1, gems(15, Aluminium=5000), ["P2_BuildFactory"], priority=True),
    q("P2_UpgradeHarvesterTo20", "Crystal Train", "Upgrade your harvesters to level 20.", U, "HarvesterStation",
      20, gems(15, BlueCrystal=20000), ["P2_UpgradeHarvesterTo10"]),
    q("P2_BuildFilterUnit", "Breathe Easy", "Build a filter unit on the Aluminium Flats.", B, "IronMelter", 1,
      gems(15, Lithium=5000), ["P2_BuildFactory"]),
    q("P2_Own12ProductionBuildings", "Moon Industry", "Own 12 production buildings.", TOTAL, "", 12,
      gems(20, MachinePart=3000), ["P2_BuildFactory"]),
    q("P2_CatchUFO3", "Third Sighting", "Tap 3 UFOs out of the sky.", UFO, "", 3, gems(15), ["P2_CatchUFO2"]),
    q("P2_Own4AluminiumDrillers", "Full Line", "Own 4 aluminium drillers.", B, "IronDriller", 4,
      {"MachinePart": 3000}, ["P2_Build3AluminiumDrillers"]),
    q("P2_UpgradeAmmoniaPumpsTo10", "Pressure Rising", "Upgrade your ammonia pumps to level 10.", U, "OilJack", 10,
      {"Ammonia": 10000}, ["P2_OwnAmmoniaPumps"]),
    q("P2_UpgradeFilterUnitTo10", "Clean Air", "Upgrade your filter units to level 10.", U, "IronMelter", 10,
      gems(15, CO2Filter=300), ["P2_BuildFilterUnit"]),
    q("P2_Own4AmmoniaPumps", "Ammonia Empire", "Own 4 ammonia pumps.", B, "OilJack", 4,
      gems(15, Ammonia=10000), ["P2_OwnAmmoniaPumps"]),
    q("P2_UnlockArea4", "The Last Ridge", "Build the radar station of the basin to open the Launch Ridge.", B,
      "RadarStation3", 1, gems(30, Battery=500), ["P2_BuildFactory"], priority=True),
    q("P2_BuildSpacecraft", "Moonshot", "Build the spacecraft on the Launch Ridge.", B, "SpaceCraft", 1,
      gems(40), ["P2_UnlockArea4"], priority=True),
    q("P2_OwnMoreSolarPanels", "Solar Sea", "Own 12 solar panels.", B, "SolarPanels", 12,
      gems(20, MachinePart=5000), ["P2_OwnSolarPanels"]),
    q("P2_Own400kCrystal", "Crystal Vault", "Have 400,000 blue crystals in storage.", OWN, "BlueCrystal", 400000,
      gems(25), ["P2_UpgradeHarvesterTo20"]),
    q("P2_Own4Harvesters", "Harvest Moon", "Own 4 crystal harvesters.", B, "HarvesterStation", 4,
      {"BlueCrystal": 20000}, ["P2_UnlockArea3"]),
    q("P2_UpgradeFactoryTo20", "Factory Floor", "Upgrade your factories to level 20.", U, "Factory", 20,
      gems(20, Battery=2000), ["P2_BuildFactory"]),
    q("P2_OwnFourFactories", "Factory District", "Own 4 factories.", B, "Factory", 4, gems(25, ANCP=2000),
      ["P2_BuildFactory"]),
    q("P2_UpgradeHarvesterTo30", "Crystal Fleet", "Upgrade your harvesters to level 30.", U, "HarvesterStation",
      30, gems(20), ["P2_UpgradeHarvesterTo20"]),
    q("P2_UpgradeFactoryTo30", "Automation", "Upgrade your factories to level 30.", U, "Factory", 30, gems(30),
      ["P2_UpgradeFactoryTo20"]),
    q("P2_UpgradeHarvesterTo40", "Crystal Armada", "Upgrade your harvesters to level 40.", U, "HarvesterStation",
      40, gems(30), ["P2_UpgradeHarvesterTo30"]),
]

# --------------------------------------------------------------------------
# Planet 3

P3_QUESTS = [
    q("P3_CatchABug", "Bug Hunt", "Tap a wild bug.", BUG, "", 1, {"Uranium": 200}, priority=True),
    q("P3_BuildFirstUranium", "Glowing Rocks", "Build a uranium driller.", B, "IronDriller", 1,
      {"Uranium": 300}, priority=True),
    q("P3_BuildFirstBugFarm", "Bug Ranch", "Build a bug farm.", B, "BugFarm", 1, {"Exoskeleton": 50},
      ["P3_BuildFirstUranium"], priority=True),
    q("P3_CatchABigBug", "Big Game", "Catch a big bug.", BIGBUG, "", 1, {"Uranium": 500}, ["P3_CatchABug"]),
    q("P3_UpgradeUraniumTo5", "Hot Drills", "Upgrade your uranium drillers to level 5.", U, "IronDriller", 5,
      gems(5, Uranium=500), ["P3_BuildFirstUranium"]),
    q("P3_Have1BugOnLevel2", "Well Fed", "Feed a farm bug to level 2.", BMAX, "", 2, {"Uranium": 300},
      ["P3_BuildFirstBugFarm"]),
    q("P3_BuildNPP", "Critical Mass", "Build the nuclear power plant.", B, "NuclearPowerPlant", 1,
      gems(15, Uranium=1000), ["P3_BuildFirstUranium"], priority=True),
    q("P3_Have3BugsInFarms", "Full House", "Have 3 bugs in your bug farms.", FARM, "", 3, gems(10),
      ["P3_BuildFirstBugFarm"]),
    q("P3_Own3UraniumDrillers", "Uranium Rush", "Own 3 uranium drillers.", B, "IronDriller", 3,
      {"Uranium": 2000}, ["P3_BuildFirstUranium"]),
    q("P3_BuildSecondBugFarm", "Bug Ranch II", "Own 2 bug farms.", B, "BugFarm", 2, {"Exoskeleton": 300},
      ["P3_BuildFirstBugFarm"]),
    q("P3_UnlockSecondArea", "Fungal Frontier", "Build the radar station to open the Fungal Hollow.", B,
      "RadarStation1", 1, gems(20, Uranium=3000), ["P3_BuildNPP"], priority=True),
    q("P3_Have1BugOnLevel5", "Chubby Bug", "Feed a farm bug to level 5.", BMAX, "", 5, gems(10),
      ["P3_Have1BugOnLevel2"]),
    q("P3_UpgradeUraniumTo10", "Half-Life", "Upgrade your uranium drillers to level 10.", U, "IronDriller", 10,
      {"Uranium": 5000}, ["P3_UpgradeUraniumTo5"]),
    q("P3_BuildTwoFermentationTanks", "Brewing", "Own 2 fermentation tanks.", B, "FermentationTank", 2,
      gems(15, Exoskeleton=1000), ["P3_UnlockSecondArea"], priority=True),
    q("P3_BuildFirstHarvester", "Purple Haze", "Build a crystal harvester.", B, "HarvesterStation", 1,
      {"Bioplastic": 200}, ["P3_UnlockSecondArea"]),
    q("P3_Catch50Bugs", "Exterminator", "Tap 50 bugs.", BUG, "", 50, gems(15), ["P3_CatchABug"]),
    q("P3_Own12Buildings", "Colony", "Own 12 production buildings.", TOTAL, "", 12, gems(15, Uranium=10000),
      ["P3_UnlockSecondArea"]),
    q("P3_Have6BugsInFarms", "Bug Zoo", "Have 6 bugs in your bug farms.", FARM, "", 6, gems(15),
      ["P3_Have3BugsInFarms"]),
    q("P3_HaveAllBugsOn5", "Healthy Herd", "Feed all farm bugs to level 5.", BMIN, "", 5, gems(15),
      ["P3_Have1BugOnLevel5"]),
    q("P3_UpgradeFermentationTanks10", "Slow Brew", "Upgrade your fermentation tanks to level 10.", U,
      "FermentationTank", 10, {"Bioplastic": 1000}, ["P3_BuildTwoFermentationTanks"]),
    q("P3_UpgradeHarvestersTo10", "Purple Trucks", "Upgrade your harvesters to level 10.", U, "HarvesterStation", 10,
      {"PurpleCrystal": 3000}, ["P3_BuildFirstHarvester"]),
    q("P3_Own6UraniumDrillers", "Uranium Belt", "Own 6 uranium drillers.", B, "IronDriller", 6,
      gems(15, Uranium=20000), ["P3_Own3UraniumDrillers"]),
    q("P3_Unlock3rdArea", "Copper Country", "Build the radar station of the hollow to open the Copper Ridge.", B,
      "RadarStation2", 1, gems(25, Bioplastic=2000), ["P3_BuildTwoFermentationTanks"], priority=True),
    q("P3_StartCopperMining", "Red Metal", "Build a copper mine.", B, "SulfurMiner", 1, {"Uranium": 20000},
      ["P3_Unlock3rdArea"], priority=True),
    q("P3_BuildWireMakers", "Live Wires", "Own 2 wire makers.", B, "IronMelter", 2, gems(15, Copper=5000),
      ["P3_StartCopperMining"], priority=True),
    q("P3_Have1BugOnLevel10", "Heavyweight", "Feed a farm bug to level 10.", BMAX, "", 10, gems(15),
      ["P3_Have1BugOnLevel5"]),
    q("P3_BuildFactory", "Chip Fab", "Build a factory.", B, "Factory", 1, gems(15, Wire=2000),
      ["P3_BuildWireMakers"], priority=True),
    q("P3_Catch100Bugs", "Pest Control", "Tap 100 bugs.", BUG, "", 100, gems(20), ["P3_Catch50Bugs"]),
    q("P3_UpgradeCopper", "Copper Bits", "Upgrade your copper mines to level 10.", U, "SulfurMiner", 10,
      {"Copper": 10000}, ["P3_StartCopperMining"]),
    q("P3_Own20Buildings", "Township", "Own 20 production buildings.", TOTAL, "", 20, gems(20, Copper=20000),
      ["P3_Own12Buildings"]),
    q("P3_UpgradeUraniumTo20", "Chain Reaction", "Upgrade your uranium drillers to level 20.", U, "IronDriller",
      20, gems(15, Uranium=50000), ["P3_UpgradeUraniumTo10"]),
    q("P3_UpgradeWireTo10", "Thin Wires", "Upgrade your wire makers to level 10.", U, "IronMelter", 10,
      {"Wire": 3000}, ["P3_BuildWireMakers"]),
    q("P3_CatchUFO01", "Sadus Visitor", "Tap a UFO out of the sky.", UFO, "", 1, gems(10), ["P3_CatchABug"]),
    q("P3_UpgradeFactoryToTen", "Clean Room", "Upgrade your factories to level 10.", U, "Factory", 10,
      gems(15, CPU=500), ["P3_BuildFactory"]),
    q("P3_BuildSecondFactory", "Chip Fab II", "Own 2 factories.", B, "Factory", 2, {"Wire": 5000},
      ["P3_BuildFactory"]),
    q("P3_Unlock4thArea", "Quicksilver", "Build the radar station of the ridge to open the Mercury Lake.", B,
      "RadarStation3", 1, gems(30, CPU=1000), ["P3_BuildFactory"], priority=True,
      artifact=[{"ID": "BugFarmValue", "Rarity": "Special", "Seen": False}]),
    q("P3_StartMercuryMining", "Liquid Metal", "Build a mercury mine.", B, "MercuryMine", 1, {"Wire": 10000},
      ["P3_Unlock4thArea"], priority=True),
    q("P3_UpgradeHarvestersTo20", "Purple Convoy", "Upgrade your harvesters to level 20.", U, "HarvesterStation",
      20, {"PurpleCrystal": 20000}, ["P3_UpgradeHarvestersTo10"]),
    q("P3_HaveAllBugsOn10", "Prize Herd", "Feed all farm bugs to level 10.", BMIN, "", 10, gems(20),
      ["P3_HaveAllBugsOn5"]),
    q("P3_Own9UraniumDrillers", "Uranium Empire", "Own 9 uranium drillers.", B, "IronDriller", 9,
      gems(20, Uranium=100000), ["P3_Own6UraniumDrillers"]),
    q("P3_StartASheetProduction", "Sheet Stack", "Have 5,000 bioplastic sheets in storage.", OWN, "Bioplastic",
      5000, gems(15), ["P3_UpgradeFermentationTanks10"]),
    q("P3_UpgradeMercuryTo10", "Mercury Rising", "Upgrade your mercury mines to level 10.", U, "MercuryMine", 10,
      {"Mercury": 20000}, ["P3_StartMercuryMining"]),
    q("P3_UpgradeIonizersTo10", "Charged Up", "Upgrade your ionizers to level 10.", U, "MachinePartsPress", 10,
      gems(20, UraniumCell=500), ["P3_StartMercuryMining"]),
    q("P3_Own3MercuryMines", "Mercury Lake", "Own 3 mercury mines.", B, "MercuryMine", 3, gems(20),
      ["P3_StartMercuryMining"]),
    q("P3_Unlock5thArea", "Launch Site", "Build the radar station of the lake to open the Launch Site.", B,
      "RadarStation4", 1, gems(40, UraniumCell=1000), ["P3_StartMercuryMining"], priority=True),
    q("P3_BuildSpaceCraft", "Final Frontier", "Build the spacecraft on the Launch Site.", B, "SpaceCraft", 1,
      gems(60), ["P3_Unlock5thArea"], priority=True),
    q("P3_Own4CopperMines", "Copper Hill", "Own 4 copper mines.", B, "SulfurMiner", 4, {"Copper": 30000},
      ["P3_StartCopperMining"]),
    q("P3_Own5Factories", "Chip Valley", "Own 5 factories.", B, "Factory", 5, gems(25), ["P3_BuildSecondFactory"]),
    q("P3_Own6Factories", "Chip Empire", "Own 6 factories.", B, "Factory", 6, gems(30), ["P3_Own5Factories"]),
    q("P3_Own6FermentationTanks", "Brewery", "Own 6 fermentation tanks.", B, "FermentationTank", 6, gems(25),
      ["P3_BuildTwoFermentationTanks"]),
    q("P3_Own6BugFarms", "Bug Metropolis", "Own 6 bug farms.", B, "BugFarm", 6, gems(25),
      ["P3_BuildSecondBugFarm"]),
    q("P3_Have20BugsInFarms", "Bug Nation", "Have 20 bugs in your bug farms.", FARM, "", 20, gems(30),
      ["P3_Have6BugsInFarms"]),
    q("P3_Own30Buildings", "City", "Own 30 production buildings.", TOTAL, "", 30, gems(30), ["P3_Own20Buildings"]),
    q("P3_Own40Buildings", "Metropolis", "Own 40 production buildings.", TOTAL, "", 40, gems(40), ["P3_Own30Buildings"]),
    q("P3_UpgradeCopperTo20", "Copper Depth", "Upgrade your copper mines to level 20.", U, "SulfurMiner", 20,
      {"Copper": 50000}, ["P3_UpgradeCopper"]),
    q("P3_UpgradeCopperTo30", "Copper Core", "Upgrade your copper mines to level 30.", U, "SulfurMiner", 30,
      gems(20), ["P3_UpgradeCopperTo20"]),
    q("P3_UpgradeWireTo20", "Fine Wires", "Upgrade your wire makers to level 20.", U, "IronMelter", 20,
      gems(20, Wire=10000), ["P3_UpgradeWireTo10"]),
    q("P3_UpgradeFermentationTanks20", "Vintage", "Upgrade your fermentation tanks to level 20.", U,
      "FermentationTank", 20, gems(20), ["P3_UpgradeFermentationTanks10"]),
    q("P3_UpgradeFactoriesTo20", "Fab Lab", "Upgrade your factories to level 20.", U, "Factory", 20, gems(25),
      ["P3_UpgradeFactoryToTen"]),
    q("P3_UpgradeIonizersTo15", "Supercharged", "Upgrade your ionizers to level 15.", U, "MachinePartsPress", 15,
      gems(20), ["P3_UpgradeIonizersTo10"]),
    q("P3_UpgradeMercuryTo20", "Quicksilver Flood", "Upgrade your mercury mines to level 20.", U, "MercuryMine",
      20, gems(20), ["P3_UpgradeMercuryTo10"]),
    q("P3_UpgradeHarvestersTo25", "Purple Fleet", "Upgrade your harvesters to level 25.", U, "HarvesterStation",
      25, gems(20), ["P3_UpgradeHarvestersTo20"]),
    q("P3_UpgradeHarvestersTo30", "Purple Armada", "Upgrade your harvesters to level 30.", U, "HarvesterStation",
      30, gems(25), ["P3_UpgradeHarvestersTo25"]),
    q("P3_Catch50BigBugs", "Big Game Hunter", "Catch 50 big bugs.", BIGBUG, "", 50, gems(30), ["P3_CatchABigBug"]),
    q("P3_Catch200Bugs", "Bug Bane", "Tap 200 bugs.", BUG, "", 200, gems(25), ["P3_Catch100Bugs"]),
    q("P3_HaveAllBugsOn20", "Champion Herd", "Feed all farm bugs to level 20.", BMIN, "", 20, gems(30),
      ["P3_HaveAllBugsOn10"]),
    q("P3_CatchUFO", "Sky Watch", "Tap 10 UFOs out of the sky.", UFO, "", 10, gems(25), ["P3_CatchUFO01"]),
    q("P3_Catch500Bugs", "Legend of Sadus", "Tap 500 bugs.", BUG, "", 500, gems(50), ["P3_Catch200Bugs"]),
    q("P3_Catch100BigBugs", "Big Bug Legend", "Catch 100 big bugs.", BIGBUG, "", 100, gems(50),
      ["P3_Catch50BigBugs"]),
    q("P3_HaveAllBugsOn30", "Titan Herd", "Feed all farm bugs to level 30.", BMIN, "", 30, gems(40),
      ["P3_HaveAllBugsOn20"]),
    q("P3_HaveAllBugsOn50", "Bug Gods", "Feed all farm bugs to level 50.", BMIN, "", 50, gems(80),
      ["P3_HaveAllBugsOn30"]),
]

QUESTS = {"Planet_01": P1_QUESTS, "Planet_02": P2_QUESTS, "Planet_03": P3_QUESTS}


def quest_records(planet):
    out = {}
    for (qid, name, desc, rtype, target, value, reward, reqs, priority, artifact) in QUESTS[planet]:
        rec = {"ID": qid, "Name": name, "Description": desc, "Priority": priority}
        # An artifact reward replaces the resource reward when the quest is claimed.
        if artifact:
            rec["ArtifactReward"] = artifact
        else:
            rec["Reward"] = reward
        rec["Type"] = rtype
        rec["Building"] = target if rtype in (B, U) else "None"
        rec["Resource"] = target if rtype in RESOURCE_TYPES else "None"
        rec["Value"] = value
        if reqs:
            rec["Requirements"] = reqs
        if qid in out:
            raise ValueError("quest listed twice: " + qid)
        out[qid] = rec
    return out


# --------------------------------------------------------------------------
# Tutorial

def step(sid, title, text, requires="OKButton", trigger=("Immediate",), children=None, **fields):
    s = {"ID": sid, "Title": title, "Text": text, "Requires": requires, "TriggerType": list(trigger)}
    s.update(fields)
    if children:
        for c in children:
            c["ParentStep"] = sid
        s["Children"] = children
    return s


UI_QUEST, UI_SPEED, UI_EVENT, UI_DOME = 0, 1, 2, 3
UI_ANOMALY_START = 9


# A step that asks for a building points at its plot; once the plot's buy popup is open its arrow
# moves to the popup's buy button ("<building>BuyButton") and the hint stays over that popup.


def tutorial_p1():
    return [
        step("T00a_Hello1", "Emergency landing", "That was rough, Commander! We made it down to Zevuru 5 in one piece. Well, most of us did.",
             FadeInIntro=True, OnSolvedMethod="FadeIn_T00a_Hello1", children=[
                 step("T00a_Hello1b", "I am KORA", "I am KORA, your construction robot. I will help you build a factory big enough to get us off this planet."),
                 step("T00a_Hello1c", "Our ship", "Our ship will never fly again, but its cargo hold is still full of iron ore."),
                 # Nothing records the wreck tap yet, so the hint offers OK; it still skips itself on
                 # the recorded tap once the wreck records it.
                 step("T00a_Hello2", "Salvage", "The wreck of our ship lies over there. Its cargo is ours to salvage.",
                      SkipOnCustomEvent="WreckTapped", TargetNumber=10),
                 step("T00a_Hello2a", "A place to start", "Twenty iron ore! Look over there: an abandoned base. Let's make it ours.",
                      OnSolvedMethod="UnlockArea_T00a_Hello2a"),
             ]),
        step("T00b_Hello2", "First Base", "This is First Base. Everything your buildings make rides the main belt into the storage.",
             Delay=3.5, children=[
                 step("T00c_Hello3", "The storage", "What reaches the storage is yours to spend. The resource bar at the top shows what you have."),
             ]),
        step("T01_OreDriller", "Ore driller", "Tap the empty plot next to the belt to build an ore driller.",
             requires="OpenBuyBuildingPopup", TargetNumber=11, ShowAgainDelay=3.0, children=[
                 step("T01_OreDriller_2", "Build it", "Press Buy. The salvaged ore pays for it.", requires="Building",
                      RequiredBuilding="IronDriller", RequiredLevel=1, DynamicButtonTarget="IronDrillerBuyButton",
                      OnlyOnPopup=15, ShowOverMenus=True),
             ]),
        # The arrow starts at the HUD's quest button and moves to the claim button once the quest
        # menu is open (both register as "QuestClaimButton"); the hint stays over that menu.
        step("T02_ClaimReward", "Quest complete", "You completed a quest. Open the quests and claim your reward.",
             requires="QuestClaimed", RequiredQuest="BuildFirstOreDriller", DynamicButtonTarget="QuestClaimButton",
             OnlyOnMenu="QuestMenu", ShowOverMenus=True, FailOnMenuClose=False, Delay=1.0, ShowAgainDelay=3.0),
        step("T02a_Blabla", "More plots", "Every plot of First Base is open now. Build a second ore driller: each new one costs a little more.",
             requires="Building", RequiredBuilding="IronDriller", RequiredLevel=2, trigger=("CanAffordBuilding",),
             TriggerBase="FIRST_BASE", DynamicButtonTarget="IronDrillerBuyButton", OnlyOnPopup=15, ShowOverMenus=True,
             TargetNumber=20, ShowAgainDelay=3.0),
        # The driller's menu is still open when the upgrade is bought, so the menu tour follows
        # the upgrade as further children: a parent of its own that asks to open the menu would
        # be passed over at once while the menu is open, and its children with it. A closed menu
        # sends the tour back to "open the driller", whose first child is then already done.
        step("T02b_UpgradeDriller", "Upgrades", "Tap your ore driller to open its menu.", requires="OpenBuildingMenuT1",
             TargetNumber=12, ShowAgainDelay=3.0, children=[
                 step("T02b_UpgradeDriller_2", "Upgrade", "Upgrade the driller. An upgrade raises every ore driller at once.",
                      requires="BuildingUpgrade", RequiredBuilding="IronDriller", RequiredLevel=2,
                      DynamicButtonTarget="IronDrillerUpgradeButton", OnlyOnMenu="BuildingT1Menu", ShowOverMenus=True),
                 step("T03_OpenBuildingMenu", "Overcharge", "Well done! Stay in the driller's menu, I want to show you something.",
                      OnlyOnMenu="BuildingT1Menu", ShowOverMenus=True, Position="bottom"),
                 step("T03a_DrillerIntro", "The menu", "Here you see what one cycle yields, how long it takes and what the next upgrade brings.",
                      OnlyOnMenu="BuildingT1Menu", ShowOverMenus=True, Position="bottom"),
                 step("T04_UseSpeedUpButton", "Speed up", "Tap the speed button again and again until the gauge is half full, and keep it there.",
                      requires="HoldDownSpeedButton", RequiredDuration=2.0, TargetNumber=UI_SPEED,
                      OnlyOnMenu="BuildingT1Menu", ShowOverMenus=True, Position="bottom"),
                 step("T04a_UseSpeedUpButtonForGem", "Something shiny", "Keep going. Overcharged drillers sometimes dig up gems.",
                      requires="GemProduced", TargetNumber=UI_SPEED, OnlyOnMenu="BuildingT1Menu", ShowOverMenus=True,
                      Position="bottom"),
                 step("T05_CatchTheGem", "A gem!", "Quick, tap the gem before it reaches the storage!", requires="GemCollect",
                      ShowOverMenus=True),
                 step("T05_CatchTheGem_Blabla", "Gems", "Gems are rare. They show up during anomalies and now and then while you overcharge."),
                 step("T05_CatchTheGem_Blabla2", "Spending gems", "Keep your gems for robot arms, storage and boosts."),
             ]),
        # The hint leads to the melter plot and then to the popup's buy button, as for the driller;
        # a melter that already makes steel passes the step over.
        step("T07_Blabla", "Steel", "Iron ore alone won't get us off this rock. Tap the empty plot to build an ore melter: it turns ore into steel bars.",
             requires="OpenBuyBuildingPopup", trigger=("CanAffordBuilding",), RequiredBuilding="IronMelter",
             TriggerBase="FIRST_BASE", TargetNumber=13, Delay=1.0, ShowAgainDelay=3.0,
             SkipOnCustomEvent="SteelBarProductionStarted", children=[
                 step("Dummy_01", "Build it", "Press Buy to build the ore melter.", requires="Building",
                      RequiredBuilding="IronMelter", RequiredLevel=1, DynamicButtonTarget="IronMelterBuyButton",
                      OnlyOnPopup=15, ShowOverMenus=True),
             ]),
        # The melter's menu is still open when it starts making steel, so the robot-arm tour follows
        # the filling as further children (a parent that asks to open the menu would be passed
        # over while it is open). A robot arm bought earlier passes the arm steps over.
        step("T08_FillTheMelter01", "The melter", "Tap the ore melter to open it.", requires="OpenBuildingMenuT2",
             trigger=("BuildingLevel",), TriggerBuilding="IronMelter", TriggerValue=1, TriggerRequired=True,
             DynamicButtonTarget="FirstIronMelterBuilding", ShowAgainDelay=3.0, children=[
                 step("T09_FillTheMelter02", "Fill it", "The melter needs iron ore. Press the fill button to load ore from your storage.",
                      requires="CustomEvent", RequiredCustomEvent="SteelBarProductionStarted", OnlyOnMenu="BuildingT2Menu",
                      DynamicButtonTarget="IronMelterFillButton", ShowOverMenus=True, Position="bottom"),
                 step("T09_BuyRobot01", "Robot arms", "Filling by hand gets tiring. A robot arm feeds the melter straight from the belt.",
                      SkipOnCustomEvent="RobotArmBought", OnlyOnMenu="BuildingT2Menu", ShowOverMenus=True, Delay=3.0,
                      Position="bottom"),
                 step("T09_BuyRobot02", "Buy a robot arm", "Buy the robot arm. The first one is on the house.",
                      requires="BuyRobot", RequiredLevel=1, SkipOnCustomEvent="RobotArmBought", OnlyOnMenu="BuildingT2Menu",
                      ShowOverMenus=True, DynamicButtonTarget="IronMelterRobotArmButton", Position="bottom"),
                 step("T09_BuyRobot03", "Grab ratio", "The arm takes iron ore off the belt for the melter. The slider sets how much of the passing ore it takes.",
                      OnlyOnMenu="BuildingT2Menu", ShowOverMenus=True, SolveOnMenuClose=True, Position="bottom"),
                 step("T09_BuyRobot04", "More arms", "Every tier-2 building can get a robot arm. Further arms cost gems."),
             ]),
        step("T09_Anomaly01", "Anomaly!", "Sensors detect an anomaly. Tap the button to see what it does.",
             requires="CustomEvent", RequiredCustomEvent="FirstAnomalyStarted", trigger=("FirstAnomaly",),
             TriggerRequired=True, SkipOnCustomEvent="FirstAnomalyStarted", TargetNumber=UI_EVENT, children=[
                 # The button's tap opens the anomaly popup: its hint points at the popup's start
                 # button, so the popup never stays open with nothing shown.
                 step("Dummy_03", "Start it", "Start the anomaly: while it lasts, the belts run faster and production doubles.",
                      requires="AnomalyStart", TargetNumber=UI_ANOMALY_START, OnlyOnPopup=5, ShowOverMenus=True),
             ]),
        # The first artifact is the reward of the first expedition's quest: the hints lead to the
        # drone hangar, the quests that open that one, the expedition and its reward.
        step("Dummy_05", "Drones", "Build a drone hangar. Its drone flies out on expeditions and brings back resources and artifacts.",
             requires="Building", RequiredBuilding="DroneHangar", RequiredLevel=1, trigger=("CanAffordBuilding",),
             TriggerBase="FIRST_BASE", DynamicButtonTarget="DroneHangarBuyButton", OnlyOnPopup=15, ShowOverMenus=True,
             TargetNumber=21, ShowAgainDelay=3.0),
        step("Dummy_06", "Rewards", "Your quests are done. Open the quests and claim their rewards.",
             requires="QuestClaimed", RequiredQuest="BuildDroneHangar", DynamicButtonTarget="QuestClaimButton",
             OnlyOnMenu="QuestMenu", ShowOverMenus=True, FailOnMenuClose=False, Delay=1.0, ShowAgainDelay=3.0),
        step("Dummy_07", "Expedition", "Tap the drone hangar and send the drone on a short expedition.",
             requires="ButtonPress", RequiredButtonId="ShortMission", TargetNumber=22,
             DynamicButtonTarget="ShortMissionButton", ShowOverMenus=True, ShowAgainDelay=3.0),
        step("Dummy_08", "First expedition", "Your drone is on its way. Claim the expedition quest's reward.",
             requires="QuestClaimed", RequiredQuest="StartExpedition", DynamicButtonTarget="QuestClaimButton",
             OnlyOnMenu="QuestMenu", ShowOverMenus=True, FailOnMenuClose=False, Delay=1.0, ShowAgainDelay=3.0),
        step("T09_Artifact01", "An artifact", "You found an artifact! Open the dome of your base.", requires="OpenDomePopup",
             trigger=("FoundFirstArtifact",), TriggerRequired=True, SkipOnCustomEvent="ArtifactEquipped",
             TargetNumber=UI_DOME, DynamicButtonTarget="DomePopupButton", ShowOverMenus=True, ShowAgainDelay=3.0,
             children=[
                 step("T09_Artifact02", "The dome", "The dome holds up to three artifacts. They boost the buildings of this base.",
                      OnlyOnPopup=18, ShowOverMenus=True, SolveOnMenuClose=True),
                 # No OK button: the hint points at the artifact's tile, whose tap opens the artifact
                 # popup; that closes the dome popup, which passes this step.
                 step("T09_Artifact02a", "Your artifact", "Tap your new artifact to look at it.", requires="OpenDomePopup",
                      OnlyOnPopup=18, ShowOverMenus=True, SolveOnMenuClose=True, TargetNumber=7),
                 step("T09_Artifact03", "Equip", "Press Equip to put the artifact into the dome.", requires="CustomEvent",
                      RequiredCustomEvent="ArtifactEquipped", SkipOnCustomEvent="ArtifactEquipped", OnlyOnPopup=8,
                      DynamicButtonTarget="ArtifactEquipButton", ShowOverMenus=True),
                 # Equipping shows the dome popup again: the hint stays over it and its arrow points
                 # at the popup's OK, whose press (or any close of the popup) passes the step.
                 step("T09_Artifact04", "Fusing", "Three artifacts of one kind and rarity fuse into a better one. More artifacts wait in the shop, which is open now.",
                      requires="ButtonPress", RequiredButtonId="DomePopupClose", DynamicButtonTarget="DomePopupCloseButton",
                      OnlyOnPopup=18, ShowOverMenus=True, SolveOnMenuClose=True),
             ]),
        step("T10_MelterOutro", "Machine parts", "Steel is flowing. Next build a machine parts press: machine parts build everything bigger."),
        step("T11_BuyRadarStation", "Radar", "Your radar station is affordable. It reveals the Crystal Ridge and its sulfur.",
             requires="Building", RequiredBuilding="RadarStation1", RequiredLevel=1, trigger=("CanAffordBuilding",),
             TriggerBase="FIRST_BASE", DynamicButtonTarget="RadarStation1BuyButton", OnlyOnPopup=15, ShowOverMenus=True,
             TargetNumber=14, ShowAgainDelay=10.0),
        # The recipe button sits in the refinery's menu: the hint leads to the refinery, then to
        # the button; opening the recipe popup closes the menu without sending the tutorial back.
        step("T12_ChangeRecipe01", "Recipes", "Refineries can run more than one recipe. Tap your refinery to open it.",
             requires="OpenBuildingMenuFactory", trigger=("CanChangeRecpe", "BuildingLevel"), TriggerBuilding="Factory",
             TriggerValue=1, TargetNumber=19, ShowAgainDelay=10.0, children=[
                 step("Dummy_02", "Change recipe", "Tap the recipe button to see what the refinery can make.",
                      requires="OpenChooseRecipePopup", DynamicButtonTarget="FactoryRecipeButton",
                      OnlyOnMenu="BuildingT2Menu", ShowOverMenus=True, FailOnMenuClose=False, Position="bottom"),
                 # It follows the step that opened the popup, so the walk hands it over untested;
                 # it points at the popup's own OK button and passes when the popup closes.
                 step("T12_ChangeRecipe02", "Pick one", "Kerosene needs sulfur, polymer needs blue crystals; both need oil. The spacecraft needs both.",
                      requires="OpenChooseRecipePopup", TargetNumber=8, OnlyOnPopup=6, ShowOverMenus=True,
                      SolveOnMenuClose=True),
             ]),
        step("T13_BuySpaceCraft", "The spacecraft", "You can afford the spacecraft! Build it on the Launch Pad, load the fuel and launch.",
             requires="Building", RequiredBuilding="SpaceCraft", RequiredLevel=1, trigger=("CanAffordBuilding",),
             TriggerBase="LAUNCH_PAD", DynamicButtonTarget="SpaceCraftBuyButton", OnlyOnPopup=15, ShowOverMenus=True,
             TargetNumber=18, ShowAgainDelay=10.0),
    ]


def tutorial_p2():
    return [
        step("P2_T01_HelloAgain", "Cauthea Moon #3", "We made it, Commander! A new moon, a fresh start. Your gems, artifacts and experience came along.",
             FadeInIntro=True),
        step("P2_T02_Energy", "Energy", "On this moon every building needs energy. Your dome provides a little.", Delay=2.0,
             children=[
                 step("P2_T03_Energy", "Energy display", "The energy display at the top shows how much energy is free. A building needs free energy before you can buy it.",
                      TargetNumber=6),
             ]),
        step("P2_T04_Energy", "Solar panels", "Build a solar panel to power more buildings.", requires="Building",
             RequiredBuilding="SolarPanels", RequiredLevel=1, trigger=("CanAffordBuilding",),
             TriggerBase="BASE_02_01", DynamicButtonTarget="SolarPanelsBuyButton", OnlyOnPopup=15, ShowOverMenus=True,
             TargetNumber=20, ShowAgainDelay=10.0),
        step("P2_T05_ConnectorBelt", "Conveyor link", "The factories of the basin need aluminium and lithium from the flats. Build the conveyor link.",
             requires="Building", RequiredBuilding="ConnectorBeltSD", RequiredLevel=1, trigger=("CanAffordBuilding",),
             TriggerBase="BASE_02_02", DynamicButtonTarget="ConnectorBeltSDBuyButton", OnlyOnPopup=15, ShowOverMenus=True,
             TargetNumber=22, ShowAgainDelay=10.0, children=[
                 step("P2_T05_Belt02", "Set it up", "Tap the conveyor link to open it.", requires="OpenConveyorBeltMenu",
                      TargetNumber=28, ShowAgainDelay=3.0),
                 step("P2_T05_Belt03", "Ratios", "Each slider sets the share of a resource the robot sends to the basin. Whatever it leaves goes to the storage.",
                      OnlyOnMenu="ConnectorRobot", ShowOverMenus=True, SolveOnMenuClose=True, Position="bottom"),
             ]),
    ]


def tutorial_p3():
    return [
        step("P3_T01_HelloAgain01", "Sadus 8", "Welcome to Sadus 8, Commander. This is the last leg of our journey.",
             FadeInIntro=True, children=[
                 step("P3_T01_HelloAgain02", "Bugs", "Wild bugs roam the bases here. Tap them for exoskeleton."),
                 step("P3_T01_HelloAgain03", "Big bugs", "Big bugs can be caught: tap one while a bug farm has a free slot."),
                 step("P3_T01_HelloAgain04", "Nuclear power", "Energy comes from a nuclear power plant here. Upgrade it to power more buildings."),
             ]),
        step("P3_T02_Uranium01", "Uranium", "Build a uranium driller. Uranium pays for almost everything here.", requires="Building",
             RequiredBuilding="IronDriller", RequiredLevel=1, trigger=("CanAffordBuilding",), TriggerBase="BASE_03_01",
             DynamicButtonTarget="IronDrillerBuyButton", OnlyOnPopup=15, ShowOverMenus=True,
             TargetNumber=24, ShowAgainDelay=10.0, children=[
                 step("P3_T02_Uranium02", "Feeding", "Farm bugs eat uranium. Well-fed bugs shed more exoskeleton."),
             ]),
        # The lake opens with the ridge's radar station, but its first mine costs far more than
        # the radar leaves: the hint waits until the mine is affordable on the open lake.
        step("P3_T03_Mercury", "Mercury", "You can afford a mercury mine at the Mercury Lake. Build it: the ionizers need mercury for uranium cells.",
             requires="Building", RequiredBuilding="MercuryMine", RequiredLevel=1,
             trigger=("BuildingLevel", "CanAffordBuilding"), TriggerBuilding="RadarStation3", TriggerValue=1,
             TriggerBase="BASE_03_04", DynamicButtonTarget="MercuryMineBuyButton", OnlyOnPopup=15, ShowOverMenus=True,
             TargetNumber=26, Delay=2.0, ShowAgainDelay=10.0),
        # The launch site opens with the lake's radar station: its hint shows once it is affordable.
        # The save keeps solved steps by id over every planet, so a spare id serves one planet only.
        step("Dummy_04", "Radar", "Your radar station at the lake is affordable. It reveals the launch site.",
             requires="Building", RequiredBuilding="RadarStation4", RequiredLevel=1, trigger=("CanAffordBuilding",),
             TriggerBase="BASE_03_04", DynamicButtonTarget="RadarStation4BuyButton", OnlyOnPopup=15, ShowOverMenus=True,
             TargetNumber=29, ShowAgainDelay=10.0),
        # The radar's unlock popup is up when the site opens: the hint shows over it, without an
        # arrow (the site's spacecraft plot lies behind the popup).
        step("P3_T04_LaunchArea", "Launch site", "The launch site is open. Build the spacecraft there and fill it with computers, energy packs and uranium cells.",
             trigger=("BuildingLevel",), TriggerBuilding="RadarStation4", TriggerValue=1, Delay=2.0,
             OnlyOnPopup=7, ShowOverMenus=True, FailOnMenuClose=False),
    ]


TUTORIAL_FIELD_ORDER = ["ID", "Title", "Text", "FadeInIntro", "FadeOut", "Requires", "SkipOnCustomEvent",
                        "TriggerType", "TriggerValue", "TriggerRequired", "TriggerBuilding", "TriggerQuestId",
                        "TriggerBase", "Delay", "ShowAgainDelay", "RequiredBuilding", "RequiredResearch",
                        "RequiredQuest", "RequiredLevel", "RequiredCustomEvent", "RequiredDuration",
                        "RequiredButtonId", "TargetNumber", "DynamicButtonTarget", "ShowOverMenus", "OnlyOnMenu",
                        "OnlyOnPopup", "FailOnMenuClose", "SolveOnMenuClose", "Children", "ParentStep", "Solved",
                        "OnSolvedMethod", "Position"]


# A hint that a stray menu or popup close report hides comes back after this
# long, and steps that belong to no menu or popup never send the tutorial
# back to their parent.
SAFETY_SHOW_AGAIN = 2.0


def normalise(s, parent="None"):
    s = dict(s)
    s.setdefault("ShowAgainDelay", SAFETY_SHOW_AGAIN)
    if s.get("OnlyOnMenu", "None") == "None" and s.get("OnlyOnPopup", 0) == 0:
        s.setdefault("FailOnMenuClose", False)
    s.setdefault("ParentStep", parent)
    unknown = set(s) - set(TUTORIAL_FIELD_ORDER)
    if unknown:
        raise ValueError("unknown step fields %s" % sorted(unknown))
    if "Children" in s:
        s["Children"] = [normalise(c, s["ID"]) for c in s["Children"]]
    return {k: s[k] for k in TUTORIAL_FIELD_ORDER if k in s}


def tutorials():
    return {"Planet_01": [normalise(s) for s in tutorial_p1()],
            "Planet_02": [normalise(s) for s in tutorial_p2()],
            "Planet_03": [normalise(s) for s in tutorial_p3()]}
