#!/usr/bin/env python3
"""zefpieceset: makes a piece set of the random landscapes from a small text description.

    zefpieceset.py <description> <folder>

writes "<folder>/<set>.xts", an engine object file whose root is a ZNTemplateSet: the templates
(pieces) a random landscape generator lays out. Each template has the land it adds (its Outline:
a stored frame tree, as in a level file), the boxes no other piece may overlap and the connectors
where pieces attach. Beside it "<folder>/<set>STRIP.xts", the set's light version the generators
lay out with (and the picker's turning preview shows): the same templates in the same order, with
the same boxes and connectors, an Outline that is only the named empty frame, and the template's
preview model.

Two kinds of units: boxes and connectors are in layout units (the generator's coordinates);
frames are in world units, relative to the piece's origin. A set is drawn for one landscape scale
(world units per layout unit on land of the scale 1; the generators take 10), which its "scale"
line records for the reader.

The description has one statement a line ("#" starts a comment):

    set <name>                      the set's name: the file's name
    scale <world units per layout unit>
    template <name> [root]          a new template; "root" lets it start a layout. The name is the
                                    Outline's name, which the generators read ("Curve...",
                                    "Simple..."): "_" for blanks
    box <x y z> <hx hy hz> [yaw]    a bound box: centre and half extents (layout units); yaw in
                                    degrees about y
    connector <kind> open|socket <x y z> [yaw]
                                    a connector: four characters of kind; an open one is a place
                                    where a piece may attach, a socket the place of this piece
                                    that attaches to an open one of its kind
    preview <resource> <x y z> <yaw> <sx sy sz>
                                    the template's preview model (a mesh resource of the game's),
                                    placed and scaled in layout units; at most one a template
    frame <name> at <x> <y> <z> size <sx> <sy> <sz> scale <s> material <m> <shape> [values]
        a land frame of the template's Outline (world units); shapes:
          solid                     every voxel
          hill <h>                  a round mound: sy in the middle, h at the rim
          tower                     a round column filling the frame's inscribed circle
          ring <cx> <cz> <r0> <r1>  the columns whose centres lie r0 to r1 from (cx, cz) (the
                                    piece's own x and z, world units)

Everything is checked: counts of words, numbers in range, names unique within a template, at
most 256 templates, 64 boxes and 64 connectors a template, 65,535 voxels a template. A
description it refuses gives exit status 2 and one line saying where and why; a bad command line
gives 1.
"""
import math
import os
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import landstore  # noqa: E402
import zefobject  # noqa: E402
from zefobject import Field  # noqa: E402

MAX_BYTES = 1 << 20
MAX_TEMPLATES = 256
MAX_PARTS = 64
MAX_FRAME = 32
MAX_VOXELS = 65535
MAX_COORDINATE = 100000.0
# A bound box's stored size is its half extent over this.
BOX_EXTENT = 2.3809526
OPEN = 0x80000000
FORBIDDEN_WORDS = ("TEAMBASE", "CODE", "PERM", "SLIPPY", "EXPORT", "NOSHADOW", "PNTLGHT")

TEMPLATE_SET = zefobject.ZefClass("ZNTemplateSet", "{B5167887-A9C4-41EB-BDF8-9CCD30A002A8}", parent=zefobject.XNODE)
TEMPLATE = zefobject.ZefClass("ZNTemplate", "{6B8CB789-D310-49E7-8B21-367D28432643}", parent=zefobject.XCONTAINER)
CONNECTOR = zefobject.ZefClass("ZNLumpConnector", "{91D6AC92-FFEE-4FC6-826E-359F44F8BD09}",
                               parent=zefobject.XCONTAINER)
BOUND_BOX = zefobject.ZefClass("ZNLumpBoundBox", "{74D9ABBE-CA6F-419E-85CE-608931D9AE53}",
                               parent=zefobject.XCONTAINER)
NO_LUMP_TYPE = 23


class SetError(Exception):
    pass


def _number(word, low, high, line):
    try:
        value = float(word)
    except ValueError:
        raise SetError("line %d: '%s' is no number" % (line, word))
    if not math.isfinite(value) or value < low or value > high:
        raise SetError("line %d: '%s' is not between %g and %g" % (line, word, low, high))
    return value


def _whole(word, low, high, line):
    value = _number(word, low, high, line)
    if value != int(value):
        raise SetError("line %d: '%s' is no whole number" % (line, word))
    return int(value)


def _name(word, line):
    if len(word) > 64:
        raise SetError("line %d: a name is longer than 64 characters" % line)
    if any(w in word.upper() for w in FORBIDDEN_WORDS):
        raise SetError("line %d: a piece's name carries no land keyword" % line)
    return word.replace("_", " ")


def _vector(words, line, low=-MAX_COORDINATE, high=MAX_COORDINATE):
    return tuple(_number(w, low, high, line) for w in words)


