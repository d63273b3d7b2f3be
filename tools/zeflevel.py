#!/usr/bin/env python3
"""zeflevel: makes a level's landscape files from a small text description.

    zeflevel.py <description> <folder>
    zeflevel.py --piece <description> <folder>

writes, into the folder, the level landscape "<name>.xan" (the engine's binary object file), its
XML object archive "<name>.xan.xml" (the same records, for reading and for xmllint) and the
heightmap "<name>.hmp" (100 x 100 normalised heights, then 100 x 100 blend bytes, little-endian).
With --piece it writes a land piece instead, the land that weapons and world objects place
("Land.SpawnPiece"): only "<name>.zef", a mesh file (a graph set) whose geometry graph is the
landscape of exactly one frame, centred on its origin, which the game's mesh table loads; the
description's level name is the file's name.

The description has one statement a line (words separated by blanks; "#" starts a comment):

    level <name>                        the level's name: the files' names
    root <name>                         the root frame's name ("SLIPPY", "PERM" apply to all land)
    frame <name> at <x> <y> <z> size <sx> <sy> <sz> scale <s> material <m> <shape> [<value>]
        a land frame of sx x sy x sz voxels (1 to 32 each) of s world units, its origin at
        x y z; its shape fills the voxels:
          solid          every voxel
          hill <h>       a round hill: full height sy in the middle, falling to h at the rim
          ridge <h>      a long hill along x: height sy in the middle row, h at the front and back
          arch <h>       a bridge: solid from height h up, hollow below the middle half
        a frame's name carries the keywords that set its properties ("PERM", "SLIPPY",
        "TEAMBASE<digit>", "CODE <four characters>", "NOSHADOW"); use "_" for blanks in names
    detail <frame> <name> <resource> <x> <y> <z> [<scale>]
        a decoration of the named frame at a point of its voxel space (0 to the frame's size);
        y "top" puts it on the top of the land at x z; it goes with the voxel below that point,
        which must be solid (a decoration on air would be lost with the first voxel the land
        loses) ("_" for blanks in the name; "-" for no resource); its keywords ("VISIBLE", "PNTLGHT r g b radius key",
        "EXCLUDE", "MORTAL", "RAND SPAWN VOLUME", "CODE", ...) work as the landscape gives them
    heightmap <floor> <rise> <radius>   the terrain around the land: a sea floor at height
        <floor> (0 to 1 of the heightmap box) rising by <rise> towards a ring of hills at
        <radius> (0 to 1 of the half width) from the middle
    material <top>                      the material of the top voxel of every column

Everything is checked: counts of words, numbers in range, names unique, details on existing
frames, at most 65,535 voxels in all (a voxel number is 16 bits) and 4,096 details. A description it refuses
gives exit status 2 and one line saying where and why; a bad command line gives 1.
"""
import math
import os
import stat
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import landstore  # noqa: E402
import zefobject  # noqa: E402

MAX_FRAME = 32
MAX_VOXELS = 65535
MAX_COORDINATE = 100000.0
HEIGHTMAP_SIZE = 100
MAX_BYTES = 1 << 20
MAX_DETAILS = 4096
MAX_FRAMES = 1024  # the landscape's frame list
MAX_CODES = 99  # the landscape's land codes


class LevelError(Exception):
    pass


class Level:
    def __init__(self):
        self.name = None
        self.root = ""
        self.frames = []  # dicts in description order
        self.details = []
        self.heightmap = (0.15, 0.2, 0.8)
        self.materials = (1,)


def _number(word, low, high, line):
    try:
        value = float(word)
    except ValueError:
        raise LevelError("line %d: '%s' is no number" % (line, word))
    if not math.isfinite(value) or value < low or value > high:
        raise LevelError("line %d: '%s' is not between %g and %g" % (line, word, low, high))
    return value


def _whole(word, low, high, line):
    value = _number(word, low, high, line)
    if value != int(value):
        raise LevelError("line %d: '%s' is no whole number" % (line, word))
    return int(value)


def _name(word, line):
    if len(word) > 64:
        raise LevelError("line %d: a name is longer than 64 characters" % line)
    return word.replace("_", " ")


def _check_keywords(name, line):
    """A keyword's argument is where the landscape reads it: the team base digit right after
    "TEAMBASE", the four characters of a code one separator after "CODE"."""
    base = name.find("TEAMBASE")
    if base >= 0 and (base != 0 or len(name) < 9 or not name[8].isdigit()):
        raise LevelError("line %d: a team base frame's name starts with 'TEAMBASE' and a digit" % line)
    code = name.find("CODE")
    if code >= 0 and len(name) < code + 9:
        raise LevelError("line %d: 'CODE' is followed by a separator and four characters" % line)


