#!/usr/bin/env python3
"""A clean match writes no error-level line to its log: the recorded standard match and the match
against the computer player, each played to its end. The game's error lines start "***Error   : "
and the engine's "* " (after the time column when there is one).

    match_log_clean_test.py <brantle_match> <build folder holding Data> <input file>...
"""
import os
import re
import subprocess
import sys
import tempfile

ERROR_LINE = re.compile(r"^(?:\s*\d+ \| )?(?:\*\*\*Error|\* )")


def main():
    program, root, inputs = sys.argv[1], sys.argv[2], sys.argv[3:]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, ZEF_USER_DIR=folder)
        runs = []
        for number, input_path in enumerate(inputs):
            log = open(os.path.join(folder, "match-%d.log" % number), "w+")
            out = os.path.join(folder, "match-%d.txt" % number)
            runs.append((input_path, out, log, subprocess.Popen(
                [program, "--root", root, "--input", input_path, "--out", out],
                stdout=subprocess.DEVNULL, stderr=log, env=env)))
        for input_path, out, log, run in runs:
            name = os.path.basename(input_path)
            status = run.wait(timeout=300)
            log.seek(0)
            lines = log.read().splitlines()
            log.close()
            if status != 0:
                failures.append("%s: the match did not run (status %d)" % (name, status))
                continue
            with open(out) as f:
                end = f.read().splitlines()[-1:]
            if not end or "outcome=win " not in end[0] or "ended=frontend" not in end[0]:
                failures.append("%s: the match is not played to its end: %s" % (name, end))
            errors = [line for line in lines if ERROR_LINE.match(line)]
            if errors:
                failures.append("%s: %d error lines, the first ones:\n  %s" % (name, len(errors),
                                                                               "\n  ".join(errors[:10])))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
