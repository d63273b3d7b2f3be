#!/usr/bin/env python3
"""The match program loads nothing a match does not use: no window system, OpenGL, movie or sound
device library is in the process at its start nor at any time of a whole recorded match (the
dynamic loader's own record of every library it loads, LD_DEBUG=libs).

    match_libraries_test.py <brantle_match> <build folder holding Data> <input file>
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

# Libraries only a program that shows something, plays sound or a movie needs.
SHOWING = re.compile(r"lib(?:SDL2|GL|GLX|OpenGL|EGL|GLdispatch|X11|xcb|wayland|drm|gbm|avcodec|avformat|avutil"
                     r"|swscale|swresample|asound|pulse|openal|jack|pipewire)\b[^/\s]*\.so")
LOADED = re.compile(r"calling init: (\S+)")


def main():
    program, root, input_path = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as folder:
        record = os.path.join(folder, "loader")
        out = os.path.join(folder, "match.txt")
        env = dict(os.environ, ZEF_USER_DIR=folder, LD_DEBUG="libs", LD_DEBUG_OUTPUT=record)
        status = subprocess.run([program, "--root", root, "--input", input_path, "--out", out],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=300).returncode
        if status != 0:
            print("FAILED: the match did not run (status %d)" % status)
            return 1
        loaded = set()
        for path in glob.glob(record + ".*"):
            with open(path, errors="replace") as f:
                loaded.update(match.group(1) for match in map(LOADED.search, f) if match)
    if not any("liblua" in name for name in loaded):
        print("FAILED: the loader's record names none of the libraries the program links: %s" % sorted(loaded))
        return 1
    showing = sorted(name for name in loaded if SHOWING.search(os.path.basename(name)))
    if showing:
        print("FAILED: the match loaded libraries it does not use:\n  " + "\n  ".join(showing))
        return 1
    print("the match loaded %d libraries, none for windows, GL, movies or sound devices" % len(loaded))
    return 0


if __name__ == "__main__":
    sys.exit(main())
