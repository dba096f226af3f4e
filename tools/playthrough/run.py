#!/usr/bin/env python3
"""Plays `korvel --headless` the way a player does, through `--state` and `--script` only.

    python3 tools/playthrough/run.py --seed 1 [--korvel PATH] [--data-dir DIR] [--planets 1]

Each decision is one short run of the game (a "turn"): the bot reads the state the last run
printed, writes a script of taps, clicks, focus drags and back presses on what that state showed
(following the tutorial's "@hint", claiming quests, buying and upgrading by a simple rule,
collecting what pops up), and runs the game on it. Turns add up to online sessions; between
sessions the bot is away for hours, which is one restart with a larger --clock-offset.

It stops with exit 0 when the planets asked for are done (the last launch, or the first planet's
tutorial finished when the launch cannot be reached), and with exit 1 and a stall report naming
the stall otherwise: no new purchase, unlock, quest or tutorial step in N decisions, a run that
failed, a popup that never closes, or an error line in the game's log. It prints one table per
planet. Python standard library only.
"""

import argparse
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

OFFLINE_CLOSE = "Interface/Popups/OfflineProductionPopup/CloseButton"
QUEST_BUTTON = "Interface/HUD/MainButtons/QuestButton"
EVENT_BUTTON = "Interface/HUD/EventButton"
ANOMALY_START = "Interface/Popups/AnomalyPopup/StartButton"
BUY_BUTTON = "Interface/Popups/BuyBuildingPopup/BuyButtonBuy"
NOT_NOW = "Interface/Popups/BuyBuildingPopup/BuyButtonNotNow"
T2_MENU = "Interface/Menus/BuildingHudMenuT2"
# The upgrade button of the menu each type of building opens.
UPGRADE_BUTTONS = {
    "ProductionTier1": "Interface/Menus/BuildingHudMenuT1/Sections/UpgradePanel/UpgradeButton",
    "ProductionTier2": T2_MENU + "/Sections/UpgradePanel/UpgradeButton",
    "ProductionHarvester": "Interface/Menus/HarvesterStationMenu/Sections/UpgradePanel/UpgradeButton",
    "ProductionBugFarm": "Interface/Menus/BugFarmMenu/Sections/UpgradePanel/UpgradeButton",
    "DroneHangar": "Interface/Menus/DroneHangarMenu/UpgradePanel/UpgradeButton",
    "Energy": "Interface/Menus/PowerPlantMenu/UpgradePanel/UpgradeButton",
}
SPACECRAFT_MENU = "Interface/Menus/SpacecraftMenu"
PLANET_CHOICE = "Interface/Popups/PlanetSelectionPopup/PlayPlanet_%02d"
DRONE_REWARD_BUTTON = "Interface/HUD/NotificationButtons/DroneRewardButton"
DRONE_REWARDS_CLOSE = "Interface/Popups/DroneRewardsPopup/CloseButton"
DRONE_MISSION = "Interface/Menus/DroneHangarMenu/Missions/%sMissionButton"
ROBOT_ARM_BUY = T2_MENU + "/Sections/RobotArm/RobotArmPriceDisplay/RobotArmBuyButton"
CONNECTOR_ROW = "Interface/Menus/ConnectorRobotMenu/EntryParent/Entry%d/RatioSlider/Handle"
OIL_TANK_STORE = "Interface/Menus/OilTankMenu/Fill/StoreButton"
OIL_TANK_UPGRADE = "Interface/Menus/OilTankMenu/UpgradePanel/UpgradeButton"
CHOOSE_RECIPE = T2_MENU + "/Sections/Recipe/ChooseRecipeButton"
RECIPE_ENTRY = "Interface/Popups/RecipePopup/EntryParent/%s"
RECIPE_OK = "Interface/Popups/RecipePopup/CloseButton"
FEED_ALL = "Interface/Menus/BugFarmMenu/Sections/FeedAll/UpgradeAllButton"


# Lines of the log that every start prints today and that say nothing about the play.
KNOWN_LOG_ERRORS = []


class Stall(Exception):
    """The play cannot go on; the text names why."""


def log_errors(text):
    out = []
    for line in text.splitlines():
        if line.startswith("[E]") and not any(p.search(line) for p in KNOWN_LOG_ERRORS):
            out.append(line)
    return out


class Game:
    """Runs the executable on one data folder; each run is one turn."""

    def __init__(self, exe, data_dir, seed):
        self.exe, self.data_dir, self.seed = exe, data_dir, seed
        self.clock_offset = 0
        self.runs = 0
        self.wall = 0.0

    def run(self, seconds, actions):
        self.runs += 1
        script = os.path.join(self.data_dir, "bot_script.json")
        with open(script, "w") as f:
            json.dump(actions, f)
        args = [self.exe, "--headless", "--seconds", "%g" % seconds, "--data-dir", self.data_dir, "--state",
                "--script", script, "--clock-offset", str(int(self.clock_offset))]
        if self.seed is not None:
            args += ["--seed", str(self.seed + self.runs)]
        started = time.monotonic()
        try:
            proc = subprocess.run(args, capture_output=True, text=True)
        except OSError as e:
            raise Stall("the game could not start on turn %d: %s" % (self.runs, e))
        self.wall += time.monotonic() - started
        with open(os.path.join(self.data_dir, "bot_last_run.log"), "w") as f:
            f.write(proc.stderr)
        with open(os.path.join(self.data_dir, "bot_last_state.json"), "w") as f:
            f.write(proc.stdout)
        if proc.returncode != 0:
            tail = "\n".join(proc.stderr.splitlines()[-8:])
            raise Stall("the game exited %d on turn %d:\n%s" % (proc.returncode, self.runs, tail))
        try:
            state = json.loads(proc.stdout)
        except ValueError:
            raise Stall("the game printed no state on turn %d" % self.runs)
        return state, proc.stderr


def bought(state):
    # A power plant's upgrades are its own: its level is the plant's, not the kind's.
    return [(b["id"], b["path"], b.get("plantLevel", b.get("level", 1))) for base in state.get("bases", [])
            if base.get("enabled")
            for b in base.get("buildings", []) if b.get("id") not in ("Storage", "Dome", "OilTankMain")]


def open_slots(state):
    return [(s["building"], s["path"]) for base in state.get("bases", []) if base.get("enabled")
            for s in base.get("slots", []) if not s.get("bought")]


def clickable(state):
    return {c["path"] for c in state.get("clickable", [])}


def data_root():
    """The game's data folder: KORVEL_DATA when set (as the game reads it), else the checkout's."""
    return os.environ.get("KORVEL_DATA") or os.path.join(ROOT, "data")


def load_content(name):
    with open(os.path.join(data_root(), "content", name + ".json"), encoding="utf-8") as f:
        return json.load(f)


