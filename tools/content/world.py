"""The planets' layout: areas, bases, building slots, belts, connectors,
resource sites, bug waypoints and UFO hover points.

Coordinates are world units on the ground plane (x, z); y is up and every
position here lies on the ground (y = 0). A planet scene generator reads the
files this module produces (data/world/<planet>.json).

Order matters: the slots of one building kind in one base are listed in the
order that becomes their savegame index, and the kinds are listed in the
order in which bases map their editor lists. Never reorder a list that has
shipped; append instead.
"""

import math

# The order in which a base maps its editor lists to building kinds. The
# lithium pool and the copper mine share the SulfurMiner id.
SLOT_KIND_ORDER = [
    "SolarPanels", "IronDriller", "IronMelter", "MachinePartsPress", "DroneHangar",
    "HarvesterStation", "SulfurMiner", "MercuryMine", "Factory",
    "RadarStation1", "RadarStation2", "RadarStation3", "RadarStation4",
    "OilJack", "OilTankExtension", "ConnectorBelt", "ConnectorBeltSD", "ConnectorPipe",
    "SpaceCraft", "BugFarm", "NuclearPowerPlant", "NuclearSubPlant", "FermentationTank",
]

# Tier-2 kinds take items off the main belt; their order along the belt is
# the order offline production hands out the belt's items.
BELT_KINDS = {"IronDriller", "IronMelter", "MachinePartsPress", "SulfurMiner", "MercuryMine",
              "Factory", "FermentationTank", "BugFarm", "HarvesterStation"}

# Fixed tutorial hint-target slots of the main scene's interface. Slot 7 is
# the first artifact tile of the dome popup, which the popup registers itself.
INTERFACE_HINT_TARGETS = [
    {"Slot": 0, "Object": "HUD quest button", "Path": "HUD/MainButtons/QuestButton"},
    {"Slot": 1, "Object": "Speed-up button of the building menus", "Path": "Menus/SpeedButton"},
    {"Slot": 2, "Object": "HUD random-event button", "Path": "HUD/EventButton"},
    {"Slot": 3, "Object": "HUD dome button", "Path": "HUD/MainButtons/DomeMenuButton"},
    {"Slot": 4, "Object": "HUD shop button", "Path": "HUD/MainButtons/ShopButton"},
    {"Slot": 5, "Object": "HUD drone-reward button", "Path": "HUD/NotificationButtons/DroneRewardButton"},
    {"Slot": 6, "Object": "HUD energy display", "Path": "HUD/TopBar/EnergyGO"},
    {"Slot": 7, "Object": "First artifact tile of the dome popup (registered by the popup)", "Path": ""},
    {"Slot": 8, "Object": "OK button of the recipe popup", "Path": "Popups/RecipePopup/CloseButton"},
    {"Slot": 9, "Object": "Start button of the anomaly popup", "Path": "Popups/AnomalyPopup/StartButton"},
]
WORLD_HINT_SLOTS = range(10, 30)

def r1(v):
    return round(float(v), 1)


def pt(x, z):
    return [r1(x), r1(z)]


class Belt:
    """A main belt as a polyline; items ride from the first point to the last,
    which ends at the base's storage."""

    def __init__(self, points):
        self.points = [tuple(p) for p in points]
        self.lengths = []
        total = 0.0
        for a, b in zip(self.points, self.points[1:]):
            d = math.dist(a, b)
            self.lengths.append(d)
            total += d
        self.total = total

    def at(self, t):
        """Point and unit direction at fraction t (0..1) of the length."""
        target = max(0.0, min(1.0, t)) * self.total
        for (a, b), d in zip(zip(self.points, self.points[1:]), self.lengths):
            if target <= d or d == self.lengths[-1] and (a, b) == (self.points[-2], self.points[-1]):
                f = 0.0 if d == 0 else min(1.0, target / d)
                p = (a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f)
                return p, ((b[0] - a[0]) / d, (b[1] - a[1]) / d)
            target -= d
        a, b = self.points[-2], self.points[-1]
        d = math.dist(a, b)
        return b, ((b[0] - a[0]) / d, (b[1] - a[1]) / d)

    def beside(self, t, side, offset):
        """A point offset to the left (side +1) or right (side -1) of the belt,
        the yaw in degrees that makes a building there face the belt, and the
        belt point it feeds or takes from."""
        (x, z), (dx, dz) = self.at(t)
        nx, nz = -dz * side, dx * side  # left normal for side +1
        px, pz = x + nx * offset, z + nz * offset
        yaw = math.degrees(math.atan2(-nx, -nz))  # forward (+z) turned toward the belt
        return pt(px, pz), round(yaw % 360.0, 1), pt(x, z)

    def distance_of(self, t):
        return r1(max(0.0, min(1.0, t)) * self.total)