def _yaw(words, index, line):
    return math.radians(_number(words[index], -360, 360, line)) if len(words) > index else 0.0


def read(text):
    """The set a description describes: (name, scale, templates)."""
    if len(text) > MAX_BYTES:
        raise SetError("the description is larger than 1 MB")
    name, scale, templates = None, None, []
    for number, raw in enumerate(text.splitlines(), 1):
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        if any(not (0x21 <= ord(c) <= 0x7E) for word in words for c in word):
            raise SetError("line %d: only printable ASCII is allowed" % number)
        key = words[0]
        current = templates[-1] if templates else None
        if key == "set":
            if len(words) != 2 or name is not None or not words[1].replace("_", "").isalnum():
                raise SetError("line %d: one 'set <name>' line, letters and digits" % number)
            name = words[1]
        elif key == "scale":
            if len(words) != 2 or scale is not None:
                raise SetError("line %d: one 'scale <units>' line" % number)
            scale = _number(words[1], 0.01, 1000, number)
        elif key == "template":
            if len(words) not in (2, 3) or (len(words) == 3 and words[2] != "root"):
                raise SetError("line %d: 'template <name> [root]'" % number)
            if len(templates) >= MAX_TEMPLATES:
                raise SetError("line %d: more than %d templates" % (number, MAX_TEMPLATES))
            templates.append({"name": _name(words[1], number), "root": len(words) == 3, "boxes": [],
                              "connectors": [], "frames": [], "preview": None})
        elif current is None:
            raise SetError("line %d: '%s' before the first template" % (number, key))
        elif key == "box":
            if len(words) not in (7, 8):
                raise SetError("line %d: 'box x y z hx hy hz [yaw]'" % number)
            if len(current["boxes"]) >= MAX_PARTS:
                raise SetError("line %d: more than %d boxes" % (number, MAX_PARTS))
            current["boxes"].append((_vector(words[1:4], number), _vector(words[4:7], number, 0.001), _yaw(words, 7, number)))
        elif key == "connector":
            if len(words) not in (6, 7) or len(words[1]) != 4 or words[2] not in ("open", "socket"):
                raise SetError("line %d: 'connector <four characters> open|socket x y z [yaw]'" % number)
            if len(current["connectors"]) >= MAX_PARTS:
                raise SetError("line %d: more than %d connectors" % (number, MAX_PARTS))
            kind = int.from_bytes(words[1].encode(), "little") & ~OPEN
            flags = kind | (OPEN if words[2] == "open" else 0)
            current["connectors"].append((flags, _vector(words[3:6], number), _yaw(words, 6, number)))
        elif key == "preview":
            if len(words) != 9:
                raise SetError("line %d: 'preview <resource> x y z yaw sx sy sz'" % number)
            if current["preview"] is not None:
                raise SetError("line %d: a second preview in the template" % number)
            if len(words[1]) > 64 or not words[1].replace("_", "").replace(".", "").isalnum():
                raise SetError("line %d: a preview resource is a name of letters, digits, '.' and '_'" % number)
            current["preview"] = (words[1], _vector(words[2:5], number), _yaw(words, 5, number),
                                  _vector(words[6:9], number, 0.001, 1000))
        elif key == "frame":
            if len(words) < 15 or words[2] != "at" or words[6] != "size" or words[10] != "scale" or \
                    words[12] != "material":
                raise SetError("line %d: 'frame <name> at x y z size sx sy sz scale s material m <shape> ...'" % number)
            shape, values = words[14], words[15:]
            wanted = {"solid": 0, "tower": 0, "hill": 1, "ring": 4}
            if shape not in wanted or len(values) != wanted[shape]:
                raise SetError("line %d: the shape is solid, tower, hill <h> or ring <cx> <cz> <r0> <r1>" % number)
            frame_name = _name(words[1], number)
            if any(f["name"] == frame_name for f in current["frames"]):
                raise SetError("line %d: a second frame '%s' in the template" % (number, frame_name))
            size = tuple(_whole(w, 1, MAX_FRAME, number) for w in words[7:10])
            current["frames"].append({
                "name": frame_name,
                "position": _vector(words[3:6], number),
                "size": size,
                "scale": _number(words[11], 0.01, 1000, number),
                "material": _whole(words[13], 0, 63, number),
                "shape": shape,
                "values": [_number(v, -MAX_COORDINATE, MAX_COORDINATE, number) for v in values],
            })
        else:
            raise SetError("line %d: unknown word '%s'" % (number, key))
    if name is None or scale is None:
        raise SetError("no 'set' or 'scale' line")
    if not templates:
        raise SetError("no template")
    for t in templates:
        if sum(f["size"][0] * f["size"][1] * f["size"][2] for f in t["frames"]) > MAX_VOXELS:
            raise SetError("template '%s' holds more than 65,535 voxels" % t["name"])
    return name, scale, templates