class Content:
    """What the game's own content texts tell a player: what each building makes from what, what
    the spacecraft needs, which recipe a factory of a base is meant for."""

    def __init__(self):
        self.buildings = load_content("buildings")
        self.recipes = {r["ID"]: r for lst in load_content("productionrecipes").values() for r in lst}
        self.kind_recipes = {k: [r["ID"] for r in lst] for k, lst in load_content("productionrecipes").items()}
        self.upgrades = load_content("upgraderewards")
        sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
        from economy import calc  # the price formulas the game evaluates
        self.calc = calc
        try:
            import pacing  # the content's own guide: which factory recipes each base is laid out for
            self.plans = pacing.PLANS
        except Exception:  # noqa: BLE001 -- without the guide the bot picks recipes by demand alone
            self.plans = {}

    def kinds(self, planet):
        return self.buildings.get(planet, {})

    def tier2(self, planet):
        return {k for k, d in self.kinds(planet).items() if d.get("Type") == "ProductionTier2"}

    def fuel(self, planet):
        return (self.kinds(planet).get("SpaceCraft") or {}).get("Fuel") or {}

    def choices(self, planet, kind):
        """The recipes a building of that kind can run on that planet."""
        d = self.kinds(planet).get(kind) or {}
        default = d.get("DefaultRecipe")
        if not default:
            return []
        if not d.get("ChoosableRecipe"):
            return [default]
        prefix = default.split("_")[0] + "_" if default.startswith("P") and "_" in default[:3] else ""
        return [r for r in self.kind_recipes.get(kind, [])
                if (r.startswith(prefix) if prefix else not re.match(r"P\d_", r))]

    def makers(self, planet):
        """resource -> [(kind, recipe)] of what the planet's buildings can make."""
        out = {}
        for kind in self.kinds(planet):
            for rid in self.choices(planet, kind):
                r = self.recipes.get(rid)
                if r:
                    out.setdefault(r["ProducedItem"], []).append((kind, rid))
        return out

    def chain(self, planet, wanted):
        """The kinds that make the wanted resources, and the kinds that make their inputs."""
        makers = self.makers(planet)
        kinds, seen, todo = set(), set(), list(wanted)
        while todo:
            res = todo.pop()
            if res in seen:
                continue
            seen.add(res)
            for kind, rid in makers.get(res, []):
                kinds.add(kind)
                todo.extend((self.recipes[rid].get("ConsumedItems") or {}).keys())
        return kinds

    def build_cost(self, planet, state, base, kind):
        """What the next building of a kind costs on a base, from the content's price formulas (the
        price the buy popup shows)."""
        d = self.kinds(planet).get(kind) or {}
        owned = [b for bs in state.get("bases", []) for b in bs.get("buildings", [])
                 if b.get("id") == kind and (d.get("CalcCostOverAllBases") or b["path"].startswith(base + "/"))]
        return {r: int(self.calc(f, len(owned))) for r, f in (d.get("Costs") or {}).items()}

    def upgrade_cost(self, planet, kind, level):
        path = self.upgrades.get(planet, {}).get(kind) or {}
        return {r: int(self.calc(f, level)) for r, f in (path.get("Costs") or {}).items()}

    def planned_recipe(self, planet, base, kind, index):
        lst = (self.plans.get(planet) or {}).get("recipes", {}).get((base, kind))
        return lst[index % len(lst)] if lst else None


# An upgrade is bought beside the guide's goals when each of its costs is at most this share of
# what the goals leave free (as the guide's own player does).
SPARE_SHARE = 0.25
# Upgrade presses in one visit of a building's menu.
MAX_PRESSES = 12


class Guide:
    """The content's own guide to a planet (tools/content/pacing.py `PLANS`): phases of goals, each
    ("build", base, kind, count), ("level", kind, level), ("npp", level) or ("fuel",), worked
    through in order as a player follows a walkthrough."""

    def __init__(self, plan):
        self.plan = plan or {}
        self.phases = self.plan.get("phases") or []

    @staticmethod
    def view(s):
        """(counts per (base, kind), level per kind, the power plant's own level) as the state shows."""
        counts, levels, plant = {}, {}, 1
        for base in s.get("bases", []):
            for b in base.get("buildings", []):
                key = (base["id"], b["id"])
                counts[key] = counts.get(key, 0) + 1
                levels[b["id"]] = max(levels.get(b["id"], 1), b.get("level", 1))
                if b["id"] == "NuclearPowerPlant":
                    plant = max(plant, b.get("plantLevel", 1))
        return counts, levels, plant

    @staticmethod
    def met(goal, view, s):
        counts, levels, plant = view
        if goal[0] == "build":
            return counts.get((goal[1], goal[2]), 0) >= goal[3]
        if goal[0] == "level":
            return levels.get(goal[1], 1) >= goal[2]
        if goal[0] == "npp":
            return plant >= goal[1]
        if goal[0] == "fuel":
            craft = (s.get("spacecraft") or [None])[0]
            return bool(craft) and all(line["filled"] >= line["need"] for line in craft.get("fuel", {}).values())
        return True

    def phase(self, s):
        """(index of the phase at work, its goals not met yet); past the last phase: (len, [])."""
        view = self.view(s)
        for i, goals in enumerate(self.phases):
            open_goals = [g for g in goals if not self.met(g, view, s)]
            if open_goals:
                return i, open_goals
        return len(self.phases), []

    def recipe(self, base, kind, index):
        lst = self.plan.get("recipes", {}).get((base, kind))
        return lst[index % len(lst)] if lst else None


