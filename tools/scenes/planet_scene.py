"""A planet scene ("PlanetScenes/Planet_0N") from the planet's world layout.

Roots, in this order: the planet object (PlanetSceneSystem with its light,
backdrop, wreck, bug spawner and UFO spawn points), the terrain, then one
root per base in the planet's base order. A base root carries its
BaseController and holds its markers, fog, main belt, start buildings, one
building object per plot ("Buildings/<Kind>_<i>", inactive until bought) and
one slot display per plot ("Slots/<Kind>_<i>", inactive until the base is
enabled).

Order is part of the savegame format: the plots of one kind are listed in the
layout's slot order, which becomes their savegame index, and the editor lists
are written in the base controller's mapping order. Nothing here sorts what
the layout lists.
"""

import json
import math

from nodes import comp, ground, num, obj, v3, yaw

# The base controller's editor lists in its mapping order: (field, BuildingId,
# element component). The sulfur-miner id fills one of three lists, chosen by
# what the planet's content calls the building.
EDITOR_LISTS = [
    ("SolarPanels", "SolarPanels", "SolarPanelController"),
    ("IronDrillers", "IronDriller", "ProductionBuildingTier1Controller"),
    ("IronMelters", "IronMelter", "IronMelterController"),
    ("MachinePartsPress", "MachinePartsPress", "MachinePartsPressController"),
    ("DroneHangars", "DroneHangar", "DroneHangarController"),
    ("Harvesters", "HarvesterStation", "HarvesterStationController"),
    ("SulfurMiners", "SulfurMiner", "SulfurMinerController"),
    ("LithiumPools", "SulfurMiner", "LithiumPoolController"),
    ("CopperMines", "SulfurMiner", "CopperMineController"),
    ("MercuryMines", "MercuryMine", "MercuryMineController"),
    ("Factories", "Factory", "FactoryController"),
    ("RadarStations1", "RadarStation1", "RadarStationController"),
    ("RadarStations2", "RadarStation2", "RadarStationController"),
    ("RadarStations3", "RadarStation3", "RadarStationController"),
    ("RadarStations4", "RadarStation4", "RadarStationController"),
    ("OilJacks", "OilJack", "OilJackControllerNew"),
    ("OilTankExtensions", "OilTankExtension", "OilTankExtension"),
    ("ConnectorBelts", "ConnectorBelt", "BidirectionalConnectorController"),
    ("ConnectorBeltsSD", "ConnectorBeltSD", "ConnectorBeltController"),
    ("ConnectorPipes", "ConnectorPipe", "ConnectorPipeController"),
    ("SpaceCrafts", "SpaceCraft", "SpacecraftController"),
    ("BugFarms", "BugFarm", "BugFarmController"),
    ("NuclearPowerPlants", "NuclearPowerPlant", "NuclearPowerPlantController"),
    ("NuclearSubPlants", "NuclearSubPlant", "NuclearSubPlantController"),
    ("FermentationTanks", "FermentationTank", "FermentationTankController"),
]

SULFUR_LIST_BY_NAME = {"Sulfur Miner": "SulfurMiners", "Lithium Pool": "LithiumPools", "Copper Mine": "CopperMines"}

# Where the main scene keeps the item templates (its "templates" block).
MAIN_SCENE_FILE = "Scenes/Planet"
# Crystal models of one resource site, in a ring inside its patch.
CRYSTALS_PER_FIELD = 6

BUILDING_SIZE = [10.0, 6.0, 10.0]
PLOT_SIZE = [10.0, 0.2, 10.0]


def item_template(resource):
    return "@%s#Item_%s" % (MAIN_SCENE_FILE, resource)


# Height of items riding side belts and waiting at inserters, above the main belt's surface.
ITEM_HEIGHT = 1.5


def raised(node):
    """An object node lifted to the item height (inserters wait items above the belt)."""
    node["position"] = [node["position"][0], ITEM_HEIGHT, node["position"][2]]
    return node


def local(world_point, origin):
    """A layout point relative to an unrotated parent at origin (both (x, z))."""
    return v3(world_point[0] - origin[0], 0, world_point[1] - origin[1])


def toward(a, b, f):
    """The point a fraction f of the way from a to b, relative to a."""
    return v3((b[0] - a[0]) * f, 0, (b[1] - a[1]) * f)



def minimap_item():
    """The building's marker on the HUD's minimap: a plain square that stays put."""
    return comp("MinimapItem", {"Static": True, "IconSize": 10})

