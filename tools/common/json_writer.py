"""The text form of the generated JSON files: indented, with short records and
lists kept on one line, so a diff of a regenerated file shows what changed.

Each generator fixes its own widths; the same value always gives the same
bytes, which is what the generators' --check compares.
"""

import json


def _scalar(v):
    return v is None or isinstance(v, (bool, int, float, str))


def _short_numbers(v):
    return isinstance(v, list) and len(v) <= 4 and all(isinstance(x, (int, float)) for x in v)


def _text(v):
    return json.dumps(v, ensure_ascii=False)


class JsonWriter:
    """record_width: the widest one-line record (indent included); a record
    goes on one line when all its members are scalars, or with vectors also
    short number lists (up to four numbers, as positions and sizes).
    list_width: the widest one-line list of scalars."""

    def __init__(self, record_width, list_width, vectors=False):
        self.record_width = record_width
        self.list_width = list_width
        self.vectors = vectors

    def _inline_member(self, v):
        return _scalar(v) or (self.vectors and _short_numbers(v))

    def _format(self, value, indent):
        pad = "  " * indent
        inner = "  " * (indent + 1)
        if isinstance(value, dict):
            if not value:
                return "{}"
            if all(self._inline_member(v) for v in value.values()):
                one = "{" + ", ".join(_text(k) + ": " + self._format(v, 0) for k, v in value.items()) + "}"
                if len(one) + len(pad) <= self.record_width:
                    return one
            items = [inner + _text(k) + ": " + self._format(v, indent + 1) for k, v in value.items()]
            return "{\n" + ",\n".join(items) + "\n" + pad + "}"
        if isinstance(value, list):
            if not value:
                return "[]"
            if all(_scalar(v) for v in value):
                one = "[" + ", ".join(_text(v) for v in value) + "]"
                if len(one) + len(pad) <= self.list_width:
                    return one
            items = [inner + self._format(v, indent + 1) for v in value]
            return "[\n" + ",\n".join(items) + "\n" + pad + "]"
        return _text(value)

    def dump(self, value):
        """The file text, ending in a newline; it reads back as the value."""
        text = self._format(value, 0) + "\n"
        assert json.loads(text) == value
        return text