def _solid_column(frame, x, z):
    """How many voxels of the column (x, z) are solid, from the bottom."""
    xs, ys, zs = frame["size"]
    shape, values = frame["shape"], frame["values"]
    dx = (x + 0.5) / xs * 2 - 1
    dz = (z + 0.5) / zs * 2 - 1
    if shape == "solid":
        return ys
    if shape == "tower":
        return ys if dx * dx + dz * dz <= 1.0 else 0
    if shape == "hill":
        t = min(1.0, math.sqrt(dx * dx + dz * dz))
        return max(1, int(round(values[0] + (ys - values[0]) * (1 - t * t))))
    # ring: the column's centre in the piece's own coordinates
    cx = frame["position"][0] + (x + 0.5 - xs / 2) * frame["scale"]
    cz = frame["position"][2] + (z + 0.5 - zs / 2) * frame["scale"]
    d = math.hypot(cx - values[0], cz - values[1])
    return ys if values[2] <= d <= values[3] else 0


def _voxels(frame, top):
    xs, ys, zs = frame["size"]
    words = [0] * (xs * ys * zs)
    for z in range(zs):
        for x in range(xs):
            height = min(ys, _solid_column(frame, x, z))
            for y in range(height):
                material = top if y == height - 1 else frame["material"]
                words[landstore.voxel_index(frame["size"], x, y, z)] = landstore.solid(material)
    return words


def _turned(yaw):
    return (0.0, yaw, 0.0)


def template_object(t, strip=False):
    """The template of the full set, or of the STRIP set: no land (only the named frame the
    generators read) and the preview model."""
    if strip:
        outline = landstore.frame(t["name"], children=[])
    else:
        # Mounds are grassed over; built land shows its own material on top.
        frames = [landstore.frame(f["name"], size=f["size"], voxels=_voxels(f, 1 if f["shape"] == "hill" else f["material"]), position=f["position"],
                                  scale=(f["scale"],) * 3) for f in t["frames"]]
        outline = landstore.frame(t["name"], children=frames)
    preview = t["preview"] if strip and t["preview"] is not None else ("", (0.0, 0.0, 0.0), 0.0, (1.0, 1.0, 1.0))
    connectors = [zefobject.ZefObject(CONNECTOR, [
        Field("Flags", "u32", flags), Field("Position", "vec3", position), Field("Size", "vec3", (0.0, 0.0, 0.0)),
        Field("Orientation", "vec3", _turned(yaw))]) for flags, position, yaw in t["connectors"]]
    boxes = [zefobject.ZefObject(BOUND_BOX, [
        Field("Position", "vec3", centre), Field("Size", "vec3", tuple(h / BOX_EXTENT for h in half)),
        Field("Orientation", "vec3", _turned(yaw)), Field("Type", "u8", 0)]) for centre, half, yaw in t["boxes"]]
    return zefobject.ZefObject(TEMPLATE, [
        Field("Connectors", "ref", connectors, array=True),
        Field("Bounds", "ref", boxes, array=True),
        Field("Outline", "ref", outline),
        Field("PreviewPos", "vec3", preview[1]),
        Field("PreviewOrientation", "vec3", _turned(preview[2])),
        Field("PreviewScale", "vec3", preview[3]),
        Field("PreviewName", "string", preview[0]),
        Field("RandomRoot", "bool", t["root"]),
        Field("LandCost", "i32", 0),
        Field("Complexity", "i16", 0),
        Field("EmitterCost", "i16", 0),
        Field("LumpType", "enum", NO_LUMP_TYPE),
        Field("YPlacement", "f32", 0.0),
    ])


def piece_set(name, templates, strip=False):
    return zefobject.ZefObject(TEMPLATE_SET, [Field("Templates", "ref", [template_object(t, strip) for t in templates],
                                                    array=True)] + zefobject.node_fields(name))


def _write(path, data):
    try:
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)
    except OSError:
        if os.path.exists(path + ".tmp"):
            os.remove(path + ".tmp")
        raise


def main(argv):
    if len(argv) != 2:
        print("usage: zefpieceset.py <description> <folder>", file=sys.stderr)
        return 1
    try:
        if not stat.S_ISREG(os.stat(argv[0]).st_mode):
            raise SetError("not a plain file")
        with open(argv[0], "rb") as f:
            data = f.read(MAX_BYTES + 1)
        name, _, templates = read(data.decode("ascii", errors="replace"))
        full = zefobject.binary_object_file(piece_set(name, templates))
        strip = zefobject.binary_object_file(piece_set(name + "STRIP", templates, strip=True))
        _write(os.path.join(argv[1], name + ".xts"), full)
        _write(os.path.join(argv[1], name + "STRIP.xts"), strip)
    except (SetError, OSError) as error:
        print("zefpieceset: %s: %s" % (argv[0], error), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
