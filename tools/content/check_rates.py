#!/usr/bin/env python3
"""Compares the pacing model's rates with what the game really produces.

    python3 tools/content/check_rates.py [--korvel PATH] [--online S] [--away S]
                                         [SAVE ...]

SAVE is a prepared save's name (data/cheatsaves/NAME.json) or the path of any
savegame (e.g. one the playthrough bot left in its data folder); without one
every prepared save is checked. For each, the game runs headless in a fresh
data folder three times:

  1. a short start: the built state (bases, buildings, levels, bugs, energy
     and the per-kind cycle values of the domes);
  2. a start --away seconds later: the offline popup's amounts for that span
     (offline speed, its maximum time and the offline storage sizes);
  3. --online seconds of play at the same clock: the wallet's gain.

Every link's sliders are set to 100 % first (unless --links-as-saved), since
the plans' player drags them there and a save's links carry nothing until then.

The model (pacing.py) is set to the same built state and asked for the same
three figures. A ratio far from 1 marks where the model and the game part.
Nothing is bought or tapped, so tier-2 buildings without a robot arm stay
empty, as they would for a player who never fills them.
"""

import argparse
import datetime
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

import pacing  # noqa: E402

SAVES = ["finish_base01", "ready_to_launch", "planet_02_base02", "p2_readytolaunch", "p3_mercury_lake",
         "planet3_allbuilt"]


def run_game(korvel, data_dir, seconds, offset):
    cmd = [korvel, "--headless", "--seconds", str(seconds), "--data-dir", data_dir, "--state", "--seed", "1"]
    if offset:
        cmd += ["--clock-offset", str(offset)]
    out = subprocess.run(cmd, capture_output=True, text=True, check=False)
    if out.returncode != 0:
        raise RuntimeError("korvel failed (%d): %s" % (out.returncode, out.stderr[-2000:]))
    return json.loads(out.stdout)


def saved_at(save):
    """The save's time in seconds since the epoch (0 when it has none); the game writes UTC."""
    try:
        stamp = datetime.datetime.strptime(save.get("Saved", "")[:19], "%Y-%m-%dT%H:%M:%S")
    except ValueError:
        return 0.0
    return stamp.replace(tzinfo=datetime.timezone.utc).timestamp()


def read_save(path):
    """A savegame, unwrapped from the envelope the game keeps as its last save."""
    with open(path, encoding="utf-8") as f:
        save = json.load(f)
    return save.get("savegame", save)


def open_links(save):
    """Drags every link's sliders to 100 %, as the plans' player does (a link's share is 0 until
    the player sets it)."""
    pid = save.get("PlanetScene", "Planet_01")
    world = pacing.load_world(pid)
    grabs = {c["SourceBase"]: c["ResourcesForGrab"] for b in world["Bases"] for c in b["Connectors"]
             if c["Building"] == "ConnectorBeltSD"}
    for base, town in save.get("Bases", {}).items():
        for i, e in town.get("BoughtBuildings", {}).get("ConnectorBeltSD", {}).items():
            if "Connector" in e and base in grabs:
                e["Connector"]["SwitchRatios"] = {r: 1.0 for r in grabs[base]}