def read(text):
    """The level a description's text describes."""
    if len(text) > MAX_BYTES:
        raise LevelError("the description is larger than 1 MB")
    level = Level()
    names = set()
    for number, raw in enumerate(text.splitlines(), 1):
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        if any(not (0x21 <= ord(c) <= 0x7E) for word in words for c in word):
            raise LevelError("line %d: only printable ASCII is allowed" % number)
        key = words[0]
        if key == "level":
            if len(words) != 2 or level.name is not None:
                raise LevelError("line %d: one 'level <name>' line" % number)
            if not words[1].replace("_", "").isalnum():
                raise LevelError("line %d: the level's name is letters and digits" % number)
            level.name = words[1]
        elif key == "root":
            if len(words) != 2:
                raise LevelError("line %d: 'root' takes a name" % number)
            level.root = _name(words[1], number)
        elif key == "frame":
            if len(words) not in (15, 16) or words[2] != "at" or words[6] != "size" or words[10] != "scale" or \
                    words[12] != "material":
                raise LevelError("line %d: 'frame <name> at x y z size sx sy sz scale s material m <shape> [value]'"
                                 % number)
            name = _name(words[1], number)
            if name in names:
                raise LevelError("line %d: a second frame '%s'" % (number, name))
            if len(level.frames) >= MAX_FRAMES:
                raise LevelError("line %d: more than %d frames" % (number, MAX_FRAMES))
            _check_keywords(name, number)
            names.add(name)
            shape = words[14]
            if shape not in ("solid", "hill", "ridge", "arch") or (shape == "solid") != (len(words) == 15):
                raise LevelError("line %d: the shape is 'solid', or 'hill', 'ridge' or 'arch' with a height" % number)
            size = tuple(_whole(w, 1, MAX_FRAME, number) for w in words[7:10])
            frame = {
                "name": name,
                "position": tuple(_number(w, -MAX_COORDINATE, MAX_COORDINATE, number) for w in words[3:6]),
                "size": size,
                "scale": _number(words[11], 0.01, 1000, number),
                "material": _whole(words[13], 0, 63, number),
                "shape": shape,
                "value": _number(words[15], 0, size[1], number) if len(words) > 15 else 0.0,
                "line": number,
            }
            level.frames.append(frame)
        elif key == "detail":
            if len(words) not in (7, 8):
                raise LevelError("line %d: 'detail <frame> <name> <resource> x y z [scale]'" % number)
            if len(level.details) >= MAX_DETAILS:
                raise LevelError("line %d: more than 4096 details" % number)
            frame = _name(words[1], number)
            if frame not in names:
                raise LevelError("line %d: no frame '%s' before this line" % (number, frame))
            size = next(f["size"] for f in level.frames if f["name"] == frame)
            position = [_number(w, 0, s, number) if not (axis == 1 and w == "top") else None
                        for axis, (w, s) in enumerate(zip(words[4:7], size))]
            level.details.append({
                "frame": frame,
                "name": _name(words[2], number),
                "resource": "" if words[3] == "-" else _name(words[3], number),
                "position": position,
                "scale": _number(words[7], 0.001, MAX_COORDINATE, number) if len(words) == 8 else 1.0,
                "line": number,
            })
        elif key == "heightmap":
            if len(words) != 4:
                raise LevelError("line %d: 'heightmap <floor> <rise> <radius>'" % number)
            level.heightmap = tuple(_number(w, 0, 1, number) for w in words[1:4])
        elif key == "material":
            if len(words) != 2:
                raise LevelError("line %d: 'material <top>'" % number)
            level.materials = (_whole(words[1], 0, 63, number),)
        else:
            raise LevelError("line %d: unknown word '%s'" % (number, key))
    if level.name is None:
        raise LevelError("no 'level' line")
    if not level.frames:
        raise LevelError("no frame")
    if sum("CODE" in f["name"] for f in level.frames) > MAX_CODES:
        raise LevelError("more than %d coded frames" % MAX_CODES)
    total = sum(f["size"][0] * f["size"][1] * f["size"][2] for f in level.frames)
    if total > MAX_VOXELS:
        raise LevelError("the frames hold %d voxels, more than a level's 65,535" % total)
    return level


def _column_height(frame, x, z):
    """How many voxels of the column (x, z) are solid, from the bottom."""
    xs, ys, zs = frame["size"]
    shape, low = frame["shape"], frame["value"]
    if shape == "solid" or shape == "arch":
        return ys
    if shape == "hill":
        dx = (x + 0.5) / xs * 2 - 1
        dz = (z + 0.5) / zs * 2 - 1
        t = min(1.0, math.sqrt(dx * dx + dz * dz))
    else:  # ridge
        t = min(1.0, abs((z + 0.5) / zs * 2 - 1))
    return max(1, int(round(low + (ys - low) * (1 - t * t))))


