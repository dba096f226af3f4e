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
TIER2 = {"IronMelter", "MachinePartsPress", "Factory", "FermentationTank", "SulfurRefinery"}
UPGRADE_BUTTON = T2_MENU + "/Sections/UpgradePanel/UpgradeButton"
UPGRADE_BUTTON_T1 = "Interface/Menus/BuildingHudMenuT1/Sections/UpgradePanel/UpgradeButton"
SPACECRAFT_MENU = "Interface/Menus/SpacecraftMenu"
PLANET_CHOICE = "Interface/Popups/PlanetSelectionPopup/PlayPlanet_%02d"
DRONE_REWARD_BUTTON = "Interface/HUD/NotificationButtons/DroneRewardButton"
DRONE_REWARDS_CLOSE = "Interface/Popups/DroneRewardsPopup/CloseButton"
DRONE_MISSION = "Interface/Menus/DroneHangarMenu/Missions/%sMissionButton"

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
        proc = subprocess.run(args, capture_output=True, text=True)
        self.wall += time.monotonic() - started
        with open(os.path.join(self.data_dir, "bot_last_run.log"), "w") as f:
            f.write(proc.stderr)
        if proc.returncode != 0:
            tail = "\n".join(proc.stderr.splitlines()[-8:])
            raise Stall("the game exited %d on turn %d:\n%s" % (proc.returncode, self.runs, tail))
        try:
            state = json.loads(proc.stdout)
        except ValueError:
            raise Stall("the game printed no state on turn %d" % self.runs)
        return state, proc.stderr


def bought(state):
    return [(b["id"], b["path"], b.get("level", 1)) for base in state.get("bases", []) if base.get("enabled")
            for b in base.get("buildings", []) if b.get("id") not in ("Storage", "Dome", "OilTankMain")]


def open_slots(state):
    return [(s["building"], s["path"]) for base in state.get("bases", []) if base.get("enabled")
            for s in base.get("slots", []) if not s.get("bought")]


def clickable(state):
    return {c["path"] for c in state.get("clickable", [])}