class PlanetScene:
    def __init__(self, inputs, planet_id):
        self.inputs = inputs
        self.planet = inputs.world[planet_id]
        self.pid = planet_id
        self.bases = self.planet["Bases"]
        self.base_ids = [b["BaseID"] for b in self.bases]
        if self.planet["StartBase"] not in self.base_ids:
            raise ValueError("%s: start base %s is not a base" % (planet_id, self.planet["StartBase"]))
        # Connector routes end on another base's belt; look the inserts up by
        # the connector that feeds them.
        self.connectors = {}
        for b in self.bases:
            for c in b["Connectors"]:
                self.connectors[(b["BaseID"], c["Building"], c["Index"])] = c

    def definition(self, building):
        return self.inputs.definition(self.pid, building)

    def definition_type(self, building):
        d = self.definition(building)
        return d.get("Type", "") if d else ""

    # ---- the whole scene --------------------------------------------------------

    def build(self):
        roots = [self.planet_root(), self.terrain()]
        roots += [self.base(b) for b in self.bases]
        templates = {SLOT_TEMPLATE: slot_template(), LOAD_BAR_SLOT_TEMPLATE: load_bar_slot_template()}
        if self.planet["HasBugSpawner"]:
            templates.update(bug_templates())
        return {"objects": roots, "templates": templates}

    def planet_root(self):
        p = self.planet
        pid = self.pid
        fields = {
            "PlanetID": pid,
            "StartBase": p["StartBase"],
            "Bases": list(self.base_ids),
            "ShadowCastingLight": pid + "/ShadowCastingLight",
        }
        if p["Wreck"] is not None:
            fields["Wreck"] = pid + "/Wreck"
        fields.update({
            "Background": pid + "/Background",
            "CameraStartPosition": v3(*p["CameraStartPosition"]),
            "EnergyUsage": p["EnergyUsage"],
            "CamZoomMax": num(p["CamZoomMax"]),
            "CamTransformMapOffsetY": 0.0,
            "MininmapTerrainSize": [num(p["TerrainSize"][0]), num(p["TerrainSize"][1])],
            "MinimapTerrainOffset": v3(*p["TerrainOffset"]),
            "InitResources": [r["Resource"] for r in p["InitResources"]],
            "InitResourceValues": [int(r["Amount"]) for r in p["InitResources"]],
        })
        if p["HasBugSpawner"]:
            fields["BugSpawner"] = pid + "/BugSpawner"
        fields["AdBoostPossible"] = bool(p["AdBoostPossible"])

        w, h = p["TerrainSize"]
        ox, _, oz = p["TerrainOffset"]
        children = [
            obj("ShadowCastingLight", [comp("Light", {"type": "Directional", "intensity": 1.0, "shadows": True})],
                position=v3(ox + w / 2, 200, oz + h / 2), rotation=v3(50, -30, 0)),
            obj("Background", [comp("Renderer", {"boundsCenter": v3(0, -5, 0), "boundsSize": v3(w * 3, 1, h * 3),
                                                 "material": "Backgrounds/" + pid})],
                position=v3(ox + w / 2, 0, oz + h / 2)),
        ]
        if p["Wreck"] is not None:
            wreck = p["Wreck"]
            children.append(obj("Wreck", [
                comp("Renderer", {"boundsCenter": v3(0, 2, 0), "boundsSize": v3(12, 4, 8), "material": "Props/Wreck"}),
                comp("BoxCollider", {"center": v3(0, 2, 0), "size": v3(12, 4, 8)}),
                comp("WreckCollider", {"RewardDisplayPrefab": "@Scenes/Planet#UfoCrashRewardDisplay"}),
            ], position=ground(wreck["Position"])))
        if p["HasBugSpawner"]:
            children.append(bug_spawner(pid + "/BugSpawner"))
        if any(b["ResourceSites"] for b in self.bases):
            children.append(obj("CrystalSites", [comp("CrystalSiteManager")]))
        children.append(obj("UFOSpawnPoints", children=[
            obj("UFOSpawnPoint_%d" % i, position=ground(pt, 30)) for i, pt in enumerate(p["UFOSpawnPoints"])
        ]))
        # The layout's hint targets: each puts its object into the tutorial display's fixed slot.
        hints = [h for b in self.bases for h in b.get("HintTargets", []) if h.get("Path")]
        if hints:
            children.append(obj("TutorialTargets", children=[
                obj("Target_%d" % h["Slot"], [comp("TutorialTarget", {"TargetID": h["Slot"], "Target": h["Path"]})])
                for h in hints]))
        return obj(pid, [comp("PlanetSceneSystem", fields), comp("ObjectStripper", {"ObjectsToStrip": []})],
                   children)

    def terrain(self):
        p = self.planet
        w, h = p["TerrainSize"]
        ox, _, oz = p["TerrainOffset"]
        return obj("Terrain", [
            comp("Renderer", {"boundsCenter": v3(0, -0.5, 0), "boundsSize": v3(w, 1, h),
                              "material": "Ground/" + self.pid}),
            comp("BoxCollider", {"center": v3(0, -0.5, 0), "size": v3(w, 1, h)}),
        ], position=v3(ox + w / 2, 0, oz + h / 2), layer="Ground")

    # ---- one base ---------------------------------------------------------------

    def slot_lists(self, base):
        """(field, BuildingId, element, slots) per editor list, in mapping order."""
        by_kind = {l["Building"]: l["Slots"] for l in base["SlotLists"]}
        known = {k for _, k, _ in EDITOR_LISTS}
        unknown = [k for k in by_kind if k not in known]
        if unknown:
            raise ValueError("%s: plots of kinds no editor list maps: %s" % (base["BaseID"], unknown))
        sulfur_list = None
        if "SulfurMiner" in by_kind:
            d = self.definition("SulfurMiner")
            sulfur_list = SULFUR_LIST_BY_NAME.get(d.get("Name", "") if d else "")
            if sulfur_list is None:
                raise ValueError("%s: no editor list for the sulfur-miner building %r" % (self.pid, d))
        out = []
        for field, kind, element in EDITOR_LISTS:
            slots = by_kind.get(kind, [])
            if kind == "SulfurMiner" and field != sulfur_list:
                slots = []
            for k, s in enumerate(slots):
                if s["Index"] != k:
                    raise ValueError("%s: %s plots are not listed in index order" % (base["BaseID"], kind))
            out.append((field, kind, element, slots))
        return out

    def base(self, base):
        bid = base["BaseID"]
        lists = self.slot_lists(base)

        def building_path(kind, index):
            return "%s/Buildings/%s_%d" % (bid, kind, index)

        start_names = []
        for s in base["StartBuildings"]:
            start_names.append(s["Building"])
        if len(set(start_names)) != len(start_names):
            raise ValueError("%s: two start buildings of one kind" % bid)

        fields = {
            "BaseName": base["BaseName"],
            "BaseID": bid,
            "AreaUnlockId": int(base["AreaUnlockId"]),
            "MainConveyor": bid + "/MainConveyor",
            "FOWClouds": bid + "/FOWClouds",
            "MinimapBoundsMin": bid + "/MinimapBoundsMin",
            "MinimapBoundsMax": bid + "/MinimapBoundsMax",
            "OrderedBuildingList": [building_path(e["Building"], e["Index"]) for e in base["OrderedBuildingList"]],
            "StartBuildings": ["%s/%s" % (bid, n) for n in start_names],
        }
        for field, kind, _, slots in lists:
            fields[field] = [building_path(kind, k) for k in range(len(slots))]
        fields["BuildingSupports"] = []
        fields["UFOHoverPoints"] = ["%s/UFOHoverPoints/UFOHoverPoint_%d" % (bid, i)
                                    for i in range(len(base["UFOHoverPoints"]))]
        fields["BugWaypoints"] = ["%s/BugWaypoints/BugWaypoint_%d" % (bid, i)
                                  for i in range(len(base["BugWaypoints"]))]
        fields["BugSpawnpoints"] = ["%s/BugSpawnpoints/BugSpawnpoint_%d" % (bid, i)
                                    for i in range(len(base["BugSpawnpoints"]))]

        (xmin, zmin), (xmax, zmax) = base["MinimapBoundsMin"], base["MinimapBoundsMax"]
        children = [
            obj("MinimapBoundsMin", position=ground(base["MinimapBoundsMin"])),
            obj("MinimapBoundsMax", position=ground(base["MinimapBoundsMax"])),
            obj("FOWClouds", [comp("Renderer", {"boundsCenter": v3(0, 8, 0),
                                                "boundsSize": v3(xmax - xmin, 4, zmax - zmin),
                                                "material": "Effects/FogClouds"})],
                position=ground(((xmin + xmax) / 2, (zmin + zmax) / 2))),
            self.main_conveyor(base),
        ]
        for s in base["StartBuildings"]:
            children.append(self.start_building(base, s))
        buildings, slots = [], []
        for _, kind, element, plot_list in lists:
            for k, s in enumerate(plot_list):
                buildings.append(self.building(base, kind, k, s, element))
                slots.append(self.slot(base, kind, k, s))
        children.append(obj("Buildings", children=buildings))
        children.append(obj("Slots", children=slots))
        if base["ResourceSites"]:
            children.append(obj("ResourceSites", children=[
                self.crystal_field(base, site, "%s/ResourceSites/%s" % (bid, site["Id"]))
                for site in base["ResourceSites"]
            ]))
        children.append(obj("UFOHoverPoints", children=[
            obj("UFOHoverPoint_%d" % i, position=ground(p)) for i, p in enumerate(base["UFOHoverPoints"])]))
        children.append(obj("BugWaypoints", children=[
            obj("BugWaypoint_%d" % i, position=ground(p)) for i, p in enumerate(base["BugWaypoints"])]))
        children.append(obj("BugSpawnpoints", children=[
            obj("BugSpawnpoint_%d" % i, position=ground(p)) for i, p in enumerate(base["BugSpawnpoints"])]))
        return obj(bid, [comp("BaseController", fields)], children)

    def crystal_field(self, base, site, path):
        """A resource site as a crystal field: its ground patch, a ring of crystal models, the
        points its harvesters drive to (the ends of their routes, the centre when none) and the
        point its health bar stands over."""
        pos = site["Position"]
        radius = float(site["Radius"])
        crystals = [obj("Crystal_%d" % i, [comp("Renderer", {
            "boundsCenter": v3(0, 1.5, 0), "boundsSize": v3(2.5, 3, 2.5),
            "material": "Items/" + site["Resource"]})],
            position=v3(num(radius * 0.6 * math.cos(2 * math.pi * i / CRYSTALS_PER_FIELD)), 0,
                        num(radius * 0.6 * math.sin(2 * math.pi * i / CRYSTALS_PER_FIELD))))
            for i in range(CRYSTALS_PER_FIELD)]
        ends = []
        for route in base["HarvesterPaths"]:
            if route["Site"] == site["Id"] and route["Points"][-1] not in ends:
                ends.append(route["Points"][-1])
        targets = [obj("HarvestingTarget_%d" % i, position=local(p, pos)) for i, p in enumerate(ends or [pos])]
        return obj(site["Id"], [
            comp("Renderer", {"boundsCenter": v3(0, 0.5, 0),
                              "boundsSize": v3(radius * 2, 1, radius * 2),
                              "material": "Sites/" + site["Resource"]}),
            comp("SphereCollider", {"center": v3(0, 0, 0), "radius": num(radius)}),
            comp("CrystalFieldController", {
                "Type": site["FieldType"],
                "CrystalModelParent": path + "/Crystals",
                "HealthBarPrefab": "@%s#HealthBar" % MAIN_SCENE_FILE,
                "HealthBarPosition": path + "/HealthBarPosition",
                "HarvestingTargets": [path + "/HarvestingTargets/" + t["name"] for t in targets]}),
        ], [
            obj("Crystals", children=crystals),
            obj("HarvestingTargets", children=targets),
            obj("HealthBarPosition", position=v3(0, 6, 0)),
        ], position=ground(pos))

    def main_conveyor(self, base):
        bid = base["BaseID"]
        belt = base["MainBelt"]
        if belt["EndsAt"] != "Storage":
            raise ValueError("%s: the main belt must end at the storage" % bid)
        fields = {"DebugMe": False, "Path": bid + "/MainConveyor"}
        if belt["ConnectingBelt"]:
            fields["ConnectingBelt"] = belt["ConnectingBelt"]
        fields.update({"SpotSize": num(belt["SpotSize"]), "insertingDistance": 1.5,
                       "PathPosition": bid + "/MainConveyor"})
        points = [ground(p, 0.5) for p in belt["Points"]]
        return obj("MainConveyor", [
            comp("SplineComponent", {"points": points, "closed": False}),
            comp("NonPhysicsConveyorSpline", fields),
        ])

    def storage_resources(self, base):
        """What a base's storage keeps, for its warehouse menu: the planet's
        start resources, then every product of the base's buildings and what
        sites and connectors bring in, each once, in that order."""
        out = []

        def add(r):
            if r and r not in ("None", "Premium") and r not in out:
                out.append(r)

        for r in self.planet["InitResources"]:
            add(r["Resource"])
        for l in base["SlotLists"]:
            for recipe in self.inputs.recipes_per_building.get(l["Building"], []):
                d = self.definition(l["Building"])
                if d and (recipe["ID"] == d.get("DefaultRecipe") or l["Building"] == "Factory"):
                    add(recipe["ProducedItem"])
        for site in base["ResourceSites"]:
            add(site["Resource"])
        for insert in base["MainBelt"]["Inserts"]:
            c = self.connectors.get((insert["From"], insert["Building"], insert["Index"]))
            for r in (c or {}).get("ResourcesForGrab", []):
                add(r)
        return out

    def start_building(self, base, s):
        bid = base["BaseID"]
        kind = s["Building"]
        comps = [comp("BuildingModel", {"ID": kind})]
        children = [obj("Model", [comp("Renderer", {"boundsCenter": v3(0, 3, 0), "boundsSize": list(BUILDING_SIZE),
                                                    "material": "Buildings/" + kind})], rotation=yaw(s["RotationY"]))]
        if kind == "Storage":
            comps.append(comp("StorageController", {"Resources": self.storage_resources(base)}))
            # The intake volume sits where the main belt ends.
            end = base["MainBelt"]["Points"][-1]
            children.append(obj("StorageTrigger", [
                comp("BoxCollider", {"isTrigger": True, "center": v3(0, 1, 0), "size": v3(4, 2, 4)}),
                comp("StorageResourceEntryController"),
            ], position=local(end, s["Position"])))
        elif kind == "OilTankMain":
            comps.append(comp("OilTankMonitorController"))
        comps.append(minimap_item())
        comps.append(comp("ClickableBuilding"))
        comps.append(comp("BoxCollider", {"center": v3(0, 3, 0), "size": list(BUILDING_SIZE)}))
        return obj(kind, comps, children, position=ground(s["Position"]), active=False)

    # ---- building objects and their slots -------------------------------------

    def building(self, base, kind, index, s, element):
        bid = base["BaseID"]
        name = "%s_%d" % (kind, index)
        path = "%s/Buildings/%s" % (bid, name)
        conveyor = bid + "/MainConveyor"
        btype = self.definition_type(kind)
        d = self.definition(kind) or {}
        pos = s["Position"]
        belt_point = s.get("BeltPoint")

        comps = [comp("BuildingModel", {"ID": kind, "UpgradeIcon": path + "/UpgradeIcon",
                                        "BuildingSlot": "%s/Slots/%s" % (bid, name)})]
        children = [
            obj("Model", [comp("Renderer", {"boundsCenter": v3(0, 3, 0), "boundsSize": list(BUILDING_SIZE),
                                            "material": "Buildings/" + kind})], rotation=yaw(s["RotationY"])),
            obj("UpgradeIcon", position=v3(0, 8, 0), active=False),
        ]

        def inserter(at, name="Inserter"):
            return obj(name, [comp("ConveyorInserter", {"DebugMe": False, "TargetConveyor": conveyor})],
                       position=local(at, pos))

        if btype == "ProductionTier1":
            t1 = {"OreSpawnPoint": path + "/OreSpawnPoint"}
            children.append(obj("OreSpawnPoint", position=v3(0, 2, 0)))
            if belt_point is not None and not d.get("TankStorage", False):
                # Items ride a short side belt from the spawn point toward the main belt and
                # wait at the inserter above the belt, from where they drop into a spot.
                t1["Conveyor"] = path + "/SideConveyor"
                t1["Inserter"] = path + "/Inserter"
                end = toward(pos, belt_point, 0.85)
                children.append(obj("SideConveyor", [
                    comp("SplineComponent", {"points": [v3(0, ITEM_HEIGHT, 0), v3(end[0], ITEM_HEIGHT, end[2])],
                                             "closed": False}),
                    comp("NonMainConveyor", {"Inserter": path + "/Inserter", "Path": path + "/SideConveyor",
                                             "PathPosition": path + "/SideConveyor"}),
                ]))
                children.append(raised(inserter(belt_point)))
            elif belt_point is not None:
                t1["Inserter"] = path + "/Inserter"
                children.append(inserter(belt_point))
            comps.append(comp("ProductionBuildingTier1Controller", t1))
        elif btype == "ProductionTier2":
            t2 = {"ProducedItemParent": path + "/ProducedItemParent"}
            children.append(obj("ProducedItemParent", position=v3(0, 2, 0)))
            if belt_point is not None:
                t2["FakeConveyor"] = path + "/FakeConveyor"
                t2["RobotArm"] = path + "/RobotArm"
                children.append(obj("FakeConveyor", [comp("EntryConveyor", {
                    "StartPoint": path + "/FakeConveyor/StartPoint", "EndPoint": path + "/FakeConveyor/EndPoint",
                    "FinalInserter": path + "/FakeConveyor/FinalInserter", "DebugMe": False})], children=[
                    obj("StartPoint", position=toward(pos, belt_point, 0.4)),
                    obj("EndPoint", position=toward(pos, belt_point, 0.85)),
                    inserter_at(conveyor, toward(pos, belt_point, 1.0), "FinalInserter"),
                ]))
                recipe = self.inputs.recipe(d.get("DefaultRecipe", "None")) or {}
                arm_fields = {
                    "ItemTypesToGrab": list((recipe.get("ConsumedItems") or {}).keys()),
                    "ProductionBuilding": path,
                    "DropoffItemPosition": path + "/ProducedItemParent",
                    "SourceConveyor": conveyor,
                    "IsConnectorRobot": False,
                    "DebugMe": False}
                rig_fields, rig_children = robot_arm_rig(path + "/RobotArm", pos, belt_point, 0.7)
                arm_fields.update(rig_fields)
                children.append(obj("RobotArm", [comp("RobotArmController", arm_fields)], children=rig_children,
                                    position=toward(pos, belt_point, 0.7), active=False))
            t2["BillboardDefaultOrSingleInput"] = path + "/" + TIER2_BILLBOARD
            children.append(tier2_billboard(path + "/" + TIER2_BILLBOARD))
            comps.append(comp("ProductionBuildingTier2Controller", t2))
        elif btype == "ProductionHarvester":
            comps.append(comp("HarvesterStationController",
                              self.harvester(base, kind, index, s, path, children, inserter)))
        elif btype == "ProductionBugFarm":
            comps.append(comp(element, bug_farm_parts(path, children, inserter(belt_point) if belt_point else None)))
            element = None
        elif btype == "RadarStation":
            comps.append(comp(element, {"UnlockIndex": int(s.get("UnlockIndex", -1))}))
            element = None
        elif btype == "ConnectorRobot" or kind in ("ConnectorBeltSD", "ConnectorBelt", "ConnectorPipe"):
            comps.extend(self.connector(base, kind, index, s, path, children))
            element = None
        elif kind == "SolarPanels":
            comps.append(comp(element, {"Rotatable": path + "/Model"}))
            element = None
        if kind in ("OilJack", "OilTankExtension") and element is not None:
            comps.append(comp(element, {"MainTank": bid + "/OilTankMain"}))
            element = None

        element = animated_parts(element, kind, path, comps, children)
        # The editor list names this component; production kinds carry it
        # beside their production controller.
        if element is not None and all(c["type"] != element for c in comps):
            comps.append(comp(element))
        comps.append(minimap_item())
        comps.append(comp("ClickableBuilding"))
        comps.append(comp("BoxCollider", {"center": v3(0, 3, 0), "size": list(BUILDING_SIZE)}))
        return obj(name, comps, children, position=ground(pos), active=False)

    def connector(self, base, kind, index, s, path, children):
        bid = base["BaseID"]
        c = self.connectors.get((bid, kind, index))
        pos = s["Position"]
        if c is None:
            raise ValueError("%s: %s %d has no connector route" % (bid, kind, index))
        dest = c["ConnectedBase"]
        if dest not in self.base_ids or c["SourceBase"] not in self.base_ids:
            raise ValueError("%s: connector %s %d names a base of another planet" % (bid, kind, index))
        dest_conveyor = dest + "/MainConveyor"
        if kind != "ConnectorBelt":
            children.append(obj("Inserter", [comp("ConveyorInserter", {"DebugMe": False,
                                                                   "TargetConveyor": dest_conveyor})],
                            position=local(c["OutgoingInserter"], pos)))
        if kind == "ConnectorPipe":
            children.append(obj("SpawnPosition", position=v3(0, 1, 0)))
            fields = {"SpawnPosition": path + "/SpawnPosition"}
            grab = c.get("ResourcesForGrab", [])
            if grab:
                fields["ResourcePrefab"] = item_template(grab[0])
            fields["ConnectedBase"] = dest
            fields["Inserter"] = path + "/Inserter"
            tank_base = c.get("MainTankBase", dest)
            fields["MainTank"] = tank_base + "/OilTankMain"
            return [comp("ConnectorPipeController", fields)]
        if kind == "ConnectorBelt":
            return self.two_way_connector(c, pos, path, children)
        return [comp("ConnectorBeltController", self.connector_belt(c, pos, path, children))]

    def connector_belt(self, c, pos, path, children):
        """One direction of a connector: its route, the parent of the items
        riding it and, when it has one, the robot that feeds it. Objects go
        into children, paths are below path; returns the belt's fields."""
        children.append(obj("Path", [comp("SplineComponent", {
            "points": [local(p, pos) for p in c["Route"]], "closed": False})]))
        children.append(obj("TravellersParent"))
        fields = {"Path": path + "/Path", "OutgoingInserter": path + "/Inserter", "HasRobot": bool(c["HasRobot"])}
        if c["HasRobot"]:
            fields["Robot"] = path + "/Robot"
            children.append(obj("Robot", [
                comp("ConnectorRobotController", {"ResourcesForGrab": list(c["ResourcesForGrab"])}),
                comp("RobotArmController", {
                    "ItemTypesToGrab": list(c["ResourcesForGrab"]),
                    "GrabbedParent": path + "/Robot/GrabbedParent",
                    "SourceConveyor": c["SourceBase"] + "/MainConveyor",
                    "TargetConveyor": path,
                    "IsConnectorRobot": True,
                    "DebugMe": False}),
            ], children=[obj("GrabbedParent", position=v3(0, 3, 0))], position=local(c["Route"][0], pos)))
        fields.update({"ConnectedBase": c["ConnectedBase"], "SourceBase": c["SourceBase"],
                       "TravellersParent": path + "/TravellersParent"})
        return fields

    def two_way_connector(self, c, pos, path, children):
        """A two-way connector: belt D1 as the layout gives it and belt D2
        back the other way (or as its "Back" entry gives it), each on its own
        child with its own inserter on the receiving base's belt."""
        back = c.get("Back") or {
            "Route": list(reversed(c["Route"])), "SourceBase": c["ConnectedBase"], "ConnectedBase": c["SourceBase"],
            "HasRobot": c["HasRobot"], "ResourcesForGrab": c["ResourcesForGrab"], "OutgoingInserter": c["Route"][0]}
        fields = {}
        for name, direction in (("D1", c), ("D2", back)):
            own = []
            own.append(obj("Inserter", [comp("ConveyorInserter", {
                "DebugMe": False, "TargetConveyor": direction["ConnectedBase"] + "/MainConveyor"})],
                position=local(direction["OutgoingInserter"], pos)))
            belt = self.connector_belt(direction, pos, path + "/" + name, own)
            children.append(obj(name, [comp("ConnectorBeltController", belt)], own))
            fields[name] = path + "/" + name
        return [comp("BidirectionalConnectorController", fields)]

    def harvester(self, base, kind, index, s, path, children, inserter):
        """A harvester station's vehicle on its route to the site (curve
        parameter 0 at the station, 1 at the site), its arms and wheels, its
        load bar and the inserter its items leave by."""
        pos = s["Position"]
        d = self.definition(kind) or {}
        recipe = self.inputs.recipe(d.get("DefaultRecipe", "None")) or {}
        h = {"PathController": path + "/PathController", "ReadyItemsParent": path + "/ReadyItemsParent"}
        if recipe.get("ProducedItem"):
            h["ResourcePrefab"] = item_template(recipe["ProducedItem"])
        h["GemResourcePrefab"] = "@%s#Gem" % MAIN_SCENE_FILE
        h["LoadBar"] = path + "/LoadBar"
        children.append(obj("ReadyItemsParent", position=v3(0, 1, 0)))
        children.append(obj("LoadBar", [comp("HarvesterStationLoadBarController", {
            "LoadBarSlotPrefab": "@" + LOAD_BAR_SLOT_TEMPLATE})], position=v3(0, 7, 0)))
        route = [p["Points"] for p in base["HarvesterPaths"] if p["Station"] == index]
        if route:
            vehicle = path + "/PathController"
            h.update({"ArmLeft": vehicle + "/ArmLeft", "ArmRight": vehicle + "/ArmRight",
                      "Wheels": [vehicle + "/Wheel_%d" % i for i in range(4)]})
            children.append(obj("Path", [comp("SplineComponent", {
                "points": [local(p, pos) for p in route[0]], "closed": False})]))
            children.append(obj("PathController", [
                comp("SplineFollower", {"spline": path + "/Path", "speed": 0.0, "playOnStart": False, "loop": False,
                                        "orientToPath": True, "faceTravelDirection": True}),
                comp("Renderer", {"boundsCenter": v3(0, 1, 0), "boundsSize": v3(3, 2, 4),
                                  "material": "Buildings/HarvesterVehicle"}),
            ], children=[obj("ArmLeft", position=v3(-1.5, 1, 1)), obj("ArmRight", position=v3(1.5, 1, 1))] +
                [obj("Wheel_%d" % i, position=v3(-1.2 if i % 2 == 0 else 1.2, 0.4, 1.3 if i < 2 else -1.3))
                 for i in range(4)]))
        if s.get("BeltPoint") is not None:
            h["Inserter"] = path + "/Inserter"
            children.append(inserter(s["BeltPoint"]))
        return h

    def slot(self, base, kind, index, s):
        """A plot's empty-slot display: an instance of the slot template."""
        bid = base["BaseID"]
        name = "%s_%d" % (kind, index)
        return {"instance": SLOT_TEMPLATE, "name": name, "active": False, "position": ground(s["Position"]),
                "components": [comp("SlottedBuilding", {"Building": "%s/Buildings/%s" % (bid, name),
                                                        "Slot": "%s/Slots/%s" % (bid, name)})]}


