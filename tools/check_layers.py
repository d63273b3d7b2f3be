#!/usr/bin/env python3
"""Checks that every project include points down the layers, that game logic never reaches the
presentation side, and that only the platform layer includes the system's own interfaces.

This docstring and the tables below (LIBRARIES, RESTS_ON, SUBFOLDERS, LOGIC_LIBRARIES) are the one
place the layer order is written down; the maps (README.md, ARCHITECTURE.md, the folder READMEs) point
here. A new library is added to LIBRARIES here and to ZEF_LAYER_ORDER in cmake/ZefBuild.cmake.

Engine libraries, lowest first: platform < runtime < kernel < kernel/app < scene < render < resources,
with sound resting on kernel and kernel/app only. The game's libraries sit above them all, lowest first:
data < devtools, net/matchmaking < net < land < grib < weapons < rules < flow < camera < (ai, graphics,
audio) < hud < frontend < net/game. The foundations below land rest on a few libraries only: devtools on
data, net/matchmaking on the engine, net on data, devtools (the network debug log) and
net/matchmaking. Libraries in parentheses are side by side and never include each other. Inside an
ordered library a file includes its own sub-folder and those ordered before it (SUBFOLDERS); a
library without an entry there has no order inside.

Game logic (data, land, grib, weapons, rules, camera, ai, net, and flow apart from its application shell)
never reaches presentation: not engine/render or engine/sound, not the game's graphics, hud, frontend
or audio, not a graphic-side file (a name holding "Graphic", or a graphics/ sub-folder), neither
directly nor through the headers it includes; nor does game code include engine/platform on its way.

Every project include names the file from the source root in quotes: a relative include that climbs
out of its folder ("../") and a project header in angle brackets are refused. Outside engine/platform
no file includes a POSIX or Linux system header (files, processes, signals, memory maps, sockets, the
dynamic loader, clocks), SDL or GL. Prints one line per violation and exits 1 when there is any.

Usage: check_layers.py [ROOT]   (ROOT defaults to the source tree holding this script)
"""
import os
import re
import sys

# Library folders and their rank; a library may include libraries of lower rank only.
# Sound rests on kernel and kernel/app: it is ranked beside scene but may not include scene/render/resources.
LIBRARIES = [
    ("engine/platform", 0),
    ("engine/runtime", 1),
    ("engine/kernel/app", 3),
    ("engine/kernel", 2),
    ("engine/scene", 4),
    ("engine/sound", 4),
    ("engine/render", 5),
    ("engine/resources", 6),
    # The game. net/game (the network game service, the lobbies, turn-end validation) is a library of
    # its own above the match; the rest of net and all of devtools are foundations every subsystem
    # may call, resting on data (net also on devtools, whose network debug log it writes).
    ("code/brantle/data", 10),
    ("code/brantle/net/game", 22),
    # The matchmaking client rests on the engine only; the lobby in net drives it.
    ("code/brantle/net/matchmaking", 11),
    ("code/brantle/net", 12),
    ("code/brantle/devtools", 11),
    ("code/brantle/land", 13),
    ("code/brantle/grib", 14),
    ("code/brantle/weapons", 15),
    ("code/brantle/rules", 16),
    ("code/brantle/flow", 17),
    # The logical cameras are match state (the turn-end record holds their pose): logic above the flow.
    ("code/brantle/camera", 18),
    ("code/brantle/ai", 19),
    ("code/brantle/graphics", 19),
    ("code/brantle/audio", 19),
    ("code/brantle/hud", 20),
    ("code/brantle/frontend", 21),
]
# Longest folder first, so a library nested in another (kernel/app, net/game) is found before it.
LIBRARIES.sort(key=lambda entry: -len(entry[0]))
RANK = dict(LIBRARIES)

# Libraries that rest on a few lower ones only, whatever their rank allows.
RESTS_ON = {
    "engine/sound": ("engine/platform", "engine/runtime", "engine/kernel", "engine/kernel/app"),
    "code/brantle/net": ("engine/", "code/brantle/data", "code/brantle/devtools", "code/brantle/net/matchmaking"),
    "code/brantle/net/matchmaking": ("engine/",),
    "code/brantle/devtools": ("engine/", "code/brantle/data"),
}

