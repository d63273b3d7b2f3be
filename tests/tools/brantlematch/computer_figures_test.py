#!/usr/bin/env python3
"""The computer players' figures stay countable: a match of two computer sides at one level writes
the same turn-end lines with and without its computer report, the report has a line for every
turn played by the computer at that level, and tools/computer_figures.py counts two short matches.

    computer_figures_test.py <brantle_match> <build folder holding Data> <computer_figures.py>
"""
import json
import os
import re
import subprocess
import sys
import tempfile

REPORT_LINE = re.compile(r'^turn (\d+) team ([01]) level=3 computer=1 fired=\d+ water=[01] sunk=\d+ failed=\d+ '
                         r'plans=\d+ plan="[^"]*"$')


def main():
    program, root, figures = sys.argv[1], sys.argv[2], sys.argv[3]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, ZEF_USER_DIR=folder)
        input_path = os.path.join(folder, "input.txt")
        with open(input_path, "w") as f:
            f.write("computer 0 level 3\ncomputer 1 level 3\n")
        outs = []
        report = os.path.join(folder, "report.txt")
        for extra in ([], ["--computer-report", report]):
            out = os.path.join(folder, "out-%d.txt" % len(outs))
            run = subprocess.run([program, "--root", root, "--input", input_path, "--seed", "3", "--max-turns", "3",
                                  "--out", out] + extra, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 env=env, timeout=600)
            if run.returncode != 0:
                failures.append("the match did not run (status %d) with %s" % (run.returncode, extra))
                break
            with open(out) as f:
                outs.append(f.read().splitlines())
        if len(outs) == 2:
            if outs[0] != outs[1]:
                failures.append("the computer report changed the match")
            with open(report) as f:
                lines = f.read().splitlines()
            turns = [line for line in outs[0] if line.startswith("turn ")]
            if len(lines) != len(turns) or not turns:
                failures.append("%d report lines for %d turns" % (len(lines), len(turns)))
            for line in lines:
                if not REPORT_LINE.match(line):
                    failures.append("not a computer turn at level 3: " + line)
            if not any("plans=0 " not in line for line in lines):
                failures.append("no turn names the plan the computer chose")
        summary = os.path.join(folder, "figures.json")
        run = subprocess.run([sys.executable, figures, "--match", program, "--root", root, "--levels", "2",
                              "--matches", "2", "--max-turns", "2", "--json", summary],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=900)
        if run.returncode != 0:
            failures.append("computer_figures.py failed (%d): %s" % (run.returncode, run.stderr[-600:]))
        else:
            with open(summary) as f:
                rows = json.load(f)["rows"]
            row = rows.get("2", {})
            if row.get("matches") != 2 or not row.get("turns"):
                failures.append("no figures for level 2: %s" % rows)
            if not re.search(r"^\s+2 ", run.stdout, re.M):
                failures.append("no table row for level 2:\n" + run.stdout)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
