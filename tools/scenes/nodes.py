"""Small builders for scene-file nodes (the format the engine's scene loader
reads, see engine/core/scene_manager.h) and the text form they are written in.

Every builder returns plain dicts and lists in a fixed member order, so the
same inputs always give the same text.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from common.json_writer import JsonWriter  # noqa: E402

# Short records (positions and sizes included) and short lists stay on one line.
_WRITER = JsonWriter(record_width=110, list_width=110, vectors=True)


def dump(value):
    """The scene file text."""
    return _WRITER.dump(value)


def num(v):
    """A float rounded to 3 decimals; whole values keep one decimal (205.0),
    so the text never depends on how a value was computed."""
    r = round(float(v), 3)
    if r == 0:
        r = 0.0  # no "-0.0"
    return r


def v3(x, y, z):
    return [num(x), num(y), num(z)]


def ground(p, y=0.0):
    """A layout point (x, z) on the ground plane as a 3D position."""
    return v3(p[0], y, p[1])


def comp(type_name, fields=None, enabled=None, cid=None):
    c = {"type": type_name}
    if cid is not None:
        c["id"] = cid
    if enabled is not None:
        c["enabled"] = enabled
    if fields:
        c["fields"] = fields
    return c


def obj(name, components=None, children=None, position=None, rotation=None, scale=None, active=None, layer=None,
        tag=None):
    o = {"name": name}
    if active is not None:
        o["active"] = active
    if tag is not None:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if position is not None:
        o["position"] = position
    if rotation is not None:
        o["rotation"] = rotation
    if scale is not None:
        o["scale"] = scale
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def yaw(deg):
    return v3(0, deg, 0)


def check_name(name):
    if "/" in name or not name:
        raise ValueError("object names must be non-empty and hold no '/': %r" % name)
    return name


def _index(node, prefix, out):
    path = prefix + node["name"]
    out.add(path)
    for child in node.get("children", []):
        _index(child, path + "/", out)


def _field_strings(node):
    """Every text in the component fields of node and its children."""
    for c in node.get("components", []):
        stack = [c.get("fields", {})]
        while stack:
            v = stack.pop()
            if isinstance(v, dict):
                stack.extend(v.values())
            elif isinstance(v, list):
                stack.extend(v)
            elif isinstance(v, str):
                yield v
    for child in node.get("children", []):
        yield from _field_strings(child)


def check_references(scene, label):
    """Every field text that starts with the name of a root (or, inside a
    template, of the template root's child or ".") must name an object of the
    tree, so a path the generator writes never dangles."""
    problems = []
    paths = set()
    for root in scene["objects"]:
        _index(root, "", paths)
    roots = {r["name"] for r in scene["objects"]}
    for root in scene["objects"]:
        for text in _field_strings(root):
            if text.split("/")[0] in roots and text not in paths:
                problems.append(text)
    for name, t in scene.get("templates", {}).items():
        inner = set()
        for child in t.get("children", []):
            _index(child, "", inner)
        tops = {c["name"] for c in t.get("children", [])}
        for text in _field_strings(t):
            if text != "." and text.split("/")[0] in tops and text not in inner:
                problems.append("%s: %s" % (name, text))
    if problems:
        raise ValueError("%s: references that name no object: %s" % (label, ", ".join(sorted(problems)[:10])))
