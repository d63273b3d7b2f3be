#!/usr/bin/env python3
"""A match played by two processes writes the same turn-end lines; a run with one tweak moved by
one unit is caught by the compare tool at the first turn it changes anything, with the field
named; asked to, the tool has both processes write their match state there and shows where the
states differ; it refuses files that hold no run.

    match_runs_test.py <brantle_match> <build folder holding Data> <input file> <compare tool>
"""
import os
import subprocess
import sys
import tempfile


def start(program, root, input_path, out, *extra):
    return subprocess.Popen([program, "--root", root, "--input", input_path, "--out", out, *extra],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    program, root, input_path, tool = sys.argv[1:5]
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        a, b, c = (os.path.join(folder, name) for name in ("a.txt", "b.txt", "c.txt"))
        tweak = ["--max-turns", "4", "--set", "3:TurnTime=step-1"]
        runs = [start(program, root, input_path, a), start(program, root, input_path, b),
                start(program, root, input_path, c, *tweak)]
        codes = [run.wait(timeout=120) for run in runs]
        check(codes == [0, 0, 0], "every run plays its match (exit statuses %s)" % codes)

        with open(a) as f:
            lines = f.read().splitlines()
        check(len(lines) >= 5 and lines[-1].startswith("end turns=") and "outcome=win " in lines[-1],
              "the match ends with a winner: %s" % (lines[-1:] or "(nothing)"))

        same = subprocess.run([sys.executable, tool, a, b], capture_output=True, text=True)
        check(same.returncode == 0 and same.stdout.startswith("same: "),
              "two processes write the same lines: %s%s" % (same.stdout, same.stderr))

        # The tweak takes effect in the third turn: the first two are the same; the third, which
        # the player ends early with the skip go, names the turn clock left over, a unit apart.
        differ = subprocess.run([sys.executable, tool, a, c], capture_output=True, text=True)
        check(differ.returncode == 1, "a tweaked run differs (status %d)" % differ.returncode)
        check(differ.stdout.startswith("first difference: turn 3, field clocks.turn ("),
              "the first difference is named: %s" % differ.stdout[:300])

        # Asked to, the tool has both processes write their state at the end of that turn and
        # shows where the states differ (stand-ins for the two processes write theirs here; like
        # the match program, they change folder first, and the state folder is given relative).
        writer = os.path.join(folder, "writer.py")
        with open(writer, "w") as f:
            f.write("import os, sys\n"
                    "os.chdir(os.path.dirname(os.path.abspath(sys.argv[0])) + '/..')\n"
                    "args = sys.argv[1:]\n"
                    "turn, path = args[args.index('--dump-turn') + 1], args[args.index('--dump') + 1]\n"
                    "open(path, 'w').write('turn ' + turn + '\\nland checksum ' + args[0] + '\\n')\n")
        states = subprocess.run([sys.executable, tool, a, c, "--rerun-a", "%s %s 0000aaaa" % (sys.executable, writer),
                                 "--rerun-b", "%s %s 0000bbbb" % (sys.executable, writer), "--state-dir", "states"],
                                capture_output=True, text=True, cwd=folder)
        paths = [os.path.join(folder, "states", "match-state-%s-turn3.txt" % side) for side in "ab"]
        check(all(os.path.isfile(path) for path in paths), "both processes wrote their match state")
        check("-land checksum 0000aaaa" in states.stdout and "+land checksum 0000bbbb" in states.stdout,
              "the states' difference is shown: %s" % states.stdout[-600:])

        # Files that hold no run are refused.
        junk = os.path.join(folder, "junk.txt")
        with open(junk, "w") as f:
            f.write("this is no match run\n")
        for other in (junk, os.path.join(folder, "missing.txt")):
            refused = subprocess.run([sys.executable, tool, a, other], capture_output=True, text=True)
            check(refused.returncode == 2 and "match_compare:" in refused.stderr,
                  "an unreadable run is refused: %s" % refused.stderr)

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
