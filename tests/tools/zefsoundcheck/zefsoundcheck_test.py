#!/usr/bin/env python3
"""The sound bank check (tools/zefsoundcheck.py) refuses planted placeholders (a pure tone, a plain
sweep, white noise, silence) and a loop that clicks, passes designed sounds and a seamless loop,
and names a broken bank file with one line.

    zefsoundcheck_test.py <source root>                 the planted cases
    zefsoundcheck_test.py <source root> <banks folder>  and the game's built banks pass"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

ROOT = sys.argv[1]
TOOLS = os.path.join(ROOT, "tools")
CHECK = os.path.join(TOOLS, "zefsoundcheck.py")
sys.path.insert(0, TOOLS)
import zefeffects  # noqa: E402
import zefmusic  # noqa: E402
import zefsynth  # noqa: E402

RATE = 22050


def wav(folder, name, samples, rate=RATE):
    path = os.path.join(folder, name + ".wav")
    zefmusic.write_wav(path, samples, rate)
    return path


def planted(folder):
    """(name, samples, looped, the fault the check must name or None)."""
    t = np.arange(RATE) / RATE
    wind = zefeffects.render("wind", 2.0, RATE, 3)
    cut = wind[: int(RATE * 1.37)]
    if abs(cut[-1] - cut[0]) < 0.05:  # make sure the cut lands where the two ends differ
        cut = np.concatenate([cut, [cut[0] + 0.2 * np.sign(cut[0] or 1.0)]])
    return [
        ("tone", 0.5 * np.sin(2 * np.pi * 440 * t), False, "a pure tone"),
        ("quiet short tone", 0.05 * np.sin(2 * np.pi * 300 * t[:2205]), False, "a pure tone"),
        ("sweep", 0.5 * np.sin(2 * np.pi * np.cumsum(880 - 660 * t) / RATE) * (1 - t), False, "a plain sweep"),
        ("short sweep", 0.5 * np.sin(2 * np.pi * np.cumsum(1000 - 3000 * t[:5512]) / RATE), False, "a plain sweep"),
        ("noise", 0.4 * zefsynth.noise(RATE, 9) * (1 - t), False, "white noise"),
        ("silence", np.zeros(RATE // 4), False, "silent"),
        ("cut loop", cut, True, "its loop clicks"),
        ("tone loop", 0.5 * np.sin(2 * np.pi * 437.3 * t[: RATE // 3] + 1.0), True, "its loop clicks"),
        ("wind", wind, True, None),
        ("gong", zefeffects.render("gong", 1.0, RATE, 2), False, None),
        ("chord", sum(np.sin(2 * np.pi * f * t) for f in (262, 330, 392)) * 0.2 * np.exp(-t * 3), False, None),
        ("music", zefmusic.render(open(os.path.join(ROOT, "Data", "Audio", "Music", "mufronte.txt")).read(),
                                  11025)[0][: 11025 * 8], False, None),
    ]


def bank(folder, cases):
    """One bank holding every case, its loops looped; returns the check's output."""
    samples, objects = [], []
    for i, (name, x, looped, _) in enumerate(cases):
        rate = 11025 if name == "music" else RATE
        samples.append({"name": f"s{i}", "wav": wav(folder, f"s{i}", x, rate)})
        objects.append({"name": f"o{i}", "samples": [f"s{i}"], "group": "sfx", "loops": -1 if looped else 0})
    description = {"project": "p", "groups": ["sfx"], "banks": [{"name": "b", "id": 1, "samples": samples,
                                                                  "objects": objects}]}
    path = os.path.join(folder, "d.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(description, f)
    out = os.path.join(folder, "out")
    subprocess.run([sys.executable, os.path.join(TOOLS, "zefsound.py"), path, out], check=True)
    return subprocess.run([sys.executable, CHECK, out], capture_output=True, text=True), out


def planted_cases():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        cases = planted(folder)
        result, out = bank(folder, cases)
        lines = result.stdout.splitlines()
        for i, (name, _, _, fault) in enumerate(cases):
            said = [line for line in lines if line.startswith(f"zefsoundcheck: b/s{i}: ")]
            if fault is None and said:
                print(f"{name}: refused although designed: {said}")
                failures += 1
            elif fault is not None and not any(fault in line for line in said):
                print(f"{name}: expected \"{fault}\", got {said}")
                failures += 1
        if result.returncode != 1:
            print(f"planted bank: exit {result.returncode}")
            failures += 1
        # Only the good ones: a clean pass.
        good = [c for c in cases if c[3] is None]
        os.makedirs(os.path.join(folder, "good"))
        result, _ = bank(os.path.join(folder, "good"), good)
        if result.returncode != 0 or result.stdout:
            print(f"designed bank: exit {result.returncode}, {result.stdout!r}")
            failures += 1
        failures += broken_cases(out)
    return failures


def broken_cases(out):
    """A cut or foreign bank file is named in one line, without a traceback."""
    failures = 0
    with open(os.path.join(out, "b.sab"), "rb") as f:
        data = f.read()
    for name, damaged in (("cut header", data[:20]), ("cut data", data[: len(data) // 3]),
                          ("foreign", b"RIFF" + data[4:]), ("huge count", data[:8] + b"\xff\xff\xff\x7f" + data[12:])):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "b.sab"), "wb") as f:
                f.write(damaged)
            result = subprocess.run([sys.executable, CHECK, folder], capture_output=True, text=True)
            if result.returncode != 1 or "zefsoundcheck:" not in result.stderr or "Traceback" in result.stderr:
                print(f"{name}: exit {result.returncode}, {result.stderr!r}")
                failures += 1
    with tempfile.TemporaryDirectory() as folder:
        result = subprocess.run([sys.executable, CHECK, folder], capture_output=True, text=True)
        if result.returncode != 1 or "no sample banks" not in result.stderr:
            print(f"empty folder: exit {result.returncode}, {result.stderr!r}")
            failures += 1
    return failures


def game_banks(folder):
    """The game's built banks: no placeholder, no clicking loop; the table names every volume channel."""
    result = subprocess.run([sys.executable, CHECK, "--table", folder], capture_output=True, text=True)
    print(result.stdout)
    if result.returncode != 0 or any(f"| {c} |" not in result.stdout for c in ("0 effects", "2 music", "3 speech")):
        print(f"game banks: exit {result.returncode}, {result.stderr}")
        return 1
    return 0


def main():
    failures = planted_cases()
    if len(sys.argv) > 2:
        failures += game_banks(sys.argv[2])
    print(f"{'FAILED' if failures else 'passed'}: {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
