#!/usr/bin/env python3
"""The headless match and the same match with the game's graphics linked in play one match: the
stock input on the stock level and on a random landscape, and the computer's match, write the same
lines in both programs, every field of every turn, and the records carry the logical camera (the
headless match runs the cameras too).

    match_graphics_compare_test.py <brantle_match> <brantle_match_graphics> <build folder holding Data>
                                   <input file> <computer's input file> <compare tool>
"""
import os
import re
import subprocess
import sys
import tempfile

# The matches played: the stock input on the stock level and on a random landscape built from the
# seed, and a computer player's match (its airstrikes wait for the overview camera).
LEVELS = [("stock", "person", []), ("random", "person", ["--level", "RANDOMCAMELOT"]), ("computer", "computer", [])]


def main():
    headless, graphics, root, person_input, computer_input, tool = sys.argv[1:7]
    inputs = {"person": person_input, "computer": computer_input}
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        runs = []
        for name, who, extra in LEVELS:
            for side, program in (("headless", headless), ("graphics", graphics)):
                out = os.path.join(folder, "%s-%s.txt" % (name, side))
                log = open(os.path.join(folder, "%s-%s.log" % (name, side)), "wb")
                runs.append((name, side, out, log, subprocess.Popen(
                    [program, "--root", root, "--input", inputs[who], "--out", out, *extra],
                    stdout=subprocess.DEVNULL, stderr=log)))
        for name, side, out, log, run in runs:
            code = run.wait(timeout=540)
            log.close()
            check(code == 0, "the %s program plays the %s match (exit status %d)" % (side, name, code))
        for name, _, _ in LEVELS:
            a, b = (os.path.join(folder, "%s-%s.txt" % (name, side)) for side in ("headless", "graphics"))
            if not (os.path.isfile(a) and os.path.isfile(b)):
                check(False, "both programs wrote the %s match" % name)
                continue
            with open(a) as f:
                lines = f.read().splitlines()
            turns = [line for line in lines if line.startswith("turn ")]
            check(len(turns) >= 2 and lines[-1].startswith("end turns="),
                  "the %s match plays turns to its end: %s" % (name, lines[-1:] or "(nothing)"))
            # The headless match runs the logical cameras: every turn end names the current one.
            named = [line for line in turns if re.search(r' camera="[^"]+"', line)]
            check(len(named) == len(turns),
                  "every headless turn end names its camera (%d of %d)" % (len(named), len(turns)))
            same = subprocess.run([sys.executable, tool, a, b], capture_output=True, text=True)
            check(same.returncode == 0 and same.stdout.startswith("same: "),
                  "the %s match is the same in both programs: %s%s" % (name, same.stdout[:2000], same.stderr))
            with open(b) as f:
                other = f.read().splitlines()
            check(lines[-1:] == other[-1:], "the %s match ends alike: %s / %s" % (name, lines[-1:], other[-1:]))

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
