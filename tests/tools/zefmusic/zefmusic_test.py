#!/usr/bin/env python3
"""The music sequencer (tools/zefmusic.py): broken scores are refused with one line naming the
line; a score gives the same samples every time and others for another seed; a looped piece runs
on into its own start, an ending one ends on silence; what it plays has a tune, chords and a beat
(measured); every shipped score lasts over a minute; the sound list's "score" lines are held to
their scores."""
import os
import subprocess
import sys
import tempfile

import numpy as np

ROOT = sys.argv[1]
TOOLS = os.path.join(ROOT, "tools")
sys.path.insert(0, TOOLS)
import zefmusic  # noqa: E402
import zefsoundcheck  # noqa: E402

RATE = 11025
SMALL = """tempo 120
meter 4
key C major
part melody flute 0.8
part bass bass 0.7
part harmony pad 0.3
drums 0.8
chords c 1 4 5 1
melody m 1:4 3:4 5:4 3:4 | 4:4 6:4 5:8
beat b kick=x...x...x...x... hat=..x...x...x...x.
section a 4 chords=c melody=m beat=b bass=rootfifth
form a
"""

BROKEN = [
    ("unknown statement", SMALL + "volume 3\n", "cannot read"),
    ("bad note", SMALL.replace("5:8", "9:8"), "9:8 is not a note"),
    ("note of no steps", SMALL.replace("5:8", "5:0"), "lasts no steps"),
    ("bad chord", SMALL.replace("chords c 1 4 5 1", "chords c 1 4 X 1"), "X is not a chord"),
    ("unknown timbre", SMALL.replace("flute", "kazoo"), "expected part"),
    ("unknown drum", SMALL.replace("kick=", "cowbell="), "expected <drum>"),
    ("bad pattern", SMALL.replace("hat=..x", "hat=..y"), "expected <drum>"),
    ("bad key", SMALL.replace("key C major", "key H major"), "expected key"),
    ("tempo too fast", SMALL.replace("tempo 120", "tempo 900"), "outside"),
    ("unknown section", SMALL.replace("form a", "form a b"), "unknown section b"),
    ("unknown melody", SMALL.replace("melody=m", "melody=m+n"), "unknown melody n"),
    ("unknown beat", SMALL.replace("beat=b", "beat=z"), "unknown beat z"),
    ("unknown style", SMALL.replace("bass=rootfifth", "bass=funky"), "no bass style"),
    ("no form", SMALL.replace("form a\n", ""), "has no form"),
    ("too long", SMALL.replace("section a 4", "section a 200"), "more than 240"),
]


def broken_cases():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, text, message in BROKEN:
            path = os.path.join(folder, "s.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            result = subprocess.run([sys.executable, os.path.join(TOOLS, "zefmusic.py"), path,
                                     os.path.join(folder, "s.wav")], capture_output=True, text=True)
            if result.returncode != 1 or message not in result.stderr or "Traceback" in result.stderr or \
                    os.path.exists(os.path.join(folder, "s.wav")):
                print(f"{name}: exit {result.returncode}, {result.stderr!r}")
                failures += 1
    return failures


def onsets(x, rate):
    """Note and drum starts a second: peaks of the rise in spectral energy between 12 ms frames."""
    n, hop = 256, 128
    frames = np.lib.stride_tricks.sliding_window_view(x, n)[::hop]
    mags = np.abs(np.fft.rfft(frames * np.hanning(n), axis=1))
    flux = np.maximum(np.diff(mags, axis=0), 0.0).sum(axis=1)
    smooth = np.convolve(flux, np.ones(16) / 16, "same")
    peaks = (flux[1:-1] > flux[:-2]) & (flux[1:-1] >= flux[2:]) & (flux[1:-1] > 1.5 * smooth[1:-1] + 1e-6)
    return peaks.sum() / (len(x) / rate)


def pitch_classes(x, rate):
    """How many of the twelve pitch classes carry a fifth or more of the strongest one's energy."""
    spectrum = np.abs(np.fft.rfft(x)) ** 2
    hertz = np.fft.rfftfreq(len(x), 1.0 / rate)
    keep = (hertz > 60) & (hertz < 2000)
    chroma = np.zeros(12)
    np.add.at(chroma, np.round(12 * np.log2(hertz[keep] / 440.0)).astype(int) % 12, spectrum[keep])
    return int((chroma > 0.2 * chroma.max()).sum())