# Ordered sub-folders inside a library; equal numbers are siblings that must not include each other.
SUBFOLDERS = {
    "engine/platform": {"time": 0, "fs": 0, "memory": 0, "process": 0, "thread": 1, "net": 1, "audio": 1, "debug": 2,
                        "input": 3, "window": 4, "movie": 5},
    "engine/runtime": {"base": 0, "memory": 1, "text": 2, "system": 2, "math": 2, "object": 3, "io": 4,
                       "log": 5, "zip": 5, "described": 6, "files": 7, "": 8},
    "engine/kernel": {"": 0, "tasks": 1, "dataresources": 2, "input": 3, "script": 4, "net": 5, "debug": 6},
    "engine/scene": {"base": 0, "graph": 1, "display": 2, "data/vertex": 3, "data/attributes": 3,
                     "data/textures": 4, "data/shaders": 5, "data/geometry": 6, "data/sprites": 7,
                     "data/refs": 7, "data/game": 7, "animation": 8, "actions": 9, "": 10},
    "engine/render": {"resources": 0, "gl": 0, "device": 1, "draw": 2, "manager": 3},
    # The sound runtime: its support, the mixer and effects, the output back ends, the core that drives
    # them, the bank and stream readers, then the system and its entry points.
    "engine/sound": {"support": 0, "dsp": 1, "output": 2, "core": 3, "banks": 4, "": 5},
    "engine/resources": {"image": 0, "convert": 1, "": 2, "instances": 3, "descriptors": 4, "manager": 5,
                         "manager2": 5},
    # As code/brantle/data/CMakeLists.txt lists them.
    # The team and scheme control services' sub-folders stand below the flow's own files; the
    # scheme service borrows the team service's value helpers.
    "code/brantle/flow": {"teams": 0, "schemes": 1, "": 2},
    # The random landscape generators build on the land's own files.
    "code/brantle/land": {"": 0, "generators": 1},
    "code/brantle/data": {"shared": 0, "records": 1, "weapons": 2, "match": 3, "stats": 4, "world": 5,
                          "player": 6, "access": 7, "setup": 8, "frontend": 9, "": 10},
}

# Game logic never reaches presentation or the platform: a match must run headless.
LOGIC_LIBRARIES = ("code/brantle/data", "code/brantle/land", "code/brantle/grib", "code/brantle/weapons",
                   "code/brantle/rules", "code/brantle/flow", "code/brantle/camera", "code/brantle/ai", "code/brantle/net",
                   "code/brantle/net/game", "code/brantle/net/matchmaking")
PRESENTATION = ("engine/render/", "engine/sound/", "code/brantle/graphics/", "code/brantle/hud/",
                "code/brantle/frontend/", "code/brantle/audio/")
# Inside a logic subsystem the graphic side sits beside the logic (ZNGribGraphicEntity beside
# ZNGribLogicEntity) and is told apart by its name or a graphics/ sub-folder.
GRAPHIC_SIDE = re.compile(r"(?:^|/)graphics/|Graphic[^/]*$")
# The application shell in the flow's own folder builds the whole program, windows included, and may reach
# the platform and the renderer: the application object and the program's entry (*App, *Main), the
# application's services (App*: data, root, save-game folder, switches), and the loading screen, the screen
# transitions and the graphical resource tables it sets up, and the flow control, which loads and frees the
# graphical sections each phase needs. Every other flow file is logic, and no match subsystem (land, grib,
# weapons, rules, net, ai, data) has an application side.
APPLICATION_SIDE = re.compile(
    r"^code/brantle/flow/(?:App[A-Z][^/]*|[^/]*(?:App|Main)|LoadingScreen|TransitionService|GameResourceTables"
    r"|FlowControlService|MoviePlayerPC)\.(?:h|cpp)$")

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".inl", ".ipp", ".cpp", ".cc", ".cxx", ".c")
# The layers are checked in engine/ and code/; relative includes are refused everywhere.
LAYERED_DIRS = ("engine", "code")
SOURCE_DIRS = ("engine", "code", "tests", "bench", "tools")
PROJECT_TOPS = ("engine/", "code/", "tests/", "bench/", "tools/")

QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# System headers only engine/platform may include: the POSIX and Linux interfaces to files and folders,
# processes, users, signals, threads, memory maps, sockets, the dynamic loader and clocks, and SDL and GL.
# The standard C and C++ headers (<cstdio>, <thread>, <chrono>, ...) are allowed everywhere.
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)
PLATFORM_ONLY_HEADERS = re.compile(
    r"^(?:unistd|fcntl|dirent|dlfcn|signal|pthread|pwd|grp|execinfo|malloc|netdb|poll|ifaddrs|spawn|termios"
    r"|time|link|elf|sched|semaphore|syslog|utime|mqueue|aio)\.h$"
    r"|^(?:csignal|ctime)$"
    r"|^(?:sys|netinet|arpa|net|linux|asm|SDL2|GL|EGL|GLES\d*|KHR|X11|xcb|wayland-.*)/"
    r"|^SDL(?:_\w+)?\.h$")
# The OpenGL renderer draws with GL itself: its GL headers (not SDL's or the window system's).
GL_HEADERS = re.compile(r"^(?:GL|KHR)/")


def library_of(path):
    for lib, rank in LIBRARIES:
        if path.startswith(lib + "/"):
            return lib, rank
    return None, None


def subfolder_of(lib, path):
    """Returns (sub-folder, order) of a file inside an ordered library; order None for an unknown folder."""
    order = SUBFOLDERS[lib]
    rest = os.path.dirname(path[len(lib) + 1:])
    matches = [sub for sub in order if sub and (rest == sub or rest.startswith(sub + "/"))]
    if matches:
        best = max(matches, key=len)
        return best, order[best]
    if rest == "":
        return "", order[""]
    return rest, None


def is_logic(path):
    lib, _ = library_of(path)
    return lib in LOGIC_LIBRARIES and not GRAPHIC_SIDE.search(path) and not APPLICATION_SIDE.match(path)


def is_presentation(path):
    if path.startswith(PRESENTATION):
        return True
    return path.startswith("code/") and GRAPHIC_SIDE.search(path) is not None


def logic_reason(src, target):
    """Returns a reason when the logic file src may not include target directly, else None."""
    if not is_logic(src):
        return None
    if is_presentation(target):
        return "game logic may not include presentation code"
    if target.startswith("engine/platform/"):
        return "game logic may not include platform code"
    return None


def check_include(src, target):
    """Returns a reason when src may not include target, else None."""
    if target.startswith("code/") or target.startswith("engine/"):
        if library_of(target)[0] is None:
            return f"{os.path.dirname(target)}/ is in no library of the layer order"
    src_lib, src_rank = library_of(src)
    dst_lib, dst_rank = library_of(target)
    if src_lib is None or dst_lib is None:
        return None
    reason = logic_reason(src, target)
    if reason:
        return reason
    if src_lib != dst_lib:
        if dst_rank > src_rank:
            return f"{src_lib} may not include the higher layer {dst_lib}"
        if dst_rank == src_rank:
            return f"{src_lib} and {dst_lib} are side by side and may not include each other"
        allowed = RESTS_ON.get(src_lib)
        if allowed and not any(dst_lib == a or dst_lib.startswith(a) for a in allowed):
            return f"{src_lib} rests on {', '.join(a.rstrip('/') for a in allowed)} only"
        return None
    if src_lib not in SUBFOLDERS:
        return None
    src_sub, src_order = subfolder_of(src_lib, src)
    dst_sub, dst_order = subfolder_of(dst_lib, target)
    if src_order is None:
        return f"{src_sub}/ is not in the sub-folder order of {src_lib}"
    if dst_order is None:
        return f"{dst_sub}/ is not in the sub-folder order of {dst_lib}"
    if src_sub == dst_sub:
        return None
    if dst_order > src_order:
        return f"{src_sub or '(root)'}/ may not include the later sub-folder {dst_sub or '(root)'}/ of {src_lib}"
    if dst_order == src_order:
        return f"{src_sub}/ and {dst_sub}/ of {src_lib} are side by side and may not include each other"
    return None