def slot(position, yaw, belt_point=None, belt_distance=None, **extra):
    s = {"Position": position, "RotationY": yaw}
    if belt_point is not None:
        s["BeltPoint"] = belt_point
        s["BeltDistance"] = belt_distance
    s.update(extra)
    return s


class BaseLayout:
    def __init__(self, base_id, name, area, bounds, belt_points):
        self.base_id = base_id
        self.name = name
        self.area = area
        self.bounds = bounds  # (xmin, zmin, xmax, zmax)
        self.belt = Belt(belt_points)
        self.slots = {}
        self.start_buildings = []
        self.connectors = []
        self.sites = []
        self.harvester_paths = []
        self.hints = []
        self.bug_waypoints = []
        self.bug_spawnpoints = []
        self.ufo_points = []
        self.belt_inserts = []

    def on_belt(self, kind, ts, side, offset=14.0, **extra):
        lst = self.slots.setdefault(kind, [])
        for t in ts:
            p, yaw, bp = self.belt.beside(t, side, offset)
            lst.append(slot(p, yaw, bp, self.belt.distance_of(t), **extra))
        return self

    def at(self, kind, positions, yaw=0.0, **extra):
        lst = self.slots.setdefault(kind, [])
        for (x, z) in positions:
            lst.append(slot(pt(x, z), yaw, **extra))
        return self

    def start(self, kind, x, z, yaw=0.0, **extra):
        b = {"Building": kind, "Position": pt(x, z), "RotationY": yaw}
        b.update(extra)
        self.start_buildings.append(b)
        return self

    def hint(self, slot_number, obj, path):
        """A fixed hint-target slot: what it is, and the scene path of the object the arrow and
        a tap on the hint reach (below the planet scene's roots)."""
        self.hints.append({"Slot": slot_number, "Object": obj, "Path": path})
        return self

    def grid_waypoints(self, spacing=28.0, margin=18.0):
        xmin, zmin, xmax, zmax = self.bounds
        pts = []
        z = zmin + margin
        while z <= zmax - margin + 1e-6:
            x = xmin + margin
            while x <= xmax - margin + 1e-6:
                pts.append(pt(x, z))
                x += spacing
            z += spacing
        self.bug_waypoints = pts
        # Spawn points at two opposite corners of the walk area.
        self.bug_spawnpoints = [pt(xmin + margin / 2, zmin + margin / 2), pt(xmax - margin / 2, zmax - margin / 2)]
        return self

    def ufo_hover(self):
        xmin, zmin, xmax, zmax = self.bounds
        w, h = xmax - xmin, zmax - zmin
        self.ufo_points = [pt(xmin + w * 0.3, zmin + h * 0.35), pt(xmin + w * 0.7, zmin + h * 0.4),
                           pt(xmin + w * 0.5, zmin + h * 0.7)]
        return self

    def ordered_buildings(self):
        """Belt-side buildings in the order their items meet the belt."""
        entries = []
        for kind in SLOT_KIND_ORDER:
            for i, s in enumerate(self.slots.get(kind, [])):
                if kind in BELT_KINDS and "BeltDistance" in s:
                    entries.append((s["BeltDistance"], SLOT_KIND_ORDER.index(kind), i, kind))
        entries.sort()
        return [{"Building": k, "Index": i} for (_, _, i, k) in entries]

    def to_json(self):
        xmin, zmin, xmax, zmax = self.bounds
        slot_lists = []
        for kind in SLOT_KIND_ORDER:
            if kind in self.slots:
                lst = [dict({"Index": i}, **s) for i, s in enumerate(self.slots[kind])]
                slot_lists.append({"Building": kind, "Slots": lst})
        unknown = set(self.slots) - set(SLOT_KIND_ORDER)
        if unknown:
            raise ValueError("slot kinds outside the mapping order: %s" % sorted(unknown))
        out = {
            "BaseID": self.base_id,
            "BaseName": self.name,
            "AreaUnlockId": self.area,
            "MinimapBoundsMin": pt(xmin, zmin),
            "MinimapBoundsMax": pt(xmax, zmax),
            "StartBuildings": self.start_buildings,
            "SlotLists": slot_lists,
            "MainBelt": {"Points": [pt(*p) for p in self.belt.points], "Length": r1(self.belt.total),
                         "SpotSize": 1.0, "EndsAt": "Storage", "ConnectingBelt": None,
                         "Inserts": self.belt_inserts},
            "OrderedBuildingList": self.ordered_buildings(),
            "Connectors": self.connectors,
            "ResourceSites": self.sites,
            "HarvesterPaths": self.harvester_paths,
            "BugWaypoints": self.bug_waypoints,
            "BugSpawnpoints": self.bug_spawnpoints,
            "UFOHoverPoints": self.ufo_points,
            "HintTargets": self.hints,
        }
        return out