def _voxels(frame, materials):
    xs, ys, zs = frame["size"]
    words = [0] * (xs * ys * zs)
    top = materials[0]
    for z in range(zs):
        for x in range(xs):
            height = _column_height(frame, x, z)
            for y in range(height):
                if frame["shape"] == "arch" and y < frame["value"] and xs // 4 <= x < xs - xs // 4:
                    continue
                material = top if y == height - 1 else frame["material"]
                words[landstore.voxel_index(frame["size"], x, y, z)] = landstore.solid(material)
    return words


def landscape(level):
    """The root LandFrameStore of the level's landscape."""
    details = {f["name"]: [] for f in level.frames}
    sizes = {f["name"]: f["size"] for f in level.frames}
    voxels = {f["name"]: _voxels(f, level.materials) for f in level.frames}
    for d in level.details:
        size, words = sizes[d["frame"]], voxels[d["frame"]]
        x, y, z = d["position"]
        column = (min(int(x), size[0] - 1), min(int(z), size[2] - 1))
        if y is None:
            y = max((v + 1 for v in range(size[1])
                     if words[landstore.voxel_index(size, column[0], v, column[1])]), default=0)
        # A decoration belongs to the voxel it stands on, and goes with it.
        below = max(int(y) - 1, 0)
        if y < 1 or not words[landstore.voxel_index(size, column[0], below, column[1])]:
            raise LevelError("line %d: the detail '%s' stands on no voxel of '%s'" % (d["line"], d["name"], d["frame"]))
        # Frame-local places are voxel coordinates less the frame's centre.
        local = tuple(p - s / 2 for p, s in zip((x, y, z), size))
        details[d["frame"]].append(landstore.detail(d["name"], d["resource"], position=local,
                                                    voxel=(float(column[0]), float(below), float(column[1])),
                                                    scale=(d["scale"],) * 3))
    frames = []
    for f in level.frames:
        frames.append(landstore.frame(f["name"], size=f["size"], voxels=voxels[f["name"]],
                                      position=f["position"], scale=(f["scale"],) * 3, details=details[f["name"]]))
    return landstore.frame(level.root, children=frames)


def heightmap(level):
    """The bytes of the level's ".hmp" file: heights in sample order (i + 100 j), then blends."""
    floor, rise, radius = level.heightmap
    heights, blends = [], []
    for j in range(HEIGHTMAP_SIZE):
        for i in range(HEIGHTMAP_SIZE):
            dx = i / (HEIGHTMAP_SIZE - 1) * 2 - 1
            dz = j / (HEIGHTMAP_SIZE - 1) * 2 - 1
            d = math.sqrt(dx * dx + dz * dz)
            ring = max(0.0, 1 - abs(d - radius) * 4)
            heights.append(min(1.0, floor + rise * ring * ring))
            blends.append(min(255, int(ring * 255)))
    return struct.pack("<%df" % len(heights), *heights) + bytes(blends)


def write(level, folder, piece=False):
    root = landscape(level)
    if piece:
        if len(level.frames) != 1:
            raise LevelError("a land piece is one frame, not %d" % len(level.frames))
        mesh = zefobject.graph_set([(zefobject.GEOMETRY_GRAPH, root, "")])
        files = {level.name + ".zef": zefobject.binary_object_file(mesh)}
    else:
        files = {
            level.name + ".xan": zefobject.binary_object_file(root),
            level.name + ".xan.xml": zefobject.xml_archive(root).encode(),
            level.name + ".hmp": heightmap(level),
        }
    for name, data in files.items():
        path = os.path.join(folder, name)
        # A failed write never leaves half a file behind.
        try:
            with open(path + ".tmp", "wb") as f:
                f.write(data)
            os.replace(path + ".tmp", path)
        except OSError:
            if os.path.exists(path + ".tmp"):
                os.remove(path + ".tmp")
            raise


def main(argv):
    piece = bool(argv) and argv[0] == "--piece"
    if piece:
        argv = argv[1:]
    if len(argv) != 2:
        print("usage: zeflevel.py [--piece] <description> <folder>", file=sys.stderr)
        return 1
    try:
        # A FIFO or device would block or never end: only plain files are read.
        if not stat.S_ISREG(os.stat(argv[0]).st_mode):
            raise LevelError("not a plain file")
        with open(argv[0], "rb") as f:
            data = f.read(MAX_BYTES + 1)
        level = read(data.decode("ascii", errors="replace"))
        write(level, argv[1], piece)
    except (LevelError, OSError) as error:
        print("zeflevel: %s: %s" % (argv[0], error), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