def render_cases():
    failures = 0
    first, loops = zefmusic.render(SMALL, RATE)
    again, _ = zefmusic.render(SMALL, RATE)
    other, _ = zefmusic.render(SMALL + "seed 9\n", RATE)
    checks = {
        "the same score gives the same samples": np.array_equal(first, again),
        "another seed plays it a little differently": not np.array_equal(first, other),
        "a piece without an end loops": loops,
        "the loop is as long as its bars (4 bars at 120)": len(first) == 8 * RATE,
        "the loop runs on into its start": not zefsoundcheck.clicks(first, RATE),
        "the loop is neither a placeholder tone nor noise": zefsoundcheck.judge(first, RATE) is None,
        "about -20 dBFS, under the ceiling": abs(zefsoundcheck.loudness(first, RATE) + 17.0) < 5.0
        and np.max(np.abs(first)) <= 0.95,
        "a beat: at least two starts a second": onsets(first, RATE) >= 2.0,
        "a tune over chords: five or more pitch classes": pitch_classes(first, RATE) >= 5,
    }
    ending, loops = zefmusic.render(SMALL + "end 2\n", RATE)
    checks["a piece with an end does not loop"] = not loops
    checks["it rings on past its bars and ends on silence"] = len(ending) > 8 * RATE and np.max(
        np.abs(ending[-100:])) < 1e-3
    for name, ok in checks.items():
        if not ok:
            print(f"render: {name}: failed")
            failures += 1
    return failures


def shipped_cases():
    """Every shipped score reads and lasts over a minute; the list plays each as a score."""
    failures = 0
    folder = os.path.join(ROOT, "Data", "Audio", "Music")
    with open(os.path.join(ROOT, "Data", "Audio", "Sounds.txt"), encoding="utf-8") as f:
        listed = {line.split()[1] for line in f if " score " in line.split("#")[0]}
    names = sorted(n[:-4] for n in os.listdir(folder) if n.endswith(".txt"))
    if sorted(listed) != names or len(names) != 13:
        print(f"shipped: the list plays {sorted(listed)}, the scores are {names}")
        failures += 1
    for name in names:
        with open(os.path.join(folder, name + ".txt"), encoding="utf-8") as f:
            score = zefmusic.read_score(f.read(), name)
        if score.seconds() < 60.0 or (score.end is None) == (name == "muvictor"):
            print(f"shipped: {name} lasts {score.seconds():.1f} s, end {score.end}")
            failures += 1
    return failures


GAME_TOOL = os.path.join(TOOLS, "zefgamesounds.py")
LISTS = [
    ("a score", "mutest mutest score 7 loop\n", SMALL, 0, ""),
    ("shorter than listed", "mutest mutest score 9 loop\n", SMALL, 1, "less than the 9"),
    ("ends, listed as looping", "mutest mutest score 7 loop\n", SMALL + "end 1\n", 1, "the score that it ends"),
    ("missing score", "mutest other score 7 loop\n", SMALL, 1, "the score of other"),
    ("broken score", "mutest mutest score 7 loop\n", SMALL + "nonsense\n", 1, "cannot read"),
]


def list_cases():
    failures = 0
    for name, text, score, code, message in LISTS:
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "Music"))
            with open(os.path.join(folder, "Music", "mutest.txt"), "w", encoding="utf-8") as f:
                f.write(score)
            path = os.path.join(folder, "Sounds.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            out = os.path.join(folder, "PC", "brantle.cpd")
            cache = os.path.join(folder, "cache")
            os.makedirs(cache)
            with open(os.path.join(cache, "000000000000-made-by-older-tools.wav"), "wb") as f:
                f.write(b"stale")
            result = subprocess.run([sys.executable, GAME_TOOL, f"--cache={cache}", path, out], capture_output=True,
                                    text=True)
            made = sorted(os.listdir(os.path.dirname(out))) if os.path.isdir(os.path.dirname(out)) else []
            ok = result.returncode == code and message in result.stderr and "Traceback" not in result.stderr
            ok = ok and (made == ["brantle.cpd", "mutest.sab", "mutest.sob"] if code == 0 else "brantle.cpd" not in made)
            if ok and code == 0:
                # Again from the cache: the same banks; the older tools' sample is gone.
                with open(os.path.join(folder, "PC", "mutest.sab"), "rb") as f:
                    before = f.read()
                result = subprocess.run([sys.executable, GAME_TOOL, f"--cache={cache}", path, out],
                                        capture_output=True, text=True)
                with open(os.path.join(folder, "PC", "mutest.sab"), "rb") as f:
                    ok = result.returncode == 0 and f.read() == before and len(os.listdir(cache)) == 1
            if not ok:
                print(f"{name}: exit {result.returncode}, made {made}, stderr {result.stderr!r}")
                failures += 1
    return failures


def main():
    failures = broken_cases() + render_cases() + shipped_cases() + list_cases()
    print(f"{'FAILED' if failures else 'passed'}: {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