class Bot:
    def __init__(self, game, args):
        self.game, self.args = game, args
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

    # ---- bookkeeping --------------------------------------------------------------------------
    def record(self, state, log, online_seconds):
        solved_before = len(self.solved_steps)
        p = state.get("planet") or "?"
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
               state.get("planet"))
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
        # Buy: the open plots of the unlocked bases, the kinds owned least first, a few a turn.
        owned = {}
        for kind, _, _ in bought(s):
            owned[kind] = owned.get(kind, 0) + 1
        slots = [ks for ks in open_slots(s) if self.may_try(ks[1])]
        order = sorted(range(len(slots)), key=lambda i: (owned.get(slots[i][0], 0), i))
        for kind, path in [slots[i] for i in order[:2]]:
            self.tried[path] = self.turn
            at(t, "focus", path)
            at(t + 0.2, "tap", path)
            at(t + 1.2, "tap", BUY_BUTTON)
            at(t + 2.0, "tap", NOT_NOW)
            t += 2.6
        # Upgrade: the lowest-level building, a few levels a turn.
        levels = sorted([b for b in bought(s) if self.may_try(b[1])], key=lambda b: (b[2], b[1]))
        if levels:
            # In turn over every building, lowest level first: one whose upgrade the wallet cannot
            # pay does not hold the others back.
            kind, path, _ = levels[self.try_index % len(levels)]
            self.try_index += 1
            self.tried[path] = self.turn
            self.upgrading = (path, {b[1]: b[2] for b in levels}[path])
            if kind == "SpaceCraft":
                pass
            else:
                at(t, "focus", path)
                at(t + 0.2, "tap", path)
                for k in range(3):
                    at(t + 1.2 + 0.4 * k, "tap", UPGRADE_BUTTON)
                    at(t + 1.4 + 0.4 * k, "tap", UPGRADE_BUTTON_T1)
                at(t + 2.8, "back")
                t += 3.4
        # Send idle drones out: the long trip when the player goes away next, else the short one.
        for d in s.get("drones", []) or []:
            if isinstance(d, dict) and d.get("mission") == "None" and d.get("hangar"):
                at(t, "focus", d["hangar"])
                at(t + 0.2, "tap", d["hangar"])
                at(t + 1.2, "click", DRONE_MISSION % ("Long" if self.last_turn_of_session else "Short"))
                at(t + 1.8, "back")
                t += 2.4
        # Fill a tier-2 building by hand (before a robot arm does it), one a turn in turn.
        t2 = [p for k, p, _ in bought(s) if k in TIER2 and self.may_try(p)]
        if t2:
            path = t2[self.turn % len(t2)]
            at(t, "focus", path)
            at(t + 0.2, "tap", path)
            for i in (1, 2, 3):
                at(t + 1.2 + 0.3 * i, "click", "%s/Sections/Storage%d/FillButton%d" % (T2_MENU, i, i))
            at(t + 2.6, "back")
            t += 3.2
        # The spacecraft: fuel it and launch, then take the next planet.
        craft = [p for k, p, _ in bought(s) if k == "SpaceCraft"]
        if craft:
            at(t, "focus", craft[0])
            at(t + 0.2, "tap", craft[0])
            for i, fuel in enumerate(("MachinePart", "Kerosene", "Polymer", "Lithium", "Uranium", "Mercury")):
                at(t + 1.2 + 0.3 * i, "click", "%s/FuelEntries/Fuel_%s/FillButton" % (SPACECRAFT_MENU, fuel))
            at(t + 3.2, "click", SPACECRAFT_MENU + "/LaunchButton")
            at(t + 14, "click", PLANET_CHOICE % (self.planet_number() + 1))
            t += 16
        # The rest of the turn follows the hints.
        while t < seconds - 3.5:
            at(t, "tap", "@hint")
            t += 0.5
        # End with the quest menu open when a quest waits, so the state shows its claim buttons.
        if any(q.get("claimable") and not q.get("path") for q in s.get("quests", [])) or not claims:
            at(seconds - 3.0, "tap", QUEST_BUTTON)
        # Focus drags hold the script's clock: room for them (a trip across the planet takes a
        # dozen drags of about half a second).
        focuses = sum(1 for a in acts if a["do"] == "focus")
        return acts, max(seconds, t + 4) + 10 + 8 * focuses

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
        turns_per_session = max(1, int(a.session_minutes * 60 / a.turn_seconds))
        target_planets = ["Planet_%02d" % (i + 1) for i in range(a.planets)]
        session = 0
        while True:
            session += 1
            if self.planet:
                self.planets[self.planet]["sessions"] += 1
            for k in range(turns_per_session):
                self.turn += 1
                self.last_turn_of_session = k == turns_per_session - 1
                actions, seconds = self.plan(a.turn_seconds)
                state, log = self.game.run(seconds, actions)
                self.log_text = log
                errors = log_errors(log)
                if errors:
                    raise Stall("an error line in the log on turn %d: %s" % (self.turn, errors[0]))
                before = self.state
                self.state = state
                # A building whose level did not rise: not upgradable, or not affordable yet.
                if self.upgrading:
                    path, level = self.upgrading
                    if {b[1]: b[2] for b in bought(state)}.get(path, level) <= level:
                        self.failed[path] = self.turn
                    self.upgrading = None
                # A plot tried this turn and still open: not affordable yet, or locked.
                still_open = {path for _, path in open_slots(state)}
                for path, when in self.tried.items():
                    if when == self.turn and path in still_open:
                        self.failed[path] = self.turn
                self.record(state, log, seconds)
                if self.planet and self.planets[self.planet]["sessions"] == 0:
                    self.planets[self.planet]["sessions"] = 1
                if self.progressed(state):
                    self.idle_turns = 0
                else:
                    self.idle_turns += 1
                popup = state.get("popup", "None")
                self.popup_turns = self.popup_turns + 1 if popup not in ("None", None) and before and \
                    before.get("popup") == popup else 0
                if a.verbose:
                    t = state.get("tutorial", {})
                    print("turn %3d %-10s tutorial %-24s %-17s buildings %3d quests %2d wallet %s" % (
                        self.turn, state.get("planet"), t.get("step"), t.get("state"), len(bought(state)),
                        len(self.claimed), json.dumps(state.get("wallet", {}))), flush=True)
                if self.done(target_planets):
                    return
                if self.popup_turns >= a.stall_turns:
                    raise Stall("the popup %s never closes (%d decisions)" % (popup, self.popup_turns))
                if self.idle_turns >= a.stall_turns:
                    raise Stall(self.idle_report())
                if self.online_hours() + self.away_hours() > a.max_game_hours:
                    raise Stall("no end within %g game hours" % a.max_game_hours)
            # Away: one restart later by the shifted clock.
            self.game.clock_offset += a.away_hours * 3600
            if self.planet:
                self.planets[self.planet]["away"] += a.away_hours * 3600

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
        if n == 1 and self.args.tutorial_only and s.get("planet") == "Planet_01":
            return bool(s.get("tutorial", {}).get("finished"))
        return False

    def idle_report(self):
        s = self.state
        t = s.get("tutorial", {})
        lines = ["no new purchase, unlock, quest or tutorial step in %d decisions" % self.idle_turns,
                 "  planet %s, tutorial step %s (%s), hint target %s" % (s.get("planet"), t.get("step"),
                                                                     t.get("state"), t.get("hintTarget")),
                 "  wallet %s" % json.dumps(s.get("wallet", {})),
                 "  quests %s" % json.dumps([(q["id"], q.get("progress"), q.get("value")) for q in s.get("quests", [])]),
                 "  open plots %s" % [k for k, _ in open_slots(s)][:12]]
        skips = [l for l in self.log_text.splitlines() if "skipped" in l][-4:]
        if skips:
            lines.append("  last refused taps:\n    " + "\n    ".join(skips))
        return "\n".join(lines)