class Bot:
    def __init__(self, game, args, content):
        self.game, self.args, self.content = game, args, content
        self.t2_index = 0
        self.launch_tried = None
        self.recipes_set = {}
        self.connectors_set = {}
        self.step_seen = (None, 0.0)
        self.stall_text = None
        self.first_planet = None
        self.series = []
        self.state = None
        self.turn = 0
        self.idle_turns = 0
        self.solved_steps = []
        self.claimed = set()
        self.seen_quests = set()
        self.signature = None
        self.popup_turns = 0
        self.skipped_taps = 0
        self.try_index = 0
        self.planets = {}
        self.planet = None
        self.log_text = ""
        self.tried = {}
        self.failed = {}
        self.upgrading = None
        self.last_turn_of_session = False
        self.step_turns = 0
        self.last_step = None
        self.guides = {p: Guide(plan) for p, plan in content.plans.items()}
        self.phase_seen = {}
        self.stock_top = {}
        self.recipe_tries = {}

    # ---- bookkeeping --------------------------------------------------------------------------
    def record(self, state, log, online_seconds):
        solved_before = len(self.solved_steps)
        p = state.get("planet") or "?"
        self.first_planet = self.first_planet or p
        if self.planet and p != self.planet and self.planet in self.planets:
            # The launch took the game to the next planet.
            done = self.planets[self.planet]
            done["launched"] = (done["online"] + done["away"]) / 3600.0
        row = self.planets.setdefault(p, {"online": 0.0, "away": 0.0, "sessions": 0, "wall": 0.0,
                                          "gems_earned": 0, "gems_spent": 0, "bases": {}, "turns": 0,
                                          "_gems": None, "_wall0": self.game.wall})
        row["online"] += online_seconds
        row["turns"] += 1
        row["wall"] = self.game.wall - row["_wall0"]
        gems = state.get("wallet", {}).get("Premium")
        if gems is not None:
            if row["_gems"] is not None:
                if gems > row["_gems"]:
                    row["gems_earned"] += gems - row["_gems"]
                else:
                    row["gems_spent"] += row["_gems"] - gems
            row["_gems"] = gems
        for base in state.get("bases", []):
            if base.get("unlocked") and base["id"] not in row["bases"]:
                row["bases"][base["id"]] = (row["online"] + row["away"]) / 3600.0
        self.planet = p
        for line in log.splitlines():
            m = re.search(r"Tutorial step solved: (\S+)", line)
            if m and m.group(1) not in self.solved_steps:
                self.solved_steps.append(m.group(1))
            if "skipped (optional)" in line:
                self.skipped_taps += 1
                for path in self.tried:
                    if line.endswith(path):
                        self.failed[path] = self.turn
        active = {q["id"] for q in state.get("quests", [])}
        step = (state.get("tutorial") or {}).get("step")
        # Steps solved again after a restart do not count: only a step never solved before does.
        self.step_turns = self.step_turns + 1 if step and len(self.solved_steps) == solved_before else 0
        self.last_step = step
        self.claimed |= self.seen_quests - active
        self.seen_quests |= active

    def progressed(self, state):
        sig = (len(bought(state)), sum(level for _, _, level in bought(state)), len(self.claimed),
               len(self.solved_steps), sum(1 for b in state.get("bases", []) if b.get("unlocked")),
               state.get("planet"),
               sum(line["filled"] for c in state.get("spacecraft") or [] for line in c.get("fuel", {}).values()))
        moved = sig != self.signature
        self.signature = sig
        return moved

    # ---- the plan of one turn -----------------------------------------------------------------
    def plan(self, seconds):
        s = self.state or {}
        acts = []

        def at(t, do, target=None, **extra):
            a = {"at": round(t, 2), "do": do}
            if target is not None:
                a["target"] = target
                a["optional"] = True
            a.update(extra)
            acts.append(a)

        t = 2.0
        at(t, "tap", OFFLINE_CLOSE)
        t += 0.5
        if (s.get("planetSelection") or {}).get("open"):
            # A launch that ended with the choice of planets still open: the next planet.
            at(t, "click", PLANET_CHOICE % (self.planet_number() + 1))
            t += 1.0
        # The tutorial first: its hints name the next thing to do.
        for _ in range(12):
            at(t, "tap", "@hint")
            t += 0.5
        # While a hint shows, the hints alone lead (other taps would close the menus of its tour).
        showing = (s.get("tutorial") or {}).get("state") in ("IsShowing", "WaitingForShow")
        # A hint the taps have not got past for a few decisions does not hold the rest of the play.
        if showing and self.step_turns < 3:
            while t < seconds - 1.0:
                at(t, "tap", "@hint")
                t += 0.5
            return acts, seconds + 1.0
        # Put away what the hints left open (a popup or menu a hint waits in).
        at(t, "back")
        at(t + 0.5, "back")
        t += 1.0
        # Drones back home: take what they brought.
        at(t, "tap", DRONE_REWARD_BUTTON)
        at(t + 0.8, "tap", DRONE_REWARDS_CLOSE)
        t += 1.4
        # Random events: the button and the popup's start.
        at(t, "tap", EVENT_BUTTON)
        at(t + 0.8, "tap", ANOMALY_START)
        t += 1.6
        for g in s.get("gems", []) or []:
            if isinstance(g, dict) and g.get("path"):
                at(t, "tap", g["path"])
                t += 0.3
        for b in (s.get("bugs") or [])[:6]:
            if isinstance(b, dict) and b.get("path"):
                at(t, "focus", b["path"])
                at(t + 0.2, "tap", b["path"])
                t += 0.8
        ufo = s.get("ufo") or {}
        if isinstance(ufo, dict) and ufo.get("flying") and ufo.get("path"):
            at(t, "tap", ufo["path"])
            t += 0.3
        # Quests: open the menu and claim what the last look showed claimable.
        claims = [q for q in s.get("quests", []) if q.get("claimable")]
        if claims:
            at(t, "tap", QUEST_BUTTON)
            t += 1.5
            for q in claims:
                if q.get("path"):
                    at(t, "tap", q["path"])
                    t += 0.8
            at(t, "back")
            t += 1.0
        planet = s.get("planet") or "Planet_01"
        wanted = self.wanted(s)
        chain = self.content.chain(planet, wanted)
        # The spacecraft first once it stands: each fill pays what the wallet holds of that fuel.
        craft = (s.get("spacecraft") or [None])[0]
        if craft:
            self.tried[craft["path"]] = self.turn
            at(t, "focus", craft["path"])
            at(t + 0.2, "tap", craft["path"])
            k = 0
            for fuel, line in craft.get("fuel", {}).items():
                if line["filled"] < line["need"]:
                    at(t + 1.2 + 0.3 * k, "click", "%s/FuelEntries/Fuel_%s/FillButton" % (SPACECRAFT_MENU, fuel))
                    k += 1
            if all(line["filled"] + s.get("wallet", {}).get(fuel, 0) >= line["need"]
                   for fuel, line in craft.get("fuel", {}).items()):
                at(t + 3.2, "click", SPACECRAFT_MENU + "/LaunchButton")
                at(t + 14, "click", PLANET_CHOICE % (self.planet_number() + 1))
                self.launch_tried = self.turn
                t += 16
            else:
                at(t + 1.4 + 0.3 * k, "back")
                t += 2.0 + 0.3 * k
        guide = self.guides.get(planet)
        guided = bool(guide and guide.phases and not self.off_plan())
        if guided:
            t = self.guided(s, t, at, planet, guide, craft)
        else:
            t = self.general_rule(s, t, at, planet, wanted, chain, craft)
        t = self.feed_bugs(s, t, at, planet)
        # Send idle drones out: the long trip when the player goes away next, else the short one.
        for d in s.get("drones", []) or []:
            if isinstance(d, dict) and d.get("mission") == "None" and d.get("hangar"):
                at(t, "focus", d["hangar"])
                at(t + 0.2, "tap", d["hangar"])
                at(t + 1.2, "click", DRONE_MISSION % ("Long" if self.last_turn_of_session else "Short"))
                at(t + 1.8, "back")
                t += 2.4
        # Oil tanks: what the jacks pumped goes into the storage only by the tank's store button;
        # its upgrade (the pipe's rate) is in the same menu.
        for base in s.get("bases", []):
            if not base.get("enabled"):
                continue
            for b in base.get("buildings", []):
                if b.get("id") == "OilTankMain":
                    at(t, "focus", b["path"])
                    at(t + 0.2, "tap", b["path"])
                    at(t + 1.2, "click", OIL_TANK_STORE)
                    for k in range(0 if guided else 2):
                        at(t + 1.6 + 0.4 * k, "click", OIL_TANK_UPGRADE)
                    at(t + 2.6, "back")
                    t += 3.2
        # Connector belts move nothing until their sliders say how much of each kind to take: all
        # of it, set once per connector (and again now and then, as a player checks).
        for kind, path, _ in bought(s):
            if kind.startswith("ConnectorBelt") and self.turn - self.connectors_set.get(path, -99) >= 40:
                self.connectors_set[path] = self.turn
                at(t, "focus", path)
                at(t + 0.2, "tap", path)
                for row in range(3):
                    at(t + 1.5 + 0.8 * row, "drag", CONNECTOR_ROW % row, by=[800, 0], duration=0.5)
                at(t + 4.2, "back")
                t += 4.8
        # Tier-2 buildings that need a hand, three a turn in turn: the recipe they are meant for,
        # a robot arm as soon as the gems pay it, and their stocks filled by hand until an arm
        # feeds them. One with its arm and its recipe is left alone.
        # An armed one whose stocks run low (its arm takes less from the belt than it uses) is
        # topped up from the storage too, the makers of short fuel first.
        tier2 = self.content.tier2(planet)
        boards = {x.get("building"): x.get("stocks") or {} for x in s.get("billboards", [])}
        short = self.wanted(s)
        t2 = []
        for b in self.tier2_buildings(s):
            if b["id"] in tier2 and self.may_try(b["path"]):
                recipe = self.recipe_for(s, b)
                low = self.runs_low(b["path"], boards.get(b["path"]), s.get("wallet", {}))
                if recipe or not b.get("robotArm"):
                    t2.append((0 if recipe else 1, b, recipe))
                elif low:
                    makes = self.content.recipes.get(b.get("recipe"), {}).get("ProducedItem")
                    t2.append((2 if makes in short else 3, b, None))
        # Recipe changes first (two at most), the rest in turn, so a building whose change does
        # not take holds none of the others back.
        first = [x for x in t2 if x[0] == 0][:2]
        rest = sorted([x for x in t2 if x not in first], key=lambda x: x[0])
        if rest:
            k = self.t2_index % len(rest)
            rest = rest[k:] + rest[:k]
        for _, b, recipe in (first + rest)[:3]:
            path = b["path"]
            at(t, "focus", path)
            at(t + 0.2, "tap", path)
            if recipe:
                self.recipes_set[path] = recipe
                self.recipe_tries[path] = (recipe, self.turn)
                at(t + 1.2, "click", CHOOSE_RECIPE)
                at(t + 2.2, "click", RECIPE_ENTRY % recipe)
                at(t + 2.6, "click", RECIPE_OK)
                t += 2.4
            if not b.get("robotArm"):
                at(t + 1.2, "click", ROBOT_ARM_BUY)
            for i in (1, 2):
                at(t + 1.5 + 0.3 * i, "click", "%s/Sections/Storage%d/FillButton%d" % (T2_MENU, i, i))
            at(t + 2.6, "back")
            t += 3.2
        self.t2_index += 3
        # The rest of the turn follows the hints.
        while t < seconds - 3.5:
            at(t, "tap", "@hint")
            t += 0.5 if t < 40 else 5.0
        # End with the quest menu open when a quest waits, so the state shows its claim buttons.
        if any(q.get("claimable") and not q.get("path") for q in s.get("quests", [])) or not claims:
            at(seconds - 3.0, "tap", QUEST_BUTTON)
        # Focus drags hold the script's clock: room for them (a trip across the planet takes a
        # dozen drags of about half a second).
        focuses = sum(1 for a in acts if a["do"] == "focus")
        return acts, max(seconds, t + 4) + 10 + 8 * focuses

    def buy_plot(self, at, t, path):
        """Taps a plot and its buy popup's Buy (Not now closes a popup the wallet cannot pay);
        returns the time after."""
        self.tried[path] = self.turn
        at(t, "focus", path)
        at(t + 0.2, "tap", path)
        at(t + 1.2, "tap", BUY_BUTTON)
        at(t + 2.0, "tap", NOT_NOW)
        return t + 2.6

    def general_rule(self, s, t, at, planet, wanted, chain, craft):
        """Buys and upgrades by a rule of thumb, for what no guide covers; returns the time the
        actions reach."""
        # Buy: the open plots of the unlocked bases. What unlocks the next base or makes a fuel
        # that is short comes first, then the kinds owned least; a few a turn.
        owned = {}
        for kind, _, _ in bought(s):
            owned[kind] = owned.get(kind, 0) + 1
        slots = [ks for ks in open_slots(s) if self.may_try(ks[1])]

        # What the next unlocks and the spacecraft's fuel still need: upgrades and plots outside the
        # short chain do not spend it.
        reserve = {}
        for base in s.get("bases", []):
            if not base.get("enabled"):
                continue
            for slot in base.get("slots", []):
                kind = slot["building"]
                if not slot.get("bought") and (kind.startswith("RadarStation") or kind == "SpaceCraft"):
                    for r, a in self.content.build_cost(planet, s, base["id"], kind).items():
                        reserve[r] = max(reserve.get(r, 0), a)
        if craft:
            for r, line in craft.get("fuel", {}).items():
                reserve[r] = reserve.get(r, 0) + max(0, line["need"] - line["filled"])
        wallet = s.get("wallet", {})

        def spares(cost):
            return all(wallet.get(r, 0) - a >= reserve.get(r, 0) for r, a in cost.items() if r in reserve)

        energy = s.get("energy") or {}
        low_power = energy.get("used", 0) > 0 and energy.get("available", 0) < 10
        kinds = self.content.kinds(planet)

        def buy_rank(i):
            kind = slots[i][0]
            unlock = kind.startswith("RadarStation") or kind in ("SpaceCraft", "ConnectorBeltSD", "ConnectorPipe")
            if low_power and (kinds.get(kind) or {}).get("Type") == "Energy":
                # Without power the game refuses every other building: the power plant first.
                return (-1, owned.get(kind, 0), i)
            return (0 if unlock else 1 if kind in chain else 2, owned.get(kind, 0), i)

        order = [i for i in sorted(range(len(slots)), key=buy_rank)
                 if buy_rank(i)[0] < 2 or spares(self.content.build_cost(planet, s, slots[i][1].split("/")[0],
                                                                         slots[i][0]))]
        for _, path in [slots[i] for i in order[:3]]:
            t = self.buy_plot(at, t, path)
        # Upgrade: one building that makes what is short (lowest level first), and one of all the
        # others in turn, lowest level first, so one the wallet cannot pay holds none back.
        kinds = self.content.kinds(planet)
        button = {k: UPGRADE_BUTTONS.get(d.get("Type")) for k, d in kinds.items()}
        levels = sorted([b for b in bought(s) if self.may_try(b[1]) and button.get(b[0]) and
                         (b[0] in chain or spares(self.content.upgrade_cost(planet, b[0], b[2])))],
                        key=lambda b: (b[2], b[1]))
        picks = []
        energy = s.get("energy") or {}
        if energy.get("used", 0) > 0 and energy.get("available", 0) <= 0:
            # Short of power: the power plants come first.
            picks += [b for b in levels if kinds[b[0]].get("Type") == "Energy"][:1]
        # The makers of what is short themselves before the makers of their inputs (a melter that
        # eats the copper a radar station needs is not the first to grow).
        direct = {kind for res in wanted for kind, _ in self.content.makers(planet).get(res, [])}
        short = [b for b in levels if b[0] in direct] or [b for b in levels if b[0] in chain]
        if short:
            picks.append(short[0])
        if levels:
            picks.append(levels[self.try_index % len(levels)])
            self.try_index += 1
        self.upgrading = []
        for kind, path, level in {p[1]: p for p in picks}.values():
            self.tried[path] = self.turn
            self.upgrading.append((path, level))
            at(t, "focus", path)
            at(t + 0.2, "tap", path)
            for k in range(3):
                at(t + 1.2 + 0.4 * k, "tap", button[kind])
            at(t + 2.8, "back")
            t += 3.4
        return t

    def off_plan(self):
        """A guide that has led nowhere for a while yields a turn to the rule of thumb."""
        return self.idle_turns >= 8 and self.idle_turns % 2 == 0

    def guided(self, s, t, at, planet, guide, craft):
        """Buys and upgrades what the guide's phase at work asks for, then spends what the goals
        leave free on upgrades; returns the time the actions reach."""
        kinds = self.content.kinds(planet)
        wallet = dict(s.get("wallet", {}))
        index, goals = guide.phase(s)
        if self.phase_seen.get(planet, -1) < index:
            self.phase_seen[planet] = index
            row = self.planets.get(planet)
            hours = (row["online"] + row["away"]) / 3600.0 if row else 0.0
            if row is not None:
                for k in range(index):
                    row.setdefault("phases", {}).setdefault(k, hours)
            if self.args.verbose:
                print("  %s: phase %d of the guide at %.2f h" % (planet, index, hours), flush=True)
        view = guide.view(s)
        counts, levels, plant = view
        enabled = {b["id"] for b in s.get("bases", []) if b.get("enabled")}
        energy = s.get("energy") or {}
        power = [energy.get("available", 0)]
        plots = {}
        for base in s.get("bases", []):
            if base["id"] in enabled:
                for slot in base.get("slots", []):
                    if not slot.get("bought") and self.may_try(slot["path"]):
                        plots.setdefault((base["id"], slot["building"]), []).append(slot["path"])
        owned = {}
        for kind, path, _ in bought(s):
            owned.setdefault(kind, []).append(path)

        def affordable(cost):
            return all(wallet.get(r, 0) >= a for r, a in cost.items())

        def pay(cost):
            for r, a in cost.items():
                wallet[r] = wallet.get(r, 0) - a

        buys, presses = [], {}

        def buy(base, kind):
            # One of a kind and base a turn: the next one's price follows from the state.
            if not plots.get((base, kind)) or any(p.startswith(base + "/") and kind in p for p in buys):
                return False
            usage = (kinds.get(kind) or {}).get("EnergyUsage", 0) or 0
            if usage > 0 and power[0] < usage:
                buy_power()
                return False
            cost = self.content.build_cost(planet, s, base, kind)
            if not affordable(cost):
                return False
            pay(cost)
            power[0] -= usage
            buys.append(plots[(base, kind)].pop(0))
            return True

        def buy_power():
            for kind in ("SolarPanels", "NuclearSubPlant"):
                if kind in kinds:
                    for base in [b["id"] for b in s.get("bases", []) if b["id"] in enabled]:
                        if plots.get((base, kind)):
                            if buy(base, kind):
                                power[0] += kinds[kind].get("EnergyProvision", 0)
                            return
            if "NuclearPowerPlant" in kinds and owned.get("NuclearPowerPlant"):
                level_up("NuclearPowerPlant", plant + presses.get("NuclearPowerPlant", 0) + 1)

        def level_up(kind, target, share=None, reserved=None):
            paths = owned.get(kind)
            if not paths or not self.may_try(paths[0]) or not self.upgrade_button(kind, kinds):
                return
            start = plant if kind == "NuclearPowerPlant" else levels.get(kind, 1)
            while start + presses.get(kind, 0) < target and presses.get(kind, 0) < MAX_PRESSES:
                cost = self.content.upgrade_cost(planet, kind, start + presses.get(kind, 0))
                if not cost:
                    return
                if share is not None:
                    if not all((wallet.get(r, 0) - reserved.get(r, 0)) * share >= a for r, a in cost.items()):
                        return
                elif not affordable(cost):
                    return
                pay(cost)
                presses[kind] = presses.get(kind, 0) + 1

        for g in goals:
            if g[0] == "build" and g[1] in enabled:
                buy(g[1], g[2])
            elif g[0] == "level":
                level_up(g[1], g[2])
            elif g[0] == "npp":
                level_up("NuclearPowerPlant", g[1])
        # What the goals still save up for: the plots of this phase and the spacecraft's fuel.
        reserved = {}
        for g in goals:
            if g[0] == "build" and g[1] in enabled and plots.get((g[1], g[2])):
                for r, a in self.content.build_cost(planet, s, g[1], g[2]).items():
                    reserved[r] = reserved.get(r, 0) + a
            if g[0] == "fuel" and craft:
                for r, line in craft.get("fuel", {}).items():
                    reserved[r] = reserved.get(r, 0) + max(0, line["need"] - line["filled"])
        for kind in sorted(self.content.upgrades.get(planet, {})):
            if kind not in ("NuclearPowerPlant", "NuclearSubPlant"):
                level_up(kind, 10 ** 6, SPARE_SHARE, reserved)

        for path in buys:
            t = self.buy_plot(at, t, path)
        self.upgrading = []
        tanks = {b["path"].split("/")[0]: b["path"] for base in s.get("bases", []) for b in base.get("buildings", [])
                 if b.get("id") == "OilTankMain"}
        for kind, n in presses.items():
            path = owned[kind][0]
            self.tried[path] = self.turn
            self.upgrading.append((path, plant if kind == "NuclearPowerPlant" else levels.get(kind, 1)))
            if kind == "ConnectorPipe":
                # The pipe's upgrade sits in the menu of the oil tank it fills.
                path = tanks.get(path.split("/")[0])
                if path is None:
                    continue
            at(t, "focus", path)
            at(t + 0.2, "tap", path)
            button = self.upgrade_button(kind, kinds)
            for k in range(n):
                at(t + 1.2 + 0.3 * k, "click" if button == OIL_TANK_UPGRADE else "tap", button)
            at(t + 1.6 + 0.3 * n, "back")
            t += 2.2 + 0.3 * n
        return t

    def feed_bugs(self, s, t, at, planet):
        """Feeds the bugs of one farm a turn, in turn, up to level 5 (10 once the farms reach level
        10) while the feed's uranium is a third of the stock at most, as the guide's player does."""
        farms = [f for f in s.get("bugFarms") or [] if isinstance(f, dict) and f.get("bugs") and f.get("path")]
        if not farms:
            return t
        farm_level = max([b[2] for b in bought(s) if b[0] == "BugFarm"] + [1])
        want = 10 if farm_level >= 10 else 5
        hungry = [f for f in farms if min(f.get("levels") or [f.get("level", 1)]) < want and self.may_try(f["path"])]
        if not hungry:
            return t
        f = hungry[self.turn % len(hungry)]
        level = min(f.get("levels") or [f.get("level", 1)])
        if s.get("wallet", {}).get("Uranium", 0) < 3 * 50 * level * f["bugs"]:
            return t
        at(t, "focus", f["path"])
        at(t + 0.2, "tap", f["path"])
        for k in range(2):
            at(t + 1.2 + 0.4 * k, "click", FEED_ALL)
        at(t + 2.4, "back")
        return t + 3.0

    def upgrade_button(self, kind, kinds):
        """The button that upgrades a kind, in the menu its building opens."""
        if kind == "ConnectorPipe":
            return OIL_TANK_UPGRADE
        return UPGRADE_BUTTONS.get((kinds.get(kind) or {}).get("Type"))

    def wanted(self, s):
        """The resources that are short: fuel the spacecraft still lacks beyond the wallet, and what
        the next unlock (a radar station, a connector, the spacecraft) costs."""
        planet = s.get("planet") or "Planet_01"
        wallet = s.get("wallet", {})
        out = set()
        craft = (s.get("spacecraft") or [None])[0]
        fuel = self.content.fuel(planet)
        for res, need in fuel.items():
            filled = craft["fuel"].get(res, {}).get("filled", 0) if craft else 0
            if filled + wallet.get(res, 0) < need:
                out.add(res)
        kinds = self.content.kinds(planet)
        for kind, _ in open_slots(s):
            if kind.startswith("RadarStation") or kind in ("SpaceCraft", "ConnectorBeltSD", "ConnectorPipe"):
                out |= set((kinds.get(kind) or {}).get("Costs") or {})
        return out

    def tier2_buildings(self, s):
        return [b for base in s.get("bases", []) if base.get("enabled") for b in base.get("buildings", [])]

    def recipe_for(self, s, b):
        """The recipe to set on a building when it runs another one now, else None."""
        planet = s.get("planet") or "Planet_01"
        choices = self.content.choices(planet, b["id"])
        if len(choices) < 2:
            return None
        base = b["path"].split("/")[0]
        want = self.content.planned_recipe(planet, base, b["id"], b.get("index", 0))
        if want in choices and planet in self.guides:
            # The guide lays the base out for this recipe: it stays.
            return None if b.get("recipe", self.recipes_set.get(b["path"])) == want else want
        wanted = self.wanted(s)
        if want in choices and self.content.recipes[want]["ProducedItem"] not in wanted and \
                s.get("wallet", {}).get(self.content.recipes[want]["ProducedItem"], 0) >= 50000:
            # Plenty of what the guide's recipe makes, and a fuel or price that another recipe
            # makes is short: the building makes that until the first runs low again.
            for rid in choices:
                if self.content.recipes[rid]["ProducedItem"] in wanted:
                    want = rid
                    break
        if want not in choices:
            # Without a guide: the recipe that makes the shortest fuel.
            fuel = self.content.fuel(planet)
            craft = (s.get("spacecraft") or [None])[0]
            short = {r: n - (craft["fuel"].get(r, {}).get("filled", 0) if craft else 0) - s.get("wallet", {}).get(r, 0)
                     for r, n in fuel.items()}
            want = max(choices, key=lambda rid: short.get(self.content.recipes[rid]["ProducedItem"], -1e18))
        if "recipe" in b:
            return None if b["recipe"] == want else want
        inputs = set((self.content.recipes[want].get("ConsumedItems") or {}).keys())
        board = [x for x in s.get("billboards", []) if x.get("building") == b["path"]]
        if board:
            return None if set(board[0].get("stocks", {}).keys()) == inputs else want
        return None if self.recipes_set.get(b["path"]) == want else want

    def runs_low(self, path, stocks, wallet):
        """Whether a tier-2 building's stock of an input the storage holds is under half the most
        it has held (its room, as far as the bot has seen)."""
        low = False
        for res, amount in (stocks or {}).items():
            amount = float(amount)
            key = (path, res)
            self.stock_top[key] = max(self.stock_top.get(key, 0.0), amount)
            if amount < 0.5 * self.stock_top[key] and wallet.get(res, 0) > 0:
                low = True
        return low

    def may_try(self, path):
        """Not an object that could not be reached a moment ago, nor one just tried in vain."""
        failed = self.failed.get(path)
        return failed is None or self.turn - failed >= 4

    def planet_number(self):
        m = re.search(r"(\d+)$", self.planet or "")
        return int(m.group(1)) if m else 1

    # ---- the play -----------------------------------------------------------------------------
    def play(self):
        a = self.args
        target_planets = ["Planet_%02d" % (i + 1) for i in range(a.planets)]
        session = 0
        turn_length = a.turn_seconds
        while True:
            session += 1
            if self.planet:
                self.planets[self.planet]["sessions"] += 1
            left = a.session_minutes * 60
            guide = self.guides.get(self.planet)
            if a.verbose and guide and self.state:
                index, goals = guide.phase(self.state)
                print("  session %d: phase %d, open goals %s" % (session, index, goals), flush=True)
            while left > 0:
                self.turn += 1
                # Where nothing was to be done, the next turn is longer (fewer restarts), up to the
                # rest of the session; while a hint shows the turns stay short.
                showing = ((self.state or {}).get("tutorial") or {}).get("state") in ("IsShowing", "WaitingForShow")
                length = a.turn_seconds if showing else min(turn_length, max(a.turn_seconds, left))
                self.last_turn_of_session = left - length <= a.turn_seconds / 2
                actions, seconds = self.plan(length)
                state, log = self.game.run(seconds, actions)
                left -= seconds
                self.log_text = log
                errors = log_errors(log)
                if errors:
                    raise Stall("an error line in the log on turn %d: %s" % (self.turn, errors[0]))
                before = self.state
                self.state = state
                # A building whose level did not rise: not upgradable, or not affordable yet.
                levels_now = {b[1]: b[2] for b in bought(state)}
                for path, level in self.upgrading or []:
                    if levels_now.get(path, level) <= level:
                        self.failed[path] = self.turn
                self.upgrading = []
                # A recipe chosen this turn that the building does not run: its entry was not there.
                recipes_now = {b["path"]: b.get("recipe") for base in state.get("bases", [])
                               for b in base.get("buildings", [])}
                for path, (recipe, when) in self.recipe_tries.items():
                    if when == self.turn and path in recipes_now and recipes_now[path] != recipe:
                        self.failed[path] = self.turn
                # A plot tried this turn and still open: not affordable yet, or locked.
                still_open = {path for _, path in open_slots(state)}
                for path, when in self.tried.items():
                    if when == self.turn and path in still_open:
                        self.failed[path] = self.turn
                planet_before = self.planet
                self.record(state, log, seconds)
                if self.planet and self.planets[self.planet]["sessions"] == 0:
                    self.planets[self.planet]["sessions"] = 1
                if planet_before and self.planet != planet_before:
                    # A new planet begins with a whole session, as the model's player starts it.
                    left = a.session_minutes * 60
                if self.progressed(state):
                    self.idle_turns = 0
                    turn_length = a.turn_seconds
                else:
                    self.idle_turns += 1
                    # A guide's next goal comes within reach as the wallet fills: shorter waits.
                    guided = (self.guides.get(state.get("planet")) or Guide(None)).phases
                    turn_length = min(a.max_turn_seconds / 2.5 if guided else a.max_turn_seconds, turn_length * 2)
                self.series.append((self.online_hours() + self.away_hours(), state.get("planet"),
                                    dict(state.get("wallet", {})), len(bought(state))))
                popup = state.get("popup", "None")
                self.popup_turns = self.popup_turns + 1 if popup not in ("None", None) and before and \
                    before.get("popup") == popup else 0
                if a.verbose:
                    t = state.get("tutorial", {})
                    print("turn %3d %7.2fh %-10s tutorial %-24s %-17s buildings %3d quests %2d wallet %s" % (
                        self.turn, self.online_hours() + self.away_hours(), state.get("planet"), t.get("step"),
                        t.get("state"), len(bought(state)),
                        len(self.claimed), json.dumps(state.get("wallet", {}))), flush=True)
                if self.done(target_planets):
                    return
                step = (state.get("tutorial") or {}).get("step")
                target = (state.get("tutorial") or {}).get("hintTarget")
                if step != self.step_seen[0] or (target and target not in clickable(state)):
                    # A hint whose target cannot be reached yet (a base still locked) waits for
                    # the play; the time counts from when its target can be tapped.
                    self.step_seen = (step, self.online_hours() + self.away_hours())
                hint_hours = self.online_hours() + self.away_hours() - self.step_seen[1]
                if step and (state.get("tutorial") or {}).get("state") in ("IsShowing", "WaitingForShow") and \
                        hint_hours > a.tutorial_stall_hours:
                    raise Stall("the tutorial step %s has shown for %.1f game hours and is not solved\n%s" % (
                        step, hint_hours, self.idle_report()))
                if self.popup_turns >= a.stall_turns:
                    raise Stall("the popup %s never closes (%d decisions)" % (popup, self.popup_turns))
                if self.idle_turns >= a.stall_turns:
                    raise Stall(self.idle_report())
                if self.online_hours() + self.away_hours() > a.max_game_hours:
                    raise Stall("no end within %g game hours" % a.max_game_hours)
            # Away: one restart later by the shifted clock. Sessions begin every --cycle-hours (as the
            # content model's player comes back), unless --away-hours fixes the time away.
            online = a.session_minutes * 60 - left
            away = a.away_hours * 3600 if a.away_hours is not None else max(0.0, a.cycle_hours * 3600 - online)
            self.game.clock_offset += away
            if self.planet:
                self.planets[self.planet]["away"] += away

    def online_hours(self):
        return sum(r["online"] for r in self.planets.values()) / 3600.0

    def away_hours(self):
        return sum(r["away"] for r in self.planets.values()) / 3600.0

    def done(self, target_planets):
        s = self.state
        last = target_planets[-1]
        n = int(last[-2:])
        # The last launch moves the game to the next planet (or ends it after the third).
        if s.get("planet") and s["planet"] > last:
            return True
        # After the last planet's launch the game offers the planets to play again.
        if s.get("planet") == last and (s.get("planetSelection") or {}).get("open") and \
                self.launch_tried is not None:
            row = self.planets[last]
            row["launched"] = (row["online"] + row["away"]) / 3600.0
            return True
        if n == 1 and self.args.tutorial_only and s.get("planet") == "Planet_01":
            return bool(s.get("tutorial", {}).get("finished"))
        return False

    def idle_report(self):
        s = self.state
        t = s.get("tutorial", {})
        lines = ["no new purchase, unlock, quest or tutorial step in %d decisions" % self.idle_turns
                 if self.idle_turns >= self.args.stall_turns else "the state at the stall:",
                 "  planet %s, tutorial step %s (%s), hint target %s" % (s.get("planet"), t.get("step"),
                                                                     t.get("state"), t.get("hintTarget")),
                 "  wallet %s" % json.dumps(s.get("wallet", {})),
                 "  quests %s" % json.dumps([(q["id"], q.get("progress"), q.get("value")) for q in s.get("quests", [])]),
                 "  open plots %s" % [k for k, _ in open_slots(s)][:12]]
        guide = self.guides.get(s.get("planet"))
        if guide and guide.phases:
            index, goals = guide.phase(s)
            lines.append("  guide phase %d, open goals %s" % (index, goals))
        skips = [l for l in self.log_text.splitlines() if "skipped" in l][-4:]
        if skips:
            lines.append("  last refused taps:\n    " + "\n    ".join(skips))
        return "\n".join(lines)