def harvester_row(base, site_id, resource, site_pos, station_positions, yaw=0.0):
    """Harvester stations with a drive path from each station to a crystal field."""
    base.sites.append({"Id": site_id, "Resource": resource, "Position": pt(*site_pos), "Radius": 12.0,
                       "FieldType": "Infinte"})
    lst = base.slots.setdefault("HarvesterStation", [])
    for (x, z) in station_positions:
        index = len(lst)
        # The station unloads onto the belt point nearest to it.
        bp, dist = nearest_on_belt(base.belt, (x, z))
        lst.append(slot(pt(x, z), yaw, bp, dist, Site=site_id))
        mid = ((x + site_pos[0]) / 2.0, (z + site_pos[1]) / 2.0 + 6.0)
        base.harvester_paths.append({"Station": index, "Site": site_id,
                                     "Points": [pt(x, z), pt(*mid), pt(*site_pos)]})


def nearest_on_belt(belt, p, steps=400):
    best = None
    for i in range(steps + 1):
        t = i / steps
        (x, z), _ = belt.at(t)
        d = math.dist((x, z), p)
        if best is None or d < best[0]:
            best = (d, t, (x, z))
    _, t, (x, z) = best
    return pt(x, z), belt.distance_of(t)


def connector(base, kind, index_slot_pos, source, dest, dest_base, route, carries, has_robot=True, **extra):
    """A connector building of `base` that carries `carries` from `source` to
    the start region of `dest`'s main belt."""
    lst = base.slots.setdefault(kind, [])
    index = len(lst)
    x, z = index_slot_pos
    lst.append(slot(pt(x, z), 0.0))
    inserter, dist = nearest_on_belt(dest_base.belt, route[-1])
    c = {"Building": kind, "Index": index, "SourceBase": source, "ConnectedBase": dest,
         "HasRobot": has_robot, "ResourcesForGrab": carries,
         "Route": [pt(*p) for p in route] + [inserter], "OutgoingInserter": inserter}
    c.update(extra)
    base.connectors.append(c)
    dest_base.belt_inserts.append({"From": source, "Building": kind, "Index": index,
                                   "Point": inserter, "BeltDistance": dist})
    return c


def rect(xmin, zmin, xmax, zmax):
    return (xmin, zmin, xmax, zmax)


# --------------------------------------------------------------------------
# Planet 1: Zevuru 5. Four bases along one valley, west to east.