# ---- wild bugs and bug farms ----------------------------------------------------

BUG_GRAPH = "BugGraph"
# Waypoints lie on a grid of 26 to 28 units: neighbours and diagonals link, two steps do not, and
# every spawn point reaches a waypoint.
BUG_LINK_DISTANCE = 46.0


def bug_model(name, size, components=None, tappable=True):
    parts = (components or []) + [
        comp("Renderer", {"boundsCenter": v3(0, 0.5 * size, 0), "boundsSize": v3(size, size, size * 1.4),
                          "material": "Events/Bug"})]
    if tappable:
        # Centred on the bug's ground point, so a tap there meets the bug before the ground.
        parts.append(comp("BoxCollider", {"center": v3(0, 0, 0), "size": v3(size * 1.4, size * 1.4, size * 1.6)}))
    return obj(name, parts)


def bug_templates():
    """A normal and a big wild bug; the manager scales them (2 and 4) when they spawn."""
    return {"Bug": bug_model("Bug", 1.0, [comp("BugController")]),
            "BigBug": bug_model("BigBug", 1.0, [comp("BugController")])}


def bug_spawner(path):
    """The planet's bug manager with the path-finding host whose graph the bases' points join."""
    return obj("BugSpawner", [
        comp("PathfindingHost", {"graphs": [{"name": BUG_GRAPH, "root": path + "/" + BUG_GRAPH,
                                             "maxConnectionDistance": BUG_LINK_DISTANCE, "recursive": False,
                                             "links": []}]}),
        comp("BugManager", {"MaxBugPerBase": 8, "BigBugChance": 0.1, "Astar": path, "GraphName": BUG_GRAPH,
                            "BugPrefabs": ["@Bug"], "BigBugPrefab": "@BigBug",
                            "RewardDisplayPrefab": "@Scenes/Planet#UfoCrashRewardDisplay"}),
    ], [obj(BUG_GRAPH)])