def model_figures(planet):
    """The content model's figures for a planet played 20 minutes every 4 hours, or None."""
    try:
        sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
        import pacing
        _, log, phases, total, online = pacing.simulate(planet, sessions=True, verbose=False)
    except Exception:  # noqa: BLE001 -- the tables then show the bot's figures alone
        return None
    bases = {}
    for when, what in log:
        if what.startswith("unlock "):
            bases.setdefault(what.split()[1], when / 3600.0)
    return {"hours": total / 3600.0, "online": online / 3600.0, "bases": bases,
            "phases": {pi: when / 3600.0 for when, _, pi in phases}}


def planet_rows(bot, planet, r):
    """(label, bot figure, model figure or None) rows of one planet's table."""
    m = model_figures(planet) or {"bases": {}}
    hours = (r["online"] + r["away"]) / 3600.0
    rows = [("game hours in all", hours, m.get("hours")),
            ("game hours online", r["online"] / 3600.0, m.get("online")),
            ("game hours away", r["away"] / 3600.0, None if m.get("hours") is None else m["hours"] - m["online"]),
            ("sessions", r["sessions"], None if m.get("hours") is None else math.ceil(m["hours"] / 4.0)),
            ("decisions (runs)", r["turns"], None),
            ("wall seconds", r["wall"], None),
            ("gems earned", r["gems_earned"], None),
            ("gems spent", r["gems_spent"], None)]
    for base in list(r["bases"]) + [b for b in m["bases"] if b not in r["bases"]]:
        rows.append(("first unlocked %s (h)" % base, r["bases"].get(base), m["bases"].get(base)))
    # When each phase of the guide was done: where the bot falls behind the model's player.
    for k in sorted(set(r.get("phases", {})) | set(m.get("phases", {}))):
        rows.append(("guide phase %d done (h)" % k, r.get("phases", {}).get(k), m.get("phases", {}).get(k)))
    if r.get("launched") is not None:
        rows.append(("launched (h)", r["launched"], m.get("hours")))
    return rows