def planet_01():
    first = BaseLayout("FIRST_BASE", "First Base", 0, rect(20, 60, 285, 345),
                       [(40, 200), (245, 200)])
    first.start("Storage", 262, 200, 270.0).start("Dome", 150, 305, 180.0)
    first.on_belt("IronDriller", [0.05, 0.17, 0.29, 0.41, 0.53], -1)
    first.on_belt("IronMelter", [0.62, 0.74, 0.86], +1)
    first.on_belt("MachinePartsPress", [0.80, 0.94], -1)
    first.at("DroneHangar", [(70, 290)], 90.0)
    first.at("RadarStation1", [(245, 300)], 180.0, UnlockIndex=3)
    first.hint(10, "The wreck of the landing ship", "Planet_01/Wreck").hint(11, "First iron-driller plot of FIRST_BASE", "FIRST_BASE/Slots/IronDriller_0")
    first.hint(12, "First iron driller of FIRST_BASE", "FIRST_BASE/Buildings/IronDriller_0").hint(13, "First iron-melter plot of FIRST_BASE", "FIRST_BASE/Slots/IronMelter_0")
    first.hint(14, "Radar-station plot of FIRST_BASE", "FIRST_BASE/Slots/RadarStation1_0")
    # Slots 20 to 29 belong to the later planets' layouts there; the first planet uses them too.
    first.hint(20, "Second iron-driller plot of FIRST_BASE", "FIRST_BASE/Slots/IronDriller_1")
    first.hint(21, "Drone-hangar plot of FIRST_BASE", "FIRST_BASE/Slots/DroneHangar_0")
    first.hint(22, "Drone hangar of FIRST_BASE", "FIRST_BASE/Buildings/DroneHangar_0")
    first.ufo_hover()

    ridge = BaseLayout("BASE_01_02", "Crystal Ridge", 3, rect(300, 45, 525, 355),
                       [(315, 200), (500, 200)])
    ridge.start("Storage", 515, 200, 270.0).start("Dome", 410, 315, 180.0)
    ridge.on_belt("SulfurMiner", [0.06, 0.20, 0.34, 0.48], -1)
    harvester_row(ridge, "P1_BlueCrystalField", "BlueCrystal", (340, 300), [(340, 240), (380, 240)], 180.0)
    ridge.at("RadarStation2", [(480, 90)], 0.0, UnlockIndex=4)
    ridge.hint(15, "Radar-station plot of BASE_01_02", "BASE_01_02/Slots/RadarStation2_0")
    ridge.ufo_hover()

    oil = BaseLayout("BASE_01_03", "Oil Field", 4, rect(540, 45, 785, 355),
                     [(555, 200), (760, 200)])
    oil.start("Storage", 775, 200, 270.0).start("Dome", 700, 320, 180.0)
    oil.start("OilTankMain", 600, 300, 180.0)
    oil.at("OilJack", [(565, 330), (590, 340), (620, 340), (645, 330)], 180.0)
    oil.at("OilTankExtension", [(630, 295), (655, 295)], 180.0)
    oil.on_belt("Factory", [0.45, 0.62, 0.79], -1, 16.0)
    oil.at("RadarStation3", [(740, 80)], 0.0, UnlockIndex=5)
    oil.hint(16, "Radar-station plot of BASE_01_03", "BASE_01_03/Slots/RadarStation3_0").hint(17, "First factory plot of BASE_01_03", "BASE_01_03/Slots/Factory_0")
    oil.hint(19, "First factory of BASE_01_03", "BASE_01_03/Buildings/Factory_0")
    oil.ufo_hover()

    pad = BaseLayout("LAUNCH_PAD", "Launch Pad", 5, rect(805, 45, 985, 355),
                     [(820, 120), (935, 120)])
    pad.start("Storage", 950, 120, 270.0).start("Dome", 850, 300, 180.0)
    pad.at("SpaceCraft", [(895, 220)], 180.0)
    pad.hint(18, "Spacecraft plot of LAUNCH_PAD", "LAUNCH_PAD/Slots/SpaceCraft_0")
    pad.ufo_hover()

    # Sulfur and crystals leave the ridge near its storage for the refinery
    # belt of the oil field; the pipe brings barrels from the oil tank. A
    # connector's robot stands beside the last stretch of its source belt,
    # never past its end: an item there is credited to the storage before
    # the arm's swing reaches it.
    connector(ridge, "ConnectorBeltSD", (475, 170), "BASE_01_02", "BASE_01_03", oil,
              [(475, 170), (530, 150), (548, 185)], ["Sulfur", "BlueCrystal"])
    pipe_slot = (585, 262)
    oil.slots.setdefault("ConnectorPipe", []).append(slot(pt(*pipe_slot), 180.0))
    inserter, dist = nearest_on_belt(oil.belt, (575, 215))
    oil.connectors.append({"Building": "ConnectorPipe", "Index": 0, "SourceBase": "BASE_01_03",
                           "ConnectedBase": "BASE_01_03", "MainTankBase": "BASE_01_03",
                           "ResourcesForGrab": ["Oil"], "HasRobot": False,
                           "Route": [pt(600, 290), pt(*pipe_slot), inserter], "OutgoingInserter": inserter})
    oil.belt_inserts.append({"From": "BASE_01_03", "Building": "ConnectorPipe", "Index": 0, "Point": inserter,
                             "BeltDistance": dist})

    areas = [
        area(0, "Landing Site", rect(40, 95, 255, 315), "FIRST_BASE", unlock_on_startup=True),
        area(1, "First Base", rect(25, 55, 285, 350), "", tutorial="T00a_Hello1"),
        area(2, "Valley Road", rect(15, 40, 330, 365), "", tutorial="T00a_Hello1"),
        area(3, "Crystal Ridge", rect(15, 35, 530, 365), "BASE_01_02"),
        area(4, "Oil Field", rect(15, 35, 790, 365), "BASE_01_03"),
        area(5, "Launch Pad", rect(15, 35, 990, 365), "LAUNCH_PAD"),
    ]
    return planet("Planet_01", "Zevuru 5", "None", "FIRST_BASE", (1000, 400), (0, 0),
                  (150, 45, 160), areas, [first, ridge, oil, pad],
                  init_resources=[("IronOre", 20)], wreck=(95, 120),
                  ufo_spawn=[(-40, 380), (1040, 380), (500, 460)], bugs=False)