def bug_farm_parts(path, children, inserter_obj):
    """A bug farm's four slot models (shown once a bug lives there), the item spawn point and
    the inserter to the main belt."""
    for i in range(4):
        # No collider of its own: a tap on a farmed bug reaches the farm.
        children.append(bug_model("BugSlot_%d" % i, 2.0, [comp("BugController")], tappable=False))
        children[-1]["position"] = v3(-3 + 2 * i, 5.5, 0)
        children[-1]["active"] = False
    children.append(obj("ResSpawnPoint", position=v3(0, 2, 0)))
    fields = {"Bugs": [path + "/BugSlot_%d" % i for i in range(4)], "ResSpawnPoint": path + "/ResSpawnPoint"}
    if inserter_obj is not None:
        children.append(inserter_obj)
        fields["Inserter"] = path + "/Inserter"
    return fields


SLOT_TEMPLATE = "BuildingSlot"
LOAD_BAR_SLOT_TEMPLATE = "LoadBarSlot"


def slot_template():
    """The empty-slot display every plot shows: the plane (tapped to buy),
    and a small world-space panel with up to two prices, the energy need and
    the lock symbol. Paths are below the template's root."""
    canvas = "MainCanvas"
    panel = canvas + "/PricePanel"
    fields = {
        "PriceText1": panel + "/ResourceDisplay1/PriceText1",
        "PriceText2": panel + "/ResourceDisplay2/PriceText2",
        "EnergyText": panel + "/EnergyPriceObject/EnergyText",
        "EnergyPriceObject": panel + "/EnergyPriceObject",
        "ResourceIcon1": panel + "/ResourceDisplay1/Frame/ResourceIcon1",
        "ResourceIcon2": panel + "/ResourceDisplay2/Frame/ResourceIcon2",
        "ResourceDisplay2": panel + "/ResourceDisplay2",
        "Locked": canvas + "/Locked",
        "PricePanel": panel,
        "Plane": "Plane",
        "MainCanvas": canvas,
    }

    def ui(name, comps=None, children=None, position=None, size=(40, 20)):
        return obj(name, [comp("RectTransform", {"sizeDelta": [num(size[0]), num(size[1])]})] + (comps or []),
                   children, position=position)

    def price(n):
        # ResourceDisplay2 is the object two levels above ResourceIcon2. A tag a player reads at
        # the default zoom: the icon on the left, the digits in their own box right of it.
        return ui("ResourceDisplay%d" % n, [comp("Image", {"color": "#0D1014E6", "raycastTarget": False})], children=[
            ui("Frame", children=[ui("ResourceIcon%d" % n, [comp("Image", {"raycastTarget": False})],
                                     size=(36, 36))], position=v3(-44, 0, 0), size=(36, 36)),
            ui("PriceText%d" % n, [comp("Text", {"text": "", "fontSize": 30, "alignment": "MiddleLeft",
                                                  "raycastTarget": False})], position=v3(34, 0, 0),
               size=(116, 40)),
        ], position=v3(0, 10 - 46 * (n - 1), 0), size=(196, 44))

    canvas_node = ui(canvas, [comp("Canvas", {"renderMode": "WorldSpace"})], children=[
        ui("PricePanel", children=[
            price(1), price(2),
            ui("EnergyPriceObject", children=[
                ui("EnergyText", [comp("Text", {"text": "", "fontSize": 26, "alignment": "MiddleCenter",
                                                "raycastTarget": False})], size=(196, 36)),
            ], position=v3(0, -64, 0), size=(196, 36)),
        ], size=(200, 150)),
        ui("Locked", [comp("Image", {"sprite": "UI/Lock", "raycastTarget": False})], size=(48, 48)),
    ], position=v3(0, 0.3, -2.6), size=(200, 150))
    canvas_node["scale"] = 0.05
    return obj(SLOT_TEMPLATE, [
        comp("BuildingSlotController", fields),
        comp("BoxCollider", {"center": v3(0, 0.1, 0), "size": list(PLOT_SIZE)}),
    ], [
        obj("Plane", [
            comp("Renderer", {"boundsCenter": v3(0, 0.05, 0), "boundsSize": list(PLOT_SIZE),
                              "material": "Slots/EmptyPlot"}),
            comp("BuildingSlotPlaneController", {"Slot": "."}),
        ]),
        canvas_node,
    ])


