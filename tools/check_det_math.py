#!/usr/bin/env python3
"""Checks that game logic takes its transcendental functions from the engine's deterministic set
(engine/runtime/math/ZefDetMath.h) and never calls the C library's sin, cos, tan, asin, acos, atan,
atan2, exp, log, pow and their relatives directly: their bits differ between C libraries and
optimisation levels, and a network match must compute the same on every machine. sqrt and the
exact helpers (fabs, floor, fmod, ...) stay allowed. Comments and string literals are ignored.

The game code is every folder under code/brantle except the presentation folders (graphics, HUD,
front end, audio), which may use the C library freely, less the camera files of the graphics folder
(any file whose name holds "Cam", the free camera). The logical cameras (code/brantle/camera) are game
code: a logical camera's pose is compared between the machines of a network game (its view matrix's
checksum) and the walking input reads it. Prints one line per call found and exits 1 when there is any.

Usage: check_det_math.py [ROOT]   (ROOT defaults to the source tree holding this script)
"""
import os
import re
import sys

GAME_ROOT = "code/brantle"
PRESENTATION = ["graphics", "hud", "frontend", "audio"]
# The presentation files that are checked all the same: the camera files of the graphics folder.
CAMERA_FOLDER = "graphics"
CAMERA_FILE = re.compile(r"Cam")
SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".inl")

FUNCTIONS = ("sin", "cos", "tan", "asin", "acos", "atan", "atan2", "sinh", "cosh", "tanh", "asinh",
             "acosh", "atanh", "exp", "exp2", "expm1", "log", "log2", "log10", "log1p", "pow", "cbrt",
             "hypot", "sincos", "erf", "erfc", "tgamma", "lgamma")
NAMES = "|".join(sorted(FUNCTIONS, key=len, reverse=True))
# sin(, sinf(, std::sin(, ::sinl(, __builtin_sin( ...; the optional qualifier is inspected below.
CALL = re.compile(r"(?:(\w*)\s*::\s*)?\b(?:__builtin_)?(?:" + NAMES + r")[fl]?\s*\(")


def strip_comments_and_strings(text):
    """Blanks out comments, string and character literals, keeping line breaks."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def find_calls(text):
    """(line number, function) of every direct C library call in the source text."""
    code = strip_comments_and_strings(text)
    found = []
    for m in CALL.finditer(code):
        qualifier = m.group(1)
        if qualifier not in (None, "", "std"):
            continue  # SomeClass::sin( is not the C library's
        before = code[:m.start()].rstrip()
        if before.endswith(".") or before.endswith("->"):
            continue  # a member function of that name
        name = m.group(0).split("::")[-1].split("(")[0].strip()
        found.append((code.count("\n", 0, m.start()) + 1, name))
    return found


def game_sources(root):
    base = os.path.join(root, GAME_ROOT)
    for folder, dirs, files in os.walk(base):
        rel = os.path.relpath(folder, base).replace(os.sep, "/")
        if rel.split("/")[0] in PRESENTATION:
            dirs[:] = []
            if rel == CAMERA_FOLDER:
                for name in sorted(files):
                    if name.endswith(SOURCE_EXTENSIONS) and CAMERA_FILE.search(name):
                        yield os.path.join(folder, name)
            continue
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_EXTENSIONS):
                yield os.path.join(folder, name)


def main(argv):
    root = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = 0
    for path in game_sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line, name in find_calls(text):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            print(f"{rel}:{line}: calls {name}(); use the ZefDet functions of engine/runtime/math/ZefDetMath.h")
            problems += 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
