#!/usr/bin/env python3
"""The sound bank tool refuses broken descriptions and WAV files with one line, and writes nothing
half-made; a good description makes the project and both files of every bank."""
import json
import os
import subprocess
import sys
import tempfile

ROOT = sys.argv[1]
TOOL = os.path.join(ROOT, "tools", "zefsound.py")

GOOD = {"project": "p", "groups": ["sfx"],
        "banks": [{"name": "b", "id": 1, "samples": [{"name": "s", "tone": 440, "ms": 10}],
                   "objects": [{"name": "o", "samples": ["s"], "group": "sfx"}]}]}


def run(folder, description):
    path = os.path.join(folder, "d.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(description, f)
    return subprocess.run([sys.executable, TOOL, path, os.path.join(folder, "out")], capture_output=True, text=True)


def broken(**change):
    description = json.loads(json.dumps(GOOD))
    bank = description["banks"][0]
    for key, value in change.items():
        if key == "object":
            bank["objects"][0].update(value)
        elif key == "sample":
            bank["samples"][0] = value
        else:
            description[key] = value
    return description


CASES = [
    ("unknown sample", broken(object={"samples": ["t"]}), "unknown sample t"),
    ("unknown group", broken(object={"group": "music"}), "unknown volume group music"),
    ("unknown mode", broken(object={"mode": "loud"}), "unknown mode loud"),
    ("no sample source", broken(sample={"name": "s"}), "needs \"wav\" or \"tone\""),
    ("missing WAV", broken(sample={"name": "s", "wav": "none.wav"}), "none.wav"),
    ("not a WAV", broken(sample={"name": "s", "wav": "d.json"}), "zefsound:"),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        result = run(folder, GOOD)
        made = sorted(os.listdir(os.path.join(folder, "out")))
        if result.returncode != 0 or made != ["b.sab", "b.sob", "p.cpd"]:
            print(f"good description: exit {result.returncode}, made {made}: {result.stderr}")
            failures += 1
    for name, description, message in CASES:
        with tempfile.TemporaryDirectory() as folder:
            result = run(folder, description)
            out = os.path.join(folder, "out")
            leftovers = [f for f in os.listdir(out) if f.endswith(".tmp")] if os.path.isdir(out) else []
            if result.returncode != 1 or message not in result.stderr or "Traceback" in result.stderr or leftovers:
                print(f"{name}: exit {result.returncode}, stderr {result.stderr!r}, leftovers {leftovers}")
                failures += 1
    print(f"{len(CASES) + 1 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