# --------------------------------------------------------------------------
# Planet 2: Cauthea Moon #3. Three bases stacked up the eastern side, the
# launch ridge tucked into the north-western corner.

def planet_02():
    shelf = BaseLayout("BASE_02_01", "Crystal Shelf", 0, rect(300, 20, 625, 255),
                       [(320, 130), (590, 130)])
    shelf.start("Storage", 607, 130, 270.0).start("Dome", 560, 225, 180.0)
    shelf.at("SolarPanels", [(330, 225), (360, 225), (390, 225), (420, 225)], 180.0)
    harvester_row(shelf, "P2_CrystalShelfField", "BlueCrystal", (400, 40), [(345, 95), (385, 95)], 0.0)
    shelf.on_belt("MachinePartsPress", [0.55, 0.75], +1)
    shelf.at("DroneHangar", [(470, 225)], 180.0)
    shelf.at("RadarStation1", [(600, 40)], 0.0, UnlockIndex=1)
    shelf.hint(20, "First solar-panel plot of BASE_02_01", "BASE_02_01/Slots/SolarPanels_0").hint(21, "First harvester plot of BASE_02_01", "BASE_02_01/Slots/HarvesterStation_0")
    shelf.ufo_hover()

    flats = BaseLayout("BASE_02_02", "Aluminium Flats", 1, rect(300, 270, 625, 465),
                       [(320, 365), (590, 365)])
    flats.start("Storage", 607, 365, 270.0).start("Dome", 560, 445, 180.0)
    flats.at("SolarPanels", [(320, 445), (345, 445), (370, 445), (395, 445)], 180.0)
    flats.on_belt("IronDriller", [0.04, 0.14, 0.24, 0.34], -1)
    flats.on_belt("IronMelter", [0.62, 0.74], -1)
    flats.on_belt("SulfurMiner", [0.08, 0.22, 0.36], +1)
    flats.at("DroneHangar", [(470, 445)], 180.0)
    flats.at("RadarStation2", [(610, 285)], 0.0, UnlockIndex=2)
    flats.hint(22, "Conveyor-link plot of BASE_02_02", "BASE_02_02/Slots/ConnectorBeltSD_0")
    flats.hint(28, "Conveyor-link building of BASE_02_02", "BASE_02_02/Buildings/ConnectorBeltSD_0")
    flats.ufo_hover()

    basin = BaseLayout("BASE_02_03", "Ammonia Basin", 2, rect(270, 480, 625, 705),
                       [(290, 590), (590, 590)])
    basin.start("Storage", 607, 590, 270.0).start("Dome", 590, 680, 180.0)
    basin.start("OilTankMain", 330, 510, 0.0)
    basin.at("SolarPanels", [(420, 690), (445, 690), (470, 690), (495, 690)], 180.0)
    harvester_row(basin, "P2_BasinField", "BlueCrystal", (300, 690), [(300, 630), (335, 630)], 180.0)
    basin.at("OilJack", [(285, 500), (305, 492), (355, 492), (375, 500)], 0.0)
    basin.at("OilTankExtension", [(400, 515), (425, 515)], 0.0)
    basin.on_belt("Factory", [0.45, 0.58, 0.71, 0.84], -1, 16.0)
    basin.at("RadarStation3", [(540, 690)], 180.0, UnlockIndex=3)
    basin.ufo_hover()

    ridge = BaseLayout("BASE_02_04", "Launch Ridge", 3, rect(20, 490, 240, 705),
                       [(40, 560), (205, 560)])
    ridge.start("Storage", 222, 560, 270.0).start("Dome", 60, 680, 180.0)
    ridge.at("SolarPanels", [(40, 510), (65, 510), (90, 510), (115, 510)], 0.0)
    ridge.on_belt("IronDriller", [0.10, 0.30], +1)
    ridge.on_belt("SulfurMiner", [0.20, 0.40], -1)
    ridge.at("SpaceCraft", [(150, 650)], 180.0)
    ridge.hint(23, "Spacecraft plot of BASE_02_04", "BASE_02_04/Slots/SpaceCraft_0")
    ridge.ufo_hover()

    connector(flats, "ConnectorBeltSD", (565, 395), "BASE_02_02", "BASE_02_03", basin,
              [(565, 395), (600, 450), (560, 520), (300, 560)], ["Aluminium", "Lithium"])
    pipe_slot = (310, 545)
    basin.slots.setdefault("ConnectorPipe", []).append(slot(pt(*pipe_slot), 0.0))
    inserter, dist = nearest_on_belt(basin.belt, (320, 575))
    basin.connectors.append({"Building": "ConnectorPipe", "Index": 0, "SourceBase": "BASE_02_03",
                             "ConnectedBase": "BASE_02_03", "MainTankBase": "BASE_02_03",
                             "ResourcesForGrab": ["Ammonia"], "HasRobot": False,
                             "Route": [pt(330, 510), pt(*pipe_slot), inserter], "OutgoingInserter": inserter})
    basin.belt_inserts.append({"From": "BASE_02_03", "Building": "ConnectorPipe", "Index": 0, "Point": inserter,
                               "BeltDistance": dist})

    areas = [
        area(0, "Crystal Shelf", rect(290, 10, 630, 262), "BASE_02_01", unlock_on_startup=True),
        area(1, "Aluminium Flats", rect(290, 10, 630, 472), "BASE_02_02"),
        area(2, "Ammonia Basin", rect(10, 10, 630, 712), "BASE_02_03"),
        area(3, "Launch Ridge", rect(10, 10, 630, 712), "BASE_02_04"),
    ]
    return planet("Planet_02", "Cauthea Moon #3", "SolarPanels", "BASE_02_01", (640, 720), (0, 0),
                  (460, 45, 140), areas, [shelf, flats, basin, ridge],
                  init_resources=[("BlueCrystal", 120)], wreck=None,
                  ufo_spawn=[(680, 60), (680, 700), (-40, 360)], bugs=False,
                  forbidden={"Orientation": "RightBottom", "BorderX": 250.0, "BorderZ": 475.0,
                             "UnlockBase": "BASE_02_04", "ActivateBase": "BASE_02_03", "OverridesX": {}})