def fmt(v):
    if v is None:
        return "-"
    return "%d" % v if isinstance(v, int) else "%.2f" % v


def ratio(a, b):
    if not isinstance(a, (int, float)) or not isinstance(b, (int, float)) or a <= 0 or b <= 0:
        return ""
    q = a / b
    return "%.2fx%s" % (q, " (!)" if q > 2 or q < 0.5 else "")


def played(bot):
    """The planets the bot played: not the one a prepared save started at, which it only launched,
    nor the one the last launch took it to."""
    last = "Planet_%02d" % bot.args.planets
    return [(p, r) for p, r in sorted(bot.planets.items())
            if not (bot.args.start_save and p == bot.first_planet) and p <= last]


def print_tables(bot, out=sys.stdout):
    for planet, r in played(bot):
        print("\n%s%s" % (planet, "" if r.get("launched") is not None else " (not launched)"), file=out)
        print("  %-34s %10s %10s %10s" % ("", "bot", "model", "bot/model"), file=out)
        for label, a, b in planet_rows(bot, planet, r):
            print("  %-34s %10s %10s %10s" % (label, fmt(a), fmt(b), ratio(a, b)), file=out)
    t = (bot.state or {}).get("tutorial") or {}
    print("\ntutorial steps solved: %d (%s)" % (len(bot.solved_steps), ", ".join(bot.solved_steps[-5:])), file=out)
    print("tutorial at the end: step %s, %s, hint target %s, finished %s" % (
        t.get("step"), t.get("state"), t.get("hintTarget"), t.get("finished")), file=out)
    print("quests claimed: %d" % len(bot.claimed), file=out)


