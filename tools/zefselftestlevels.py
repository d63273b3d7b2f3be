#!/usr/bin/env python3
"""zefselftestlevels: makes the self-test's levels from their one-line descriptions.

    zefselftestlevels.py names <list>
    zefselftestlevels.py theme <list> <name>
    zefselftestlevels.py level <list> <name> <folder>

"names" prints the levels' names, one a line; "theme" prints the level's theme; "level" writes the
level's landscape files into the folder exactly as zeflevel.py does for a full description
("<name>.xan", "<name>.xan.xml", "<name>.hmp").

The list (Data/Maps/SelfTest/Levels.txt) has one level a line ("#" starts a comment):

    <name> <theme> <shape> <height> <base distance>

and every level has the same small form: a middle land of the shape ("hill", "ridge", "arch" or
"flat") and height in voxels (4 to 12) between two team bases (each with its spawn volume) the
distance apart in world units (160 to 320), the sea around. Everything is checked; a list it
refuses gives exit status 2 and one line saying where and why, a bad command line 1.
"""
import os
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zeflevel  # noqa: E402

THEMES = ("ARABIAN", "BUILDING", "CAMELOT", "PREHISTORIC", "WILDWEST")
SHAPES = ("hill", "ridge", "arch", "flat")
MAX_BYTES = 1 << 16
MAX_LEVELS = 1000


class ListError(Exception):
    pass


def read(text):
    """The list's levels in order: (name, theme, shape, height, distance)."""
    levels = []
    names = set()
    for number, raw in enumerate(text.splitlines(), 1):
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        where = "line %d" % number
        if len(words) != 5:
            raise ListError("%s: a level is <name> <theme> <shape> <height> <distance>" % where)
        name, theme, shape, height, distance = words
        if not name.replace("_", "").isalnum() or not name.isascii() or len(name) > 64:
            raise ListError("%s: %r is no level name (letters, digits and _)" % (where, name[:64]))
        if name in names:
            raise ListError("%s: %s comes twice" % (where, name))
        if theme not in THEMES:
            raise ListError("%s: the theme is one of %s" % (where, ", ".join(THEMES)))
        if shape not in SHAPES:
            raise ListError("%s: the shape is one of %s" % (where, ", ".join(SHAPES)))
        if not height.isdigit() or not 4 <= int(height) <= 12:
            raise ListError("%s: the height is 4 to 12 voxels" % where)
        if not distance.isdigit() or not 160 <= int(distance) <= 320:
            raise ListError("%s: the base distance is 160 to 320 units" % where)
        if len(levels) == MAX_LEVELS:
            raise ListError("%s: more than %d levels" % (where, MAX_LEVELS))
        names.add(name)
        levels.append((name, theme, shape, int(height), int(distance)))
    if not levels:
        raise ListError("no level")
    return levels


def description(level):
    """The level's full description in zeflevel's words."""
    name, _theme, shape, height, distance = level
    half = distance // 2
    middle = "solid" if shape == "flat" else "%s %d" % (shape, max(1, height // 3))
    return "\n".join([
        "level %s" % name,
        "root %s" % name,
        "material 1",
        "frame Middle_Land at 0 32 0 size 20 %d 20 scale 8 material 2 %s" % (height, middle),
        "frame TEAMBASE0_West at -%d 24 0 size 14 6 14 scale 8 material 2 hill 3" % half,
        "frame TEAMBASE1_East at %d 24 0 size 14 6 14 scale 8 material 2 hill 3" % half,
        "detail TEAMBASE0_West RAND_SPAWN_VOLUME - 7 top 7 1200",
        "detail TEAMBASE1_East RAND_SPAWN_VOLUME - 7 top 7 1200",
        "heightmap 0.1 0.3 0.85",
        "",
    ])


def find(levels, name):
    for level in levels:
        if level[0] == name:
            return level
    raise ListError("no level %s" % name[:64])


def read_file(path):
    # A FIFO or device would block or never end: only plain files are read.
    if not stat.S_ISREG(os.stat(path).st_mode):
        raise ListError("not a plain file")
    with open(path, "rb") as f:
        data = f.read(MAX_BYTES + 1)
    if len(data) > MAX_BYTES:
        raise ListError("longer than %d bytes" % MAX_BYTES)
    return read(data.decode("ascii", errors="replace"))


def main(argv):
    counts = {"names": 2, "theme": 3, "level": 4}
    if not argv or argv[0] not in counts or len(argv) != counts[argv[0]]:
        print("usage: zefselftestlevels.py names <list> | theme <list> <name> | level <list> <name> <folder>",
              file=sys.stderr)
        return 1
    try:
        levels = read_file(argv[1])
        if argv[0] == "names":
            print("\n".join(level[0] for level in levels))
        elif argv[0] == "theme":
            print(find(levels, argv[2])[1])
        else:
            zeflevel.write(zeflevel.read(description(find(levels, argv[2]))), argv[3])
    except (ListError, zeflevel.LevelError, OSError) as error:
        print("zefselftestlevels: %s: %s" % (argv[1], error), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