# ---- the stock display over tier-2 buildings -----------------------------------------------

TIER2_BILLBOARD = "Billboard"


def tier2_billboard(path):
    """A world-space panel above a tier-2 building facing the camera: per input an icon, a storage
    bar and the loaded amount (the second row shows only for two-input recipes), the output's icon
    and the running cycle's bar. Nothing on it takes a tap, so the building below stays tappable."""
    def ui(name, comps=None, children=None, position=None, size=(40, 20)):
        return obj(name, [comp("RectTransform", {"sizeDelta": [num(size[0]), num(size[1])]})] + (comps or []),
                   children, position=position)

    def image(name, position, size, sprite=None, fill=False):
        fields = {"raycastTarget": False}
        if sprite:
            fields["sprite"] = sprite
        if fill:
            fields.update({"type": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.0})
        return ui(name, [comp("Image", fields)], position=position, size=size)

    def bar(name, position):
        return ui(name, [comp("ProgressBarController", {"FillerBar": path + "/" + name + "/Filler"})],
                  [image("Filler", v3(0, 0, 0), (50, 8), fill=True)], position=position, size=(50, 8))

    def text(name, position):
        return ui(name, [comp("Text", {"text": "", "fontSize": 12, "alignment": "MiddleLeft", "raycastTarget": False})],
                  position=position, size=(36, 16))

    fields = {"FillAmountProgessBar1": path + "/FillAmountProgessBar1",
              "FillAmountProgessBar2": path + "/FillAmountProgessBar2",
              "ProductionProgressBar": path + "/ProductionProgressBar",
              "FillAmountText1": path + "/FillAmountText1", "FillAmountText2": path + "/FillAmountText2",
              "StorageIcon1": path + "/StorageIcon1", "StorageIcon2": path + "/StorageIcon2",
              "OutputIcon": path + "/OutputIcon"}
    node = ui(TIER2_BILLBOARD, [
        comp("Canvas", {"renderMode": "WorldSpace"}),
        comp("Billboard", {"CanvasPosition": path}),
        comp("ProductionBuildingBillboardController", fields),
    ], [
        image("StorageIcon1", v3(-38, 12, 0), (14, 14)),
        bar("FillAmountProgessBar1", v3(0, 12, 0)),
        text("FillAmountText1", v3(46, 12, 0)),
        image("StorageIcon2", v3(-38, -4, 0), (14, 14)),
        bar("FillAmountProgessBar2", v3(0, -4, 0)),
        text("FillAmountText2", v3(46, -4, 0)),
        image("OutputIcon", v3(-38, -20, 0), (14, 14)),
        bar("ProductionProgressBar", v3(0, -20, 0)),
    ], position=v3(0, 9, 0), size=(110, 50))
    node["scale"] = 0.05
    return node