# ---- the record: tables and a plot under docs/playthrough ---------------------------------------

PALETTE = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
           "#bcbd22", "#17becf", "#393b79", "#637939", "#8c6d31", "#843c39", "#7b4173", "#3182bd"]


def svg_plot(series, title):
    """Wallet amounts (log scale, left) and bought buildings (right) over game hours, as SVG text."""
    w, h, left, right, top, bottom = 960, 520, 70, 170, 40, 50
    pw, ph = w - left - right, h - top - bottom
    if not series:
        return '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"></svg>\n' % (w, h)
    t_max = max(x[0] for x in series) or 1.0
    resources = []
    for _, _, wallet, _ in series:
        for res in wallet:
            if res not in resources:
                resources.append(res)
    top_amount = max([v for _, _, wallet, _ in series for v in wallet.values()] + [10])
    y_max = math.ceil(math.log10(top_amount + 1))
    b_max = max([x[3] for x in series] + [1])

    def px(t):
        return left + pw * t / t_max

    def py_log(v):
        return top + ph * (1 - math.log10(max(v, 0) + 1) / y_max)

    def py_b(n):
        return top + ph * (1 - n / b_max)

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" '
           'font-size="12">' % (w, h),
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="%d" y="22" font-size="15">%s</text>' % (left, title)]
    for k in range(y_max + 1):
        y = top + ph * (1 - k / y_max)
        out.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#ddd"/>' % (left, y, left + pw, y))
        out.append('<text x="%d" y="%.1f" text-anchor="end">1e%d</text>' % (left - 6, y + 4, k))
    step = max(1, int(t_max / 10) or 1)
    for k in range(0, int(t_max) + 1, step):
        x = px(k)
        out.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#eee"/>' % (x, top, x, top + ph))
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%d</text>' % (x, top + ph + 16, k))
    out.append('<text x="%d" y="%d" text-anchor="middle">game hours</text>' % (left + pw / 2, h - 10))
    for i, res in enumerate(resources):
        pts = " ".join("%.1f,%.1f" % (px(t), py_log(wallet.get(res, 0))) for t, _, wallet, _ in series)
        colour = PALETTE[i % len(PALETTE)]
        out.append('<polyline fill="none" stroke="%s" stroke-width="1.4" points="%s"/>' % (colour, pts))
        out.append('<text x="%d" y="%d" fill="%s">%s</text>' % (left + pw + 40, top + 14 * i + 10, colour, res))
    pts = " ".join("%.1f,%.1f" % (px(t), py_b(n)) for t, _, _, n in series)
    out.append('<polyline fill="none" stroke="black" stroke-width="2" stroke-dasharray="5,3" points="%s"/>' % pts)
    out.append('<text x="%d" y="%d">- - bought buildings</text>' % (left + pw + 40, top + 14 * len(resources) + 24))
    for k in range(0, b_max + 1, max(1, b_max // 5)):
        out.append('<text x="%d" y="%.1f">%d</text>' % (left + pw + 6, py_b(k) + 4, k))
    changes = [(t, p) for (t, p, _, _), prev in zip(series, [None] + series[:-1]) if prev and prev[1] != p]
    for t, p in changes:
        out.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#999" stroke-dasharray="2,2"/>' % (
            px(t), top, px(t), top + ph))
        out.append('<text x="%.1f" y="%d" fill="#555">%s</text>' % (px(t) + 3, top + 12, p))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def write_record(bot, args, result, out_dir):
    """One page and one plot per way in (a fresh account, or a prepared save), and an index."""
    os.makedirs(out_dir, exist_ok=True)
    name = "fresh" if not args.start_save else "from_" + args.start_save
    begin = "a fresh account" if not args.start_save else "the prepared save %s" % args.start_save
    with open(os.path.join(out_dir, name + ".svg"), "w") as f:
        f.write(svg_plot(bot.series, "Wallet (log scale) and bought buildings from %s, seed %s" % (begin, args.seed)))
    lines = ["# Playthrough from %s" % begin, "",
             "`python3 tools/playthrough/run.py --seed %s --planets %d%s --record`: %s." % (
                 args.seed, args.planets, " --start-save " + args.start_save if args.start_save else "", result), "",
             "The bot plays %g game minutes online %s (one restart with a later clock); "
             "the content model (tools/content/pacing.py) plays 20 minutes every 4 hours. A ratio outside "
             "0.5x-2x is marked (!)." % (args.session_minutes, "then is away %g game hours" % args.away_hours
                                         if args.away_hours is not None else "every %g game hours" % args.cycle_hours), ""]
    for planet, r in played(bot):
        lines += ["## %s%s" % (planet, "" if r.get("launched") is not None else " (not launched)"), "",
                  "| | bot | model | bot/model |", "| --- | ---: | ---: | ---: |"]
        for label, a, b in planet_rows(bot, planet, r):
            lines.append("| %s | %s | %s | %s |" % (label, fmt(a), fmt(b), ratio(a, b)))
        lines.append("")
    if bot.stall_text:
        lines += ["## Where it stopped", "", "```", bot.stall_text, "```", ""]
    lines += ["![wallet and bought buildings over game time](%s.svg)" % name, ""]
    with open(os.path.join(out_dir, name + ".md"), "w") as f:
        f.write("\n".join(lines))