def check_system_include(src, header):
    """Returns a reason when src may not include the system header, else None."""
    if header.startswith(PROJECT_TOPS):
        return "project headers are included in quotes, by their path from the source root"
    if src.startswith("engine/platform/"):
        return None
    if src.startswith("engine/render/") and GL_HEADERS.search(header):
        return None
    if PLATFORM_ONLY_HEADERS.search(header):
        return "only engine/platform calls the operating system, SDL or GL"
    return None


def resolve(src, written):
    """The path from the root an include names: from the root, or (a relative include) from src's folder.
    Returns (path, reason) where reason refuses an include that climbs out of its folder."""
    parts = written.split("/")
    joined = os.path.normpath(os.path.join(os.path.dirname(src), written)).replace(os.sep, "/")
    if ".." in parts:
        return joined, "a relative include may not climb out of its folder: name it from the source root"
    if "." in parts or "" in parts:
        return joined, "an include names its file plainly, without ./ or //"
    if written.startswith(PROJECT_TOPS):
        return written, None
    return joined, None


class Tree:
    """The project's sources and the includes each one writes, read once."""

    def __init__(self, root):
        self.root = root
        self.files = {}  # path from the root -> [(line, written, resolved path)]
        for top in SOURCE_DIRS:
            for folder, dirs, names in os.walk(os.path.join(root, top)):
                dirs.sort()
                for name in sorted(names):
                    if name.endswith(SOURCE_SUFFIXES):
                        rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                        self.files[rel] = None
        self.texts = {}

    def text(self, path):
        if path not in self.texts:
            with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
                self.texts[path] = f.read()
        return self.texts[path]

    def includes(self, path):
        if self.files.get(path) is None:
            text = self.text(path)
            found = []
            for m in QUOTED_INCLUDE.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                target, _ = resolve(path, m.group(1))
                found.append((line, m.group(1), target))
            self.files[path] = found
        return self.files[path]

    def presentation_chain(self, start):
        """The shortest include chain from start (a logic file's include) to presentation, or to
        engine/platform from game code, as a list of paths; None when there is none."""
        parent = {start: None}
        queue = [start]
        while queue:
            path = queue.pop(0)
            if path not in self.files:
                continue
            for _, _, target in self.includes(path):
                if target in parent:
                    continue
                parent[target] = path
                if is_presentation(target) or (target.startswith("engine/platform/") and path.startswith("code/")):
                    chain = [target]
                    while parent[chain[-1]] is not None:
                        chain.append(parent[chain[-1]])
                    return list(reversed(chain))
                queue.append(target)
        return None


def violations(root):
    tree = Tree(root)
    found = []
    for path in sorted(tree.files):
        layered = path.startswith(tuple(d + "/" for d in LAYERED_DIRS))
        if layered and library_of(path)[0] is None:
            found.append(f"{path}:1: {os.path.dirname(path)}/ is in no library of the layer order")
        for line, written, target in tree.includes(path):
            _, climbs = resolve(path, written)
            if climbs:
                found.append(f"{path}:{line}: includes {written}: {climbs}")
                continue
            if not layered:
                continue
            reason = check_include(path, target)
            if reason is None and is_logic(path) and target in tree.files:
                chain = tree.presentation_chain(target)
                if chain:
                    reason = "game logic may not reach presentation or platform code: " + " -> ".join(chain)
            if reason:
                found.append(f"{path}:{line}: includes {written}: {reason}")
        if layered:
            text = tree.text(path)
            for m in SYSTEM_INCLUDE.finditer(text):
                reason = check_system_include(path, m.group(1))
                if reason:
                    line = text.count("\n", 0, m.start()) + 1
                    found.append(f"{path}:{line}: includes <{m.group(1)}>: {reason}")
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) break the layers")
        return 1
    print("layers: every include points down, game logic stays headless, and only the platform layer "
          "includes system headers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