def measure(korvel, save_path, online, away, full_links):
    tmp = tempfile.mkdtemp(prefix="check_rates_")
    try:
        save = read_save(save_path)
        if full_links:
            open_links(save)
        with open(os.path.join(tmp, "korvel_save01.json"), "w", encoding="utf-8") as f:
            json.dump(save, f)
        # A save the bot wrote can lie in the future (its runs shift the clock): start after it.
        base = max(0, int(math.ceil(saved_at(save) - time.time()))) + 5
        first = run_game(korvel, tmp, 2, base)
        back = run_game(korvel, tmp, 2, base + away)
        # A start credits what the last one left uncollected, so the online gain is measured
        # over a run that starts after one more short start.
        settled = run_game(korvel, tmp, 2, base + away + 5)
        played = run_game(korvel, tmp, online, base + away + 10)
        gain = {r: played["wallet"].get(r, 0) - settled["wallet"].get(r, 0)
                for r in set(played["wallet"]) | set(settled["wallet"])}
        return first, back["offline"], gain
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def upgrade_price(korvel, save, target, base_offset):
    """What pressing the upgrade button of a building's menu takes from the wallet: the wallets
    after two runs from the same save, one with the press and one without."""
    wallets = []
    for press in (False, True):
        tmp = tempfile.mkdtemp(prefix="check_rates_")
        try:
            with open(os.path.join(tmp, "korvel_save01.json"), "w", encoding="utf-8") as f:
                json.dump(save, f)
            steps = [{"at": 2, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"},
                     {"at": 2.5, "do": "focus", "target": target},
                     {"at": 3, "do": "tap", "target": target}]
            if press:
                steps.append({"at": 4, "do": "click",
                              "target": "Interface/Menus/BuildingHudMenuT1/Sections/UpgradePanel/UpgradeButton"})
            script = os.path.join(tmp, "script.json")
            with open(script, "w", encoding="utf-8") as f:
                json.dump(steps, f)
            cmd = [korvel, "--headless", "--seconds", "6", "--data-dir", tmp, "--state", "--seed", "1",
                   "--script", script, "--clock-offset", str(base_offset)]
            out = subprocess.run(cmd, capture_output=True, text=True, check=False)
            if out.returncode != 0:
                return None  # the menu or its button was not reached (a popup in the way)
            wallets.append(json.loads(out.stdout)["wallet"])
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
    return {r: wallets[0].get(r, 0) - wallets[1].get(r, 0) for r in wallets[0]
            if wallets[0].get(r, 0) != wallets[1].get(r, 0)}


def model_of(save, state):
    """A pacing.Planet set to the built state the game reports."""
    pid = state["planet"]
    p = pacing.Planet(pid)
    p.counts = {}
    p.levels = {}
    p.unlocked = set()
    recipes = {}
    for b in state["bases"]:
        if not b["unlocked"]:
            continue
        p.unlocked.add(b["id"])
        bought = save["Bases"].get(b["id"], {}).get("BoughtBuildings", {})
        for e in b["buildings"]:
            kind = e["id"]
            if kind in ("Storage", "Dome", "OilTankMain"):
                continue
            p.counts[(b["id"], kind)] = p.counts.get((b["id"], kind), 0) + 1
            if kind in ("NuclearPowerPlant", "NuclearSubPlant"):
                continue
            if e["level"] > 1:
                p.levels[kind] = e["level"]
        for kind, entries in bought.items():
            for i, e in entries.items():
                # A reactor keeps its level in its own record.
                level = (e.get("NPP") or {}).get("Level", 1)
                if kind == "NuclearPowerPlant":
                    p.npp_level = max(p.npp_level, level)
                elif kind == "NuclearSubPlant":
                    p.sub_plant_levels += level - 1
                if kind == "ConnectorBeltSD" and "Connector" in e:
                    p.link_shares[b["id"]] = dict(e["Connector"].get("SwitchRatios") or {})
                if "ProductionT2" in e and not e["ProductionT2"].get("RobotArmBought"):
                    p.no_arm.add((b["id"], kind, int(i)))
            names = [entries[i].get("ActiveRecipe", "None") for i in sorted(entries, key=int)]
            if names and all(n in pacing.RECIPES for n in names):
                recipes[(b["id"], kind)] = names
    # The arms' share sliders as the save has them (the plans may keep some lower).
    shares = {}
    for b in state["bases"]:
        for kind, entries in save["Bases"].get(b["id"], {}).get("BoughtBuildings", {}).items():
            for e in entries.values():
                if "ProductionT2" in e and e["ProductionT2"].get("RobotArmBought"):
                    shares.setdefault(kind, []).append(e["ProductionT2"].get("RobotArmRatio", 1.0))
    p.plan = dict(p.plan, recipes=recipes, ratios={k: sum(v) / len(v) for k, v in shares.items()})
    bugs = [lvl for f in state.get("bugFarms", []) for lvl in f.get("levels", [])]
    p.bugs = len(bugs)
    p.bugs_per_base = {}
    for f in state.get("bugFarms", []):
        p.bugs_per_base[f["base"]] = p.bugs_per_base.get(f["base"], 0) + len(f.get("levels", []))
    if bugs:
        p.levels["_bug"] = round(sum(bugs) / len(bugs))
    return p


def model_offline(p, span):
    rates, tank = p.rates(online=False)
    s = min(span, p.cfg["MaxOfflineTime"])
    factor = p.cfg["OfflineProductionFactor"]
    sizes = p.offline_sizes()
    out = {}
    for r, v in rates.items():
        amount = int(v * factor * s)
        if r not in ("Oil", "Ammonia"):
            amount = min(amount, sizes.get(r, 0))
        out[r] = amount
    drawn = p._pipe_draw[1] if p._pipe_draw else 0.0
    return out, {r: max(0.0, v - drawn) * factor * s for r, v in tank.items()}


def ratio(a, b):
    if a == 0 and b == 0:
        return "-"
    if a == 0:
        return "model 0"
    return "%.2f" % (b / a)


def check(korvel, name, online, away, full_links):
    path = name if os.path.exists(name) else os.path.join(ROOT, "data", "cheatsaves", name + ".json")
    save = read_save(path)
    first, offline, gain = measure(korvel, path, online, away, full_links)
    if full_links:
        open_links(save)
    p = model_of(save, first)
    print("== %s (%s; bases %s)" % (os.path.basename(path), first["planet"], ", ".join(sorted(p.unlocked))))
    # Per kind: one cycle's value and length.
    bad = []
    for dome in first.get("domes", []):
        for kind, prod in dome.get("production", {}).items():
            idx = 0
            rec = p.recipe_of(dome["base"], kind, idx)
            mv, ms = p.cycle_value(kind, rec), rec["ProductionDuration"]
            if mv != prod["cycleValue"] or abs(ms - prod["cycleSeconds"]) > 1e-3:
                bad.append("%s/%s model %s per %.1f s, game %s per %.1f s" %
                           (dome["base"], kind, mv, ms, prod["cycleValue"], prod["cycleSeconds"]))
    print("   cycles: %s" % ("all kinds agree" if not bad else "; ".join(bad)))
    if first["energy"]:
        print("   energy: model %d, game %d" % (p.energy(), first["energy"].get("available", 0)))
    rates, tank = p.rates()
    m_off, m_tank = model_offline(p, away)
    g_off = offline.get("amounts", {})
    names = sorted(set(rates) | set(gain) | set(g_off) | set(m_off))
    print("   %-14s %12s %12s %7s | %12s %12s %7s" %
          ("resource", "model /h", "game /h", "g/m", "model away", "game away", "g/m"))
    per_hour = 3600.0 / online
    for r in names:
        if r == "Premium":
            continue
        mo = rates.get(r, 0.0) * 3600.0
        go = gain.get(r, 0) * per_hour
        ma, ga = m_off.get(r, 0), g_off.get(r, 0)
        if mo == 0 and go == 0 and ma == 0 and ga == 0:
            continue
        print("   %-14s %12.0f %12.0f %7s | %12d %12d %7s" % (r, mo, go, ratio(mo, go), ma, ga, ratio(ma, ga)))
    for r, v in tank.items():
        print("   %-14s %12.0f into the tank (model, online, before the pipe); %d kept away (model)" %
              (r, v * 3600.0, m_tank.get(r, 0)))
    print("   away %.0f s (game counted %.0f s)" % (away, offline.get("seconds", 0)))
    # One upgrade press on the first tier-1 building of the first base with one.
    for b in first["bases"]:
        t1 = [e for e in b["buildings"] if p.defs.get(e["id"], {}).get("Type") == "ProductionTier1"]
        if b["unlocked"] and t1:
            kind, level = t1[0]["id"], t1[0]["level"]
            base_offset = max(0, int(math.ceil(saved_at(save) - time.time()))) + 5
            game = upgrade_price(korvel, save, t1[0]["path"], base_offset)
            model = {r: int(v) for r, v in p.upgrade_cost(kind, level).items()}
            if game is None:
                print("   upgrade %s from level %d: model %s, the game's press was not reached" % (kind, level, model))
                break
            # A second of production at the higher level may move the resource the price takes.
            near = all(abs(game.get(r, 0) - v) <= max(10, v // 1000) for r, v in model.items())
            print("   upgrade %s from level %d: model %s, game %s%s" %
                  (kind, level, model, game, "" if near else "  (differ)"))
            break


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--korvel", default=os.path.join(ROOT, "build", "release", "korvel"))
    ap.add_argument("--online", type=int, default=1800, help="game seconds played (default 1800)")
    ap.add_argument("--away", type=int, default=4 * 3600, help="game seconds away (default 4 h)")
    ap.add_argument("--links-as-saved", action="store_true",
                    help="keep the links' sliders as the save has them (default: all at 100 %%)")
    ap.add_argument("saves", nargs="*")
    args = ap.parse_args(argv)
    for name in args.saves or SAVES:
        check(args.korvel, name, args.online, args.away, not args.links_as_saved)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
