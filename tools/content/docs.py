"""Renders the tables of docs/CONTENT.md from the generated content and
layouts; the prose lives in CONTENT.template.md beside this file."""

import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))


def fmt(n):
    if isinstance(n, float) and n.is_integer():
        n = int(n)
    if isinstance(n, int):
        return "{:,}".format(n)
    return "{:g}".format(n)


def cost_text(costs):
    if not costs:
        return "start building"
    return ", ".join("%s %s ×%s" % (fmt(f["D"]), r, fmt(f["C"])) for r, f in costs.items())


def upgrade_text(costs):
    return ", ".join("%s %s ×%s" % (fmt(f["D"]), r, fmt(f["C"])) for r, f in costs.items())


def areas_table(world, bounds):
    rows = ["| Area | Name | Camera rectangle (x, z) | Base | Opened by |", "|---|---|---|---|---|"]
    radar_of = {}
    for b in world["Bases"]:
        for lst in b["SlotLists"]:
            if lst["Building"].startswith("RadarStation"):
                for s in lst["Slots"]:
                    radar_of[s["UnlockIndex"]] = "%s in %s" % (lst["Building"], b["BaseID"])
    for a, c in zip(world["Areas"], bounds):
        if a["Index"] == 0:
            opened = "start"
        elif a["UnlockOnTutorialStep"] != "None":
            opened = "tutorial (%s)" % a["UnlockOnTutorialStep"]
        else:
            opened = radar_of.get(a["Index"], "?")
        rows.append("| %d | %s | %s..%s, %s..%s | %s | %s |" % (
            a["Index"], a["Name"], fmt(c["right"]), fmt(c["left"]), fmt(c["top"]), fmt(c["bottom"]),
            a["Base"] or "–", opened))
    return "\n".join(rows)


def bases_table(world):
    rows = ["| Base | Name | Area | Start buildings | Building slots in savegame order (kind × count) |",
            "|---|---|---|---|---|"]
    for b in world["Bases"]:
        start = ", ".join(s["Building"] for s in b["StartBuildings"])
        slots = ", ".join("%s × %d" % (l["Building"], len(l["Slots"])) for l in b["SlotLists"])
        rows.append("| %s | %s | %d | %s | %s |" % (b["BaseID"], b["BaseName"], b["AreaUnlockId"], start, slots))
    return "\n".join(rows)


def buildings_table(pid, buildings, recipes, upgrades):
    by_id = {r["ID"]: r for lst in recipes.values() for r in lst}
    rows = ["| Kind | Name | Recipe: output per cycle at level 1 | Energy | First price, growth per building | Upgrade from level 1, growth per level |",
            "|---|---|---|---|---|---|"]
    for kind, d in buildings[pid].items():
        rec = by_id.get(d.get("DefaultRecipe", "None"))
        if rec:
            ins = " + ".join("%d %s" % (c, r) for r, c in rec.get("ConsumedItems", {}).items())
            dur = d.get("CollectionDuration") if d["Type"] == "ProductionHarvester" else rec["ProductionDuration"]
            what = "%s%s %d %s / %gs" % (ins + " per unit → " if ins else "", rec["ID"] + ":", rec["ProductionAmount"],
                                         rec["ProducedItem"], dur)
            if d["Type"] == "ProductionHarvester":
                what += " per item, %d slots" % d["HarvesterBaseSlots"]
            if d["Type"] == "ProductionBugFarm":
                what += " per bug and level"
        elif d.get("Fuel"):
            what = "fuel: " + ", ".join("%s %s" % (fmt(a), r) for r, a in d["Fuel"].items())
        elif d.get("StorageCapacity"):
            what = "holds %s" % fmt(d["StorageCapacity"])
        else:
            what = "–"
        energy = ""
        if d.get("EnergyProvision"):
            energy = "+%d" % d["EnergyProvision"]
        elif d.get("EnergyUsage"):
            energy = "−%d" % d["EnergyUsage"]
        up = upgrades[pid].get(kind)
        rows.append("| %s | %s | %s | %s | %s | %s |" % (kind, d.get("Name", ""), what, energy or "0",
                                                          cost_text(d.get("Costs")), upgrade_text(up["Costs"]) if up else "–"))
    return "\n".join(rows)


def unlocks_table(unlocks):
    rows = ["| When | Base | Resources shown | Factory recipes | Drone destination |", "|---|---|---|---|---|"]
    for u in unlocks:
        d = u.get("UnlockedDroneDestination")
        rows.append("| %s | %s | %s | %s | %s |" % (
            u["UnlockType"], u.get("BaseId", "–"), ", ".join(u.get("UnlockedResources") or []) or "–",
            ", ".join(u.get("UnlockedRecipes") or []) or "–",
            ("%s: %s" % (d["ID"], ", ".join(d["Resources"]))) if d else "–"))
    return "\n".join(rows)


def tutorial_list(steps):
    out = []
    for s in steps:
        out.append("- `%s` (%s): %s" % (s["ID"], s["Requires"], s["Title"]))
        for c in s.get("Children", []):
            out.append("  - `%s` (%s): %s" % (c["ID"], c["Requires"], c["Title"]))
    return "\n".join(out)


def quest_chain(quests):
    pri = [q for q in quests.values() if q["Priority"]]
    return " → ".join("`%s`" % q["ID"] for q in pri)


def render(files):
    content = {k.split(os.sep)[-1][:-5]: v for k, v in files.items() if os.sep + "content" + os.sep in k}
    worlds = {v["PlanetID"]: v for k, v in files.items() if os.sep + "world" + os.sep in k and "PlanetID" in v}
    with open(os.path.join(HERE, "CONTENT.template.md"), encoding="utf-8") as f:
        text = f.read()

    def repl(m):
        what, pid = m.group(1), m.group(2)
        if what == "areas":
            return areas_table(worlds[pid], content["cameraBounds"][pid])
        if what == "bases":
            return bases_table(worlds[pid])
        if what == "buildings":
            return buildings_table(pid, content["buildings"], content["productionrecipes"], content["upgraderewards"])
        if what == "unlocks":
            return unlocks_table(content["unlocks"][pid])
        if what == "tutorial":
            return tutorial_list(content["tutorial"][pid])
        if what == "quests":
            return quest_chain(content["quests"][pid])
        if what == "config":
            c = content["remoteconfig"][pid]
            return ", ".join("%s %s" % (k, fmt(v) if not isinstance(v, (bool, str)) else (v if v else '""'))
                             for k, v in c.items())
        raise KeyError(what)

    return re.sub(r"\{\{(\w+):(Planet_0\d)\}\}", repl, text)