# --------------------------------------------------------------------------
# Planet 3: Sadus 8. Two bases up the eastern side, the copper ridge across
# the north, the mercury lake in the middle west and the launch site in the
# south-western corner.

def planet_03():
    drop = BaseLayout("BASE_03_01", "Drop Zone", 0, rect(340, 20, 630, 240),
                      [(355, 120), (600, 120)])
    drop.start("Storage", 617, 120, 270.0).start("Dome", 590, 215, 180.0)
    drop.on_belt("IronDriller", [0.05, 0.18, 0.31, 0.44], -1)
    drop.on_belt("BugFarm", [0.62, 0.80], +1, 18.0)
    drop.at("DroneHangar", [(370, 215)], 180.0)
    drop.at("RadarStation1", [(610, 35)], 0.0, UnlockIndex=1)
    drop.at("NuclearPowerPlant", [(460, 215)], 180.0)
    drop.hint(24, "First uranium-driller plot of BASE_03_01", "BASE_03_01/Slots/IronDriller_0").hint(25, "Nuclear-plant plot of BASE_03_01", "BASE_03_01/Slots/NuclearPowerPlant_0")
    drop.grid_waypoints().ufo_hover()

    hollow = BaseLayout("BASE_03_02", "Fungal Hollow", 1, rect(340, 250, 630, 480),
                        [(355, 360), (600, 360)])
    hollow.start("Storage", 617, 360, 270.0).start("Dome", 600, 455, 180.0)
    hollow.on_belt("IronDriller", [0.05, 0.17], -1)
    harvester_row(hollow, "P3_HollowField", "PurpleCrystal", (380, 455), [(370, 400), (405, 400)], 180.0)
    hollow.on_belt("FermentationTank", [0.55, 0.68, 0.81], -1, 16.0)
    hollow.on_belt("BugFarm", [0.30, 0.42], -1, 18.0)
    hollow.at("RadarStation2", [(610, 265)], 0.0, UnlockIndex=2)
    hollow.at("NuclearSubPlant", [(470, 455), (510, 455)], 180.0)
    hollow.grid_waypoints().ufo_hover()

    ridge = BaseLayout("BASE_03_03", "Copper Ridge", 2, rect(8, 490, 630, 710),
                       [(30, 600), (600, 600)])
    ridge.start("Storage", 617, 600, 270.0).start("Dome", 600, 690, 180.0)
    ridge.on_belt("IronMelter", [0.36, 0.44, 0.52], -1)
    harvester_row(ridge, "P3_RidgeField", "PurpleCrystal", (120, 690), [(110, 640), (150, 640)], 180.0)
    ridge.on_belt("SulfurMiner", [0.04, 0.10, 0.16, 0.22], -1)
    ridge.on_belt("Factory", [0.72, 0.80, 0.88], -1, 16.0)
    ridge.at("RadarStation3", [(560, 505)], 0.0, UnlockIndex=3)
    ridge.at("NuclearSubPlant", [(300, 690), (340, 690)], 180.0)
    ridge.grid_waypoints().ufo_hover()

    lake = BaseLayout("BASE_03_04", "Mercury Lake", 3, rect(140, 240, 330, 480),
                      [(235, 252), (235, 465)])
    lake.start("Storage", 235, 474, 0.0).start("Dome", 305, 460, 270.0)
    lake.on_belt("IronDriller", [0.05, 0.15, 0.25], +1)
    lake.on_belt("MachinePartsPress", [0.45, 0.56, 0.67], +1)
    lake.on_belt("Factory", [0.78, 0.88, 0.98], +1, 16.0)
    lake.on_belt("MercuryMine", [0.05, 0.15, 0.25], -1)
    lake.on_belt("FermentationTank", [0.56, 0.66, 0.76], -1, 16.0)
    lake.on_belt("BugFarm", [0.35, 0.45], -1, 20.0)
    lake.at("RadarStation4", [(315, 255)], 0.0, UnlockIndex=4)
    lake.at("NuclearSubPlant", [(160, 460), (185, 460)], 90.0)
    lake.hint(26, "First mercury-mine plot of BASE_03_04", "BASE_03_04/Slots/MercuryMine_0")
    lake.hint(29, "Radar-station plot of BASE_03_04", "BASE_03_04/Slots/RadarStation4_0")
    lake.grid_waypoints(spacing=26.0).ufo_hover()

    launch = BaseLayout("BASE_03_05", "Launch Site", 4, rect(10, 20, 120, 480),
                        [(65, 40), (65, 180)])
    launch.start("Storage", 65, 192, 0.0).start("Dome", 95, 420, 270.0)
    launch.at("SpaceCraft", [(60, 320)], 90.0)
    launch.hint(27, "Spacecraft plot of BASE_03_05", "BASE_03_05/Slots/SpaceCraft_0")
    launch.grid_waypoints().ufo_hover()

    # Bioplastic and purple crystals from the hollow to the copper ridge.
    connector(hollow, "ConnectorBeltSD", (575, 390), "BASE_03_02", "BASE_03_03", ridge,
              [(575, 390), (620, 470), (560, 520), (420, 585)], ["Bioplastic", "PurpleCrystal"])

    areas = [
        area(0, "Drop Zone", rect(330, 10, 635, 248), "BASE_03_01", unlock_on_startup=True),
        area(1, "Fungal Hollow", rect(330, 10, 635, 488), "BASE_03_02"),
        area(2, "Copper Ridge", rect(5, 10, 635, 715), "BASE_03_03"),
        area(3, "Mercury Lake", rect(5, 10, 635, 715), "BASE_03_04"),
        area(4, "Launch Site", rect(5, 10, 635, 715), "BASE_03_05"),
    ]
    return planet("Planet_03", "Sadus 8", "Nuclear", "BASE_03_01", (640, 720), (0, 0),
                  (490, 45, 88), areas, [drop, hollow, ridge, lake, launch],
                  init_resources=[("Uranium", 150)], wreck=None,
                  ufo_spawn=[(690, 120), (690, 650), (-40, 650)], bugs=True,
                  forbidden={"Orientation": "RightTop", "BorderX": 165.0, "BorderZ": 490.0,
                             "UnlockBase": "BASE_03_05", "ActivateBase": "BASE_03_03",
                             "OverridesX": {"BASE_03_04": 130.0}})