# ---- moving parts of buildings and the hangars' drones ------------------------------------

def particles(name, position):
    """An effect that plays only when its building says so."""
    return obj(name, [comp("ParticleSystem", {"playOnAwake": False, "loop": True})], position=position)


def part(name, position, components=None, children=None):
    return obj(name, components, children, position=position)


# The hangar's parking spot on its roof; the drone leaves along it, 300 units out.
DRONE_PARKING = (0.0, 6.0, 3.0)


def animated_parts(element, kind, path, comps, children):
    """Adds the animation controller of a building (its element component, with
    the parts and effects it moves) and returns None when it did; otherwise the
    element is left for the caller."""
    p = path + "/"
    fields = None
    if kind.startswith("RadarStation"):
        children.append(part("Dish", v3(0, 7, 0)))
        comps.append(comp("RadarDishController", {"Rotatables": [p + "Dish"], "rotateVelocity": 3.0}))
        return element
    if element == "FactoryController":
        children += [part("Driver", v3(0, 2, 0)), particles("Smoke", v3(0, 7, 0))]
        fields = {"Driver": p + "Driver", "Smoke": p + "Smoke"}
    elif element == "MachinePartsPressController":
        children += [part("CrossBar", v3(0, 5, 0)), part("Tool", v3(0, 4, 0))]
        fields = {"CrossBar": p + "CrossBar", "Tool": p + "Tool"}
    elif element == "IronMelterController":
        children += [particles("Smoke", v3(0, 7, 0)), part("Vent", v3(2, 6, 0), [comp("Rotate", {"rotSpeed": 90.0})])]
        fields = {"Smoke": p + "Smoke", "ventRotate": p + "Vent"}
    elif element == "FermentationTankController":
        children += [part("RotatingTube", v3(0, 3, 0)), particles("Bubbles", v3(0, 5, 0))]
        fields = {"RotatingTube": p + "RotatingTube", "Bubbles": p + "Bubbles"}
    elif element == "LithiumPoolController":
        children.append(part("Bar", v3(0, 1, 0)))
        fields = {"Bar": p + "Bar"}
    elif element == "CopperMineController":
        names = ["ArmLong", "ArmMedium", "ArmShort", "WheelLong", "WheelMedium", "WheelShort"]
        children += [part(n, v3(0, 2 + i * 0.5, 0)) for i, n in enumerate(names)]
        fields = {n: p + n for n in names}
        fields.update({"LongArmSpeed": 10.0, "MediumArmSpeed": 20.0, "ShortArmSpeed": 30.0, "WheelSpeed": 90.0,
                       "RockMeshForVisibility": p + "Model"})
    elif element == "MercuryMineController":
        children += [
            part("LiftPath", v3(0, 0, 0), [comp("SplineComponent", {
                "points": [v3(0, 4, 0), v3(0, -6, 0)], "closed": False})]),
            part("Cabin", v3(0, 4, 0), [comp("SplineFollower", {
                "spline": p + "LiftPath", "speed": 0.0, "playOnStart": False, "loop": False,
                "orientToPath": False, "faceTravelDirection": False})]),
        ]
        fields = {"PathController": p + "Cabin", "DrivingSpeed": 20.0}
    elif element == "DroneHangarController":
        children.append(part("Drone", v3(*DRONE_PARKING), [
            comp("DroneController", {"Thruster": p + "Drone/Thruster", "Warp": p + "Drone/Warp"}),
            comp("Renderer", {"boundsCenter": v3(0, 0, 0), "boundsSize": [2.0, 1.0, 2.0], "material": "Buildings/Drone"}),
        ], [particles("Thruster", v3(0, -0.5, 0)), particles("Warp", v3(0, 0, -1))]))
        fields = {"Drone": p + "Drone"}
    if fields is None:
        return element
    comps.append(comp(element, fields))
    return None


