#!/usr/bin/env python3
"""Writes content/generated_ids.h: every content-id enumeration with its fixed
numbers and its JSON form, taken from the design text of the content ids.

The design text holds one table row per enumeration,

    | `ResourceType` | None 0, GreenCrystal 1, ... Bioplastic 29. ... | *name* |

and two long paragraphs for QuestId and TutorialStepId that list the values
in number order ("... numbers its values 0 to 161 in this order: A, B, ...").

Run it by hand after the id list changes; the build never runs it, the header
it writes is checked in:

    python3 tools/gen_ids.py <design-text.md> [content/generated_ids.h]
    python3 tools/gen_ids.py <design-text.md> --check   # exit 1 when stale
"""

import os
import re
import sys

SECTION_TITLE = "Content ids and level formula"

# Enumerations named in the table that live elsewhere in the game (savegame,
# events) or whose names are nested types there.
SKIP_PREFIXES = ("Savegame::", "RandomEventsManager::", "BugManager::")

FORMS = {"name": "Name", "number": "Number", "none": "None"}

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


class GenError(Exception):
    pass


def section_text(text):
    """The text of the section whose heading carries SECTION_TITLE, up to the
    next top-level heading."""
    lines = text.splitlines()
    start = None
    for i, line in enumerate(lines):
        if line.startswith("# ") and SECTION_TITLE in line:
            start = i
            break
    if start is None:
        raise GenError("section '%s' not found" % SECTION_TITLE)
    end = len(lines)
    for j in range(start + 1, len(lines)):
        if lines[j].startswith("# "):
            end = j
            break
    return lines[start:end]


def parse_value_list(text, enum_name):
    """'None 0, GreenCrystal 1, ...' -> [(name, number)]. The list ends at the
    first '(' or sentence end; what follows is commentary."""
    cut = len(text)
    for stop in ("(", ". "):
        pos = text.find(stop)
        if pos != -1:
            cut = min(cut, pos)
    body = text[:cut].strip().rstrip(".")
    values = []
    for item in body.split(","):
        item = item.strip()
        m = re.match(r"^([A-Za-z_][A-Za-z0-9_]*) (-?\d+)$", item)
        if not m:
            raise GenError("%s: cannot read value '%s'" % (enum_name, item))
        values.append((m.group(1), int(m.group(2))))
    return values


def parse_ordered_list(paragraph, enum_name):
    """'`QuestId` numbers its values 0 to 161 in this order: A, B, ... Z. More.'
    -> [(name, number)], checking the stated number range."""
    m = re.search(r"numbers its values (\d+) to (\d+) in this order: (.*)$", paragraph)
    if not m:
        raise GenError("%s: ordered list not found" % enum_name)
    first, last, rest = int(m.group(1)), int(m.group(2)), m.group(3)
    # The list ends at the first sentence end that is not inside parentheses.
    depth = 0
    end = len(rest)
    for i, ch in enumerate(rest):
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif ch == "." and depth == 0 and (i + 1 == len(rest) or rest[i + 1] == " "):
            end = i
            break
    names = []
    for item in rest[:end].split(","):
        item = item.strip()
        rng = re.match(
            r"^([A-Za-z_][A-Za-z0-9_]*?)(\d+) to ([A-Za-z_][A-Za-z0-9_]*?)(\d+) \((\d+) to (\d+)\)$",
            item)
        if rng:
            stem, lo_txt, stem2, hi_txt = rng.group(1), rng.group(2), rng.group(3), rng.group(4)
            if stem != stem2:
                raise GenError("%s: range '%s' mixes stems" % (enum_name, item))
            width = len(lo_txt)
            lo, hi = int(lo_txt), int(hi_txt)
            expanded = ["%s%0*d" % (stem, width, k) for k in range(lo, hi + 1)]
            num_lo, num_hi = int(rng.group(5)), int(rng.group(6))
            if num_lo != first + len(names) or num_hi - num_lo + 1 != len(expanded):
                raise GenError("%s: range '%s' does not fit its numbers" % (enum_name, item))
            names.extend(expanded)
        elif IDENT.match(item):
            names.append(item)
        else:
            raise GenError("%s: cannot read value '%s'" % (enum_name, item))
    if len(names) != last - first + 1:
        raise GenError("%s: %d values listed, %d stated" % (enum_name, len(names), last - first + 1))
    values = [(n, first + i) for i, n in enumerate(names)]
    # Spot checks the text states in words ("`T09_Artifact01` is 29").
    by_name = dict(values)
    for name, num in re.findall(r"`([A-Za-z_][A-Za-z0-9_]*)` is (\d+)", paragraph):
        if by_name.get(name) != int(num):
            raise GenError("%s: %s should be %s" % (enum_name, name, num))
    return values