def area(index, name, bounds, base, unlock_on_startup=False, tutorial=None):
    xmin, zmin, xmax, zmax = bounds
    return {"Index": index, "Name": name, "Base": base, "UnlockOnStartup": unlock_on_startup,
            "UnlockOnTutorialStep": tutorial or "None",
            "Min": pt(xmin, zmin), "Max": pt(xmax, zmax)}


def planet(pid, name, energy, start_base, terrain, offset, cam, areas, bases, init_resources, wreck,
           ufo_spawn, bugs, forbidden=None):
    out = {
        "PlanetID": pid,
        "DisplayName": name,
        "EnergyUsage": energy,
        "StartBase": start_base,
        "TerrainSize": pt(*terrain),
        "TerrainOffset": [r1(offset[0]), 0.0, r1(offset[1])],
        "CameraStartPosition": [r1(cam[0]), r1(cam[1]), r1(cam[2])],
        "CamZoomMax": 50.0,
        "AdBoostPossible": True,
        "InitResources": [{"Resource": r, "Amount": a} for (r, a) in init_resources],
        "Wreck": None if wreck is None else {"Position": pt(*wreck), "HintTarget": 10, "Reward": {"IronOre": 20}},
        "HasBugSpawner": bugs,
        "UFOSpawnPoints": [pt(*p) for p in ufo_spawn],
        "ForbiddenArea": forbidden,
        "Areas": areas,
        "Bases": [b.to_json() for b in bases],
    }
    return out


def all_planets():
    return [planet_01(), planet_02(), planet_03()]
