#!/usr/bin/env python3
"""A statue-defence match, chosen by its level record, played by two processes: both assemble the
same hub and islands for the match's allied groups and write the same turn-end lines; a level
record the game does not have is refused with a clear line and no match.

    statue_match_runs_test.py <brantle_match> <build folder holding Data> <input file> <compare tool>
"""
import os
import re
import subprocess
import sys
import tempfile

LEVEL = "Stat.CastleIsles"
LAND = re.compile(r"Statue defence land: (CAMELOTStatue(?:Large|Medium|Small)Hubs2p) with 2 islands "
                  r"for 2 allied groups")
ERROR_LINE = re.compile(r"^(?:\s*\d+ \| )?(?:\*\*\*Error|\* )")


def main():
    program, root, input_path, tool = sys.argv[1:5]
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        outs = [os.path.join(folder, side + ".txt") for side in "ab"]
        logs = [os.path.join(folder, side + ".log") for side in "ab"]
        runs = []
        for out, log in zip(outs, logs):
            with open(log, "w") as said:
                runs.append(subprocess.Popen([program, "--root", root, "--input", input_path, "--out", out,
                                              "--level-record", LEVEL, "--max-turns", "6"],
                                             stdout=said, stderr=subprocess.STDOUT))
        codes = [run.wait(timeout=600) for run in runs]
        texts = []
        for log in logs:
            with open(log, errors="replace") as said:
                texts.append(said.read())
        check(codes == [0, 0], "both runs play the match (exit statuses %s): %s" % (codes, texts[0][-2000:]))
        lands = [LAND.findall(text) for text in texts]
        check(all(len(found) == 1 for found in lands) and lands[0] == lands[1],
              "both runs assemble the same statue land once: %s" % lands)
        errors = [line for line in texts[0].splitlines() if ERROR_LINE.match(line)]
        check(not errors, "the match logs no error: %s" % "\n  ".join(errors[:10]))

        with open(outs[0]) as f:
            lines = f.read().splitlines()
        check(len([line for line in lines if line.startswith("turn ")]) >= 2 and lines[-1].startswith("end "),
              "turns are played on the statue land: %s" % lines[-3:])
        same = subprocess.run([sys.executable, tool, outs[0], outs[1]], capture_output=True, text=True)
        check(same.returncode == 0 and same.stdout.startswith("same: "),
              "two processes write the same lines: %s%s" % (same.stdout[:2000], same.stderr))

        # A level record the game does not have: no match, and the line says which.
        missing = subprocess.run([program, "--root", root, "--input", input_path, "--level-record", "Stat.Nowhere",
                                  "--out", os.path.join(folder, "c.txt")], capture_output=True, text=True,
                                 timeout=600)
        check(missing.returncode == 1 and "no level record 'Stat.Nowhere'" in missing.stdout + missing.stderr,
              "an unknown level record is refused (status %d): %s" % (missing.returncode, missing.stderr[-600:]))

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