def print_tables(bot, out=sys.stdout):
    for planet, r in sorted(bot.planets.items()):
        print("\n%s" % planet, file=out)
        print("  %-28s %10.2f" % ("game hours online", r["online"] / 3600.0), file=out)
        print("  %-28s %10.2f" % ("game hours away", r["away"] / 3600.0), file=out)
        print("  %-28s %10d" % ("sessions", r["sessions"]), file=out)
        print("  %-28s %10d" % ("decisions (runs)", r["turns"]), file=out)
        print("  %-28s %10.1f" % ("wall seconds", r["wall"]), file=out)
        print("  %-28s %10d" % ("gems earned", r["gems_earned"]), file=out)
        print("  %-28s %10d" % ("gems spent", r["gems_spent"]), file=out)
        for base, hours in r["bases"].items():
            print("  %-28s %10.2f h" % ("first unlocked " + base, hours), file=out)
    t = (bot.state or {}).get("tutorial") or {}
    print("\ntutorial steps solved: %d (%s)" % (len(bot.solved_steps), ", ".join(bot.solved_steps[-5:])), file=out)
    print("tutorial at the end: step %s, %s, hint target %s, finished %s" % (
        t.get("step"), t.get("state"), t.get("hintTarget"), t.get("finished")), file=out)
    print("quests claimed: %d" % len(bot.claimed), file=out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--korvel", default=os.path.join(ROOT, "build", "release", "korvel"))
    ap.add_argument("--data-dir", default=None, help="a fresh folder (default: a new temporary one)")
    ap.add_argument("--planets", type=int, default=3, help="play until the launch of this planet")
    ap.add_argument("--tutorial-only", action="store_true",
                    help="with --planets 1: done once the first planet's tutorial is finished")
    ap.add_argument("--turn-seconds", type=float, default=40.0, help="game seconds of one decision")
    ap.add_argument("--session-minutes", type=float, default=10.0, help="game minutes online per session")
    ap.add_argument("--away-hours", type=float, default=4.0, help="game hours away between sessions")
    ap.add_argument("--stall-turns", type=int, default=30, help="decisions without progress that are a stall")
    ap.add_argument("--max-game-hours", type=float, default=200.0)
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()

    data_dir = args.data_dir or tempfile.mkdtemp(prefix="korvel-playthrough-")
    os.makedirs(data_dir, exist_ok=True)
    if any(not n.startswith("bot_") for n in os.listdir(data_dir)):
        print("the data folder is not fresh: %s" % data_dir, file=sys.stderr)
        return 2
    game = Game(args.korvel, data_dir, args.seed)
    bot = Bot(game, args)
    started = time.monotonic()
    code = 0
    try:
        bot.play()
        print("playthrough done: %s" % bot.state.get("planet"))
    except Stall as stall:
        print("STALL: %s" % stall)
        code = 1
    print_tables(bot)
    print("\nwall seconds in all: %.1f (%d runs); data folder %s" % (time.monotonic() - started, game.runs, data_dir))
    if code == 0 and args.data_dir is None:
        shutil.rmtree(data_dir, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