def load_bar_slot_template():
    """One slot of a harvester station's load bar, lit per loaded item."""
    return obj(LOAD_BAR_SLOT_TEMPLATE, [comp("LoadBarSlotController")])


def _yaw_quat(degrees):
    h = math.radians(degrees) / 2.0
    return {"x": 0.0, "y": round(math.sin(h), 4), "z": 0.0, "w": round(math.cos(h), 4)}


def _pitch_quat(degrees):
    h = math.radians(degrees) / 2.0
    return {"x": round(math.sin(h), 4), "y": 0.0, "z": 0.0, "w": round(math.cos(h), 4)}


def _pose_text(rotations):
    return json.dumps(rotations, separators=(",", ":"))


def robot_arm_rig(arm_path, building_pos, belt_point, f):
    """The joints and poses of a tier-2 building's robot arm standing a fraction f of the way
    from the building (building_pos) to its belt point: a turning base and a shoulder that
    carries the gripper. Poses, one rotation per joint: grab (facing the belt, bent down),
    drop-off (facing the building, bent down) and rest (between the two, upright). Returns the
    arm's fields and its children."""
    to_belt = (belt_point[0] - building_pos[0], belt_point[1] - building_pos[1])
    belt_yaw = math.degrees(math.atan2(to_belt[0], to_belt[1]))
    building_yaw = belt_yaw + 180.0
    rest_yaw = belt_yaw + 90.0
    reach = math.hypot(to_belt[0], to_belt[1]) * (1.0 - f)
    grab = [_yaw_quat(belt_yaw), _pitch_quat(35.0)]
    drop = [_yaw_quat(building_yaw), _pitch_quat(35.0)]
    rest = [_yaw_quat(rest_yaw), _pitch_quat(0.0)]
    fields = {
        "meshControllers": [arm_path + "/Base", arm_path + "/Base/Shoulder"],
        "transformPoints_000": [_pose_text(grab), _pose_text(drop)],
        "TPositionValues_000": _pose_text(rest),
        "GrabbedParent": arm_path + "/Base/Shoulder/GrabbedParent",
    }
    children = [obj("Base", children=[
        obj("Shoulder", children=[obj("GrabbedParent", position=v3(0, 0.5, max(1.0, reach)))],
            position=v3(0, 2.5, 0)),
    ])]
    return fields, children


def inserter_at(conveyor, position, name):
    return obj(name, [comp("ConveyorInserter", {"DebugMe": False, "TargetConveyor": conveyor})], position=position)


def build(inputs, planet_id):
    return PlanetScene(inputs, planet_id).build()