def parse(text):
    lines = section_text(text)
    enums = []  # (name, form, values or None for ordered-list enums)
    for line in lines:
        m = re.match(r"^\| `([^`]+)` \| (.*) \| \*(name|number|none)\* \|\s*$", line)
        if not m:
            continue
        name, values_text, form = m.group(1), m.group(2), FORMS[m.group(3)]
        if name.startswith(SKIP_PREFIXES):
            continue
        if re.match(r"^\d+ \w+, see the list below$", values_text):
            enums.append([name, form, None, int(values_text.split()[0])])
        else:
            enums.append([name, form, parse_value_list(values_text, name), None])
    if not enums:
        raise GenError("no enumeration rows found")
    for entry in enums:
        name, _, values, count = entry
        if values is not None:
            continue
        para = next((l for l in lines if l.startswith("`%s` numbers its values" % name)), None)
        if para is None:
            raise GenError("%s: list paragraph missing" % name)
        entry[2] = parse_ordered_list(para, name)
        if len(entry[2]) != count:
            raise GenError("%s: %d values, table says %d" % (name, len(entry[2]), count))
    for name, _, values, _ in enums:
        names = [v[0] for v in values]
        nums = [v[1] for v in values]
        if len(set(names)) != len(names) or len(set(nums)) != len(nums):
            raise GenError("%s: duplicate names or numbers" % name)
    return [(n, f, v) for n, f, v, _ in enums]


def render(enums):
    out = []
    w = out.append
    w("// Generated by tools/gen_ids.py from the content-id tables; do not edit by hand.")
    w("// Every content enumeration with its fixed numbers and its JSON form.")
    w("#pragma once")
    w("")
    w("#include <array>")
    w("#include <string_view>")
    w("#include <utility>")
    w("")
    w('#include "engine/data/enum_traits.h"')
    w("")
    w("namespace korvel {")
    for name, _, values in enums:
        w("")
        w("enum class %s : int {" % name)
        for vname, num in values:
            w("  %s = %d," % (vname, num))
        w("};")
    w("")
    w("}  // namespace korvel")
    w("")
    w("namespace engine {")
    for name, form, values in enums:
        w("")
        w("template <>")
        w("struct EnumTraits<korvel::%s> {" % name)
        w("  static constexpr EnumJsonForm form = EnumJsonForm::%s;" % form)
        w("  static constexpr std::array<std::pair<korvel::%s, std::string_view>, %d> entries{{"
          % (name, len(values)))
        for vname, _ in values:
            w('      {korvel::%s::%s, "%s"},' % (name, vname, vname))
        w("  }};")
        w("};")
    w("")
    w("}  // namespace engine")
    w("")
    return "\n".join(out)


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    check = "--check" in argv[1:]
    if not args:
        sys.stderr.write(__doc__)
        return 2
    src = args[0]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    dst = args[1] if len(args) > 1 else os.path.join(root, "content", "generated_ids.h")
    try:
        with open(src, encoding="utf-8") as f:
            header = render(parse(f.read()))
    except (OSError, GenError) as e:
        sys.stderr.write("gen_ids: %s\n" % e)
        return 1
    if check:
        try:
            with open(dst, encoding="utf-8") as f:
                same = f.read() == header
        except OSError:
            same = False
        if not same:
            sys.stderr.write("gen_ids: %s is stale\n" % dst)
            return 1
        return 0
    with open(dst, "w", encoding="utf-8") as f:
        f.write(header)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
