#!/usr/bin/env python3
"""A match between two computer players who have one weapon, played by two processes: both write
the same turn-end lines, the match is played to its end (a winner or the turn limit) and logs no
error, and in some turn the turn's Grib holds the weapon and another Grib loses energy (or dies) by
the turn's end.

    match_weapon_runs_test.py <brantle_match> <build folder holding Data> <level script> <weapon> <compare tool>

The level script (a user's own, given by file) sets up the match and the weapon; <weapon> is the
weapon's number as the turn-end records name it.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

GRIB = re.compile(r" grib(\d+)=(\S+)")
# The game's error lines (as the clean-log test knows them).
ERROR_LINE = re.compile(r"^(?:\s*\d+ \| )?(?:\*\*\*Error|\* )")
WEAPON, ENERGY, INITIAL_ENERGY = 4, 5, 7


def gribs_of(line):
    """Each Grib of a turn-end line by its place in the record: (weapon, energy, initial energy)."""
    values = {}
    for place, text in GRIB.findall(line):
        parts = text.split(",")
        if len(parts) > INITIAL_ENERGY:
            values[int(place)] = (int(parts[WEAPON]), int(parts[ENERGY]), int(parts[INITIAL_ENERGY]))
    return values


def field(line, key):
    found = re.search(r" %s=(-?\d+)" % key, line)
    return int(found.group(1)) if found else None


def main():
    program, root, script, weapon, tool = sys.argv[1:6]
    weapon = int(weapon)
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        # The script is the user's own: the game finds it in the user's folder.
        name = os.path.splitext(os.path.basename(script))[0]
        shutil.copy(script, os.path.join(folder, name + ".lua"))
        input_path = os.path.join(folder, "computers.txt")
        with open(input_path, "w") as f:
            f.write("# Both sides are played by the computer.\ncomputer 0\ncomputer 1\n")
        environment = dict(os.environ, ZEF_USER_DIR=folder)
        outs = [os.path.join(folder, side + ".txt") for side in "ab"]
        logs = [os.path.join(folder, side + ".log") for side in "ab"]
        runs = []
        for out, log in zip(outs, logs):
            with open(log, "w") as said:
                runs.append(subprocess.Popen([program, "--root", root, "--input", input_path, "--out", out,
                                              "--script", name, "--max-turns", "30"],
                                             stdout=subprocess.DEVNULL, stderr=said, env=environment))
        codes = [run.wait(timeout=600) for run in runs]
        with open(logs[0], errors="replace") as said:
            log = said.read()
        check(codes == [0, 0], "both runs play the match (exit statuses %s): %s" % (codes, log[-2000:]))
        errors = [line for line in log.splitlines() if ERROR_LINE.match(line)]
        check(not errors, "the match logs no error: %s" % "\n  ".join(errors[:10]))

        with open(outs[0]) as f:
            lines = f.read().splitlines()
        # Decided, or played to the turn limit: never stalled or stopped.
        check(len(lines) >= 2 and lines[-1].startswith("end ") and
              ("outcome=win " in lines[-1] or "outcome=turn limit " in lines[-1]),
              "the match is played to its end: %s" % (lines[-1:] or "(nothing)"))

        same = subprocess.run([sys.executable, tool, outs[0], outs[1]], capture_output=True, text=True)
        check(same.returncode == 0 and same.stdout.startswith("same: "),
              "two processes write the same lines: %s%s" % (same.stdout[:2000], same.stderr))

        # A turn in which the turn's Grib held the weapon and another Grib lost energy or died.
        turns = [line for line in lines if line.startswith("turn ")]
        used = []
        for before, after in zip([None] + turns, turns):
            now = gribs_of(after)
            # Before the first turn every Grib has its initial energy.
            then = gribs_of(before) if before else {place: (0, start, start) for place, (_, _, start) in now.items()}
            holders = [place for place, (held, _, _) in now.items() if held == weapon]
            fewer = before is not None and (field(after, "gribs") or 0) < (field(before, "gribs") or 0)
            hurt = any(energy < then[place][1] for place, (_, energy, _) in now.items()
                       if place in then and place not in holders)
            if holders and (fewer or hurt):
                used.append(after.split(" ")[1])
        check(used, "in some turn a Grib with weapon %d hurt another" % weapon)

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