# The CI's legs, played side by side: planet 1 from a fresh account to its launch, planets 2 and 3
# each from the prepared save that stands at the launch before it, to their own launch, and the
# last launch from the prepared save with planet 3 built (the end of the game, in seconds).
CI_LEGS = [
    ("planet 1 from a fresh account to its launch", ["--planets", "1"]),
    ("planet 2 from its start (the prepared save ready_to_launch) to its launch",
     ["--planets", "2", "--start-save", "ready_to_launch"]),
    ("planet 3 from its start (the prepared save p2_readytolaunch) to its launch",
     ["--planets", "3", "--start-save", "p2_readytolaunch"]),
    ("planet 3's last launch from the prepared save planet3_allbuilt",
     ["--planets", "3", "--start-save", "planet3_allbuilt"]),
]


def play_ci(args):
    base = [sys.executable, os.path.abspath(__file__), "--korvel", args.korvel]
    if args.seed is not None:
        base += ["--seed", str(args.seed)]
    procs = [(title, subprocess.Popen(base + extra, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
             for title, extra in CI_LEGS]
    worst = 0
    for title, proc in procs:
        out, _ = proc.communicate()
        print("\n==== %s: %s" % (title, "ok" if proc.returncode == 0 else "FAILED (exit %d)" % proc.returncode))
        print(out, end="", flush=True)
        worst = max(worst, proc.returncode)
    return worst


def play_once(args):
    data_dir = args.data_dir or tempfile.mkdtemp(prefix="korvel-playthrough-")
    os.makedirs(data_dir, exist_ok=True)
    if any(not n.startswith("bot_") for n in os.listdir(data_dir)):
        print("the data folder is not fresh: %s" % data_dir, file=sys.stderr)
        return 2
    if args.start_save:
        # A prepared save as the legacy local save of the first start (the CI's way to begin at a
        # later planet when the whole run does not fit its time).
        shutil.copy(os.path.join(data_root(), "cheatsaves", args.start_save + ".json"),
                    os.path.join(data_dir, "korvel_save01.json"))
    game = Game(args.korvel, data_dir, args.seed)
    bot = Bot(game, args, Content())
    started = time.monotonic()
    code = 0
    try:
        bot.play()
        print("playthrough done: %s" % bot.state.get("planet"))
    except Stall as stall:
        print("STALL: %s" % stall)
        bot.stall_text = str(stall)
        code = 1
    print_tables(bot)
    if args.record:
        write_record(bot, args, "exit %d" % code if code else "done", os.path.join(ROOT, "docs", "playthrough"))
    print("\nwall seconds in all: %.1f (%d runs); data folder %s" % (time.monotonic() - started, game.runs, data_dir))
    if code == 0 and args.data_dir is None:
        shutil.rmtree(data_dir, ignore_errors=True)
    return code


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--korvel", default=os.path.join(ROOT, "build", "release", "korvel"))
    ap.add_argument("--data-dir", default=None, help="a fresh folder (default: a new temporary one)")
    ap.add_argument("--planets", type=int, default=3, help="play until the launch of this planet")
    ap.add_argument("--tutorial-only", action="store_true",
                    help="with --planets 1: done once the first planet's tutorial is finished")
    ap.add_argument("--turn-seconds", type=float, default=40.0, help="game seconds of one decision")
    ap.add_argument("--max-turn-seconds", type=float, default=300.0,
                    help="game seconds of the longest decision (after decisions where nothing was done)")
    ap.add_argument("--session-minutes", type=float, default=20.0, help="game minutes online per session")
    ap.add_argument("--away-hours", type=float, default=None,
                    help="game hours away between sessions (default: the rest of --cycle-hours)")
    ap.add_argument("--cycle-hours", type=float, default=4.0, help="game hours from one session's start to the next")
    ap.add_argument("--stall-turns", type=int, default=30, help="decisions without progress that are a stall")
    ap.add_argument("--max-game-hours", type=float, default=1000.0, help="game hours without the end that are a stall")
    ap.add_argument("--tutorial-stall-hours", type=float, default=72.0,
                    help="game hours a tutorial hint may show unsolved before that is a stall")
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--start-save", default=None,
                    help="begin from this prepared save of data/cheatsaves (CI only: planets 2-3)")
    ap.add_argument("--record", action="store_true", help="write the tables and the plot into docs/playthrough/")
    ap.add_argument("--ci", action="store_true", help="play the CI's legs side by side (see CI_LEGS)")
    args = ap.parse_args()
    return play_ci(args) if args.ci else play_once(args)


if __name__ == "__main__":
    sys.exit(main())
