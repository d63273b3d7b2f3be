#!/usr/bin/env python3
"""Checks that every project include points down the layers, and that only the platform layer
includes the system's own interfaces.

Libraries, lowest first: platform < runtime < kernel < kernel/app < scene < render < resources, with
sound resting on kernel and kernel/app, and every code/brantle library above them all. Inside a library a
file includes its own sub-folder and those ordered before it. Game logic folders never include
presentation or platform code. Outside engine/platform no file includes a POSIX or Linux system header
(files, processes, signals, memory maps, sockets, the dynamic loader, clocks), SDL or GL: every call into
the operating system goes through the platform layer. Prints one line per violation and exits 1 when
there is any.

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
    ("code/brantle", 10),
]

# Ordered sub-folders inside a library; equal numbers are siblings that must not include each other.
SUBFOLDERS = {
    "engine/platform": {"time": 0, "fs": 0, "memory": 0, "process": 0, "thread": 1, "net": 1, "debug": 2,
                        "input": 3, "window": 4},
    "engine/runtime": {"base": 0, "memory": 1, "text": 2, "system": 2, "math": 2, "object": 3, "io": 4,
                       "log": 5, "zip": 5, "described": 6, "files": 7, "": 8},
    "engine/kernel": {"": 0, "tasks": 1, "dataresources": 2, "input": 3, "script": 4, "net": 5, "debug": 6},
    "engine/scene": {"base": 0, "graph": 1, "display": 2, "data/vertex": 3, "data/attributes": 3,
                     "data/textures": 4, "data/shaders": 5, "data/geometry": 6, "data/sprites": 7,
                     "data/refs": 7, "data/game": 7, "animation": 8, "actions": 9, "": 10},
    "engine/render": {"resources": 0, "gl": 0, "device": 1, "draw": 2, "manager": 3},
    "engine/resources": {"image": 0, "convert": 1, "": 2, "instances": 3, "descriptors": 4, "manager": 5,
                         "manager2": 5},
}

# Game logic never reaches presentation or the platform: a match must run headless.
LOGIC_FOLDERS = ["data", "land", "creatures", "weapons", "rules", "flow/logic", "ai"]
PRESENTATION = ["engine/render", "engine/platform", "engine/sound", "code/brantle/graphics",
                "code/brantle/hud", "code/brantle/frontend", "code/brantle/audio"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"((?:engine|code)/[^"]+)"', re.M)
SOURCE_DIRS = ("engine", "code")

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


def presentation_from_logic(src, target):
    logic = any(src.startswith(f"code/brantle/{f}/") for f in LOGIC_FOLDERS)
    if logic and any(target.startswith(p + "/") for p in PRESENTATION):
        return "game logic may not include presentation or platform code"
    return None


def check_include(src, target):
    """Returns a reason when src may not include target, else None."""
    src_lib, src_rank = library_of(src)
    dst_lib, dst_rank = library_of(target)
    if src_lib is None or dst_lib is None:
        return None
    if src_lib != dst_lib:
        if dst_rank > src_rank:
            return f"{src_lib} may not include the higher layer {dst_lib}"
        if dst_rank == src_rank:
            return f"{src_lib} and {dst_lib} are side by side and may not include each other"
        if src_lib == "engine/sound" and dst_lib not in ("engine/platform", "engine/runtime", "engine/kernel",
                                                         "engine/kernel/app"):
            return "engine/sound rests on kernel and kernel/app only"
        if src_lib == "code/brantle":
            return presentation_from_logic(src, target)
        return None
    if src_lib == "code/brantle":
        return presentation_from_logic(src, target)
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


# The OpenGL renderer draws with GL itself: its GL headers (not SDL's or the window system's).
GL_HEADERS = re.compile(r"^(?:GL|KHR)/")


def check_system_include(src, header):
    """Returns a reason when src may not include the system header, else None."""
    if src.startswith("engine/platform/"):
        return None
    if src.startswith("engine/render/") and GL_HEADERS.search(header):
        return None
    if PLATFORM_ONLY_HEADERS.search(header):
        return "only engine/platform calls the operating system, SDL or GL"
    return None


def violations(root):
    found = []
    for top in SOURCE_DIRS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp", ".c", ".inl")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for m in INCLUDE.finditer(text):
                    reason = check_include(rel, m.group(1))
                    if reason:
                        line = text.count("\n", 0, m.start()) + 1
                        found.append(f"{rel}:{line}: includes {m.group(1)}: {reason}")
                for m in SYSTEM_INCLUDE.finditer(text):
                    reason = check_system_include(rel, m.group(1))
                    if reason:
                        line = text.count("\n", 0, m.start()) + 1
                        found.append(f"{rel}:{line}: includes <{m.group(1)}>: {reason}")
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) break the layers")
        return 1
    print("layers: every include points down, and only the platform layer includes system headers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
