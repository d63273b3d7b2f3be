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
    ("no sample source", broken(sample={"name": "s"}), "needs \"wav\", \"tone\", \"noise\", \"sweep\" or \"design\""),
    ("unknown design", broken(sample={"name": "s", "design": "bell", "ms": 10}), "one of the designs"),
    ("design without length", broken(sample={"name": "s", "design": "blast", "ms": 0}), "needs a length"),
    ("no length", broken(sample={"name": "s", "noise": True, "ms": 0}), "needs a length"),
    ("bad bits", broken(sample={"name": "s", "sweep": [100, 50], "bits": 12}), "8 or 16 bits"),
    ("missing WAV", broken(sample={"name": "s", "wav": "none.wav"}), "none.wav"),
    ("not a WAV", broken(sample={"name": "s", "wav": "d.json"}), "zefsound:"),
    ("spread too wide", broken(object={"3d": True, "spread": 2}), "spread 2.0 is not between 0 and 1"),
    ("layer of no sample", broken(object={"samples": [], "layers": [{"sample": "t"}]}), "a layer needs a known sample"),
    ("layer below slot 0", broken(object={"samples": [], "layers": [{"sample": "s", "a": -1}]}),
     "a layer needs a known sample"),
    ("samples and layers", broken(object={"layers": [{"sample": "s"}]}), "either samples or layers"),
    ("too many at once", broken(object={"samples": [], "layers": [{"sample": "s"}], "limit": 2}),
     "a limit of 1 to 1 layers"),
]


GAME_TOOL = os.path.join(ROOT, "tools", "zefgamesounds.py")
# The game's list: a good line makes its bank beside the project; broken lines are refused.
GAME_LISTS = [
    ("good list", "weapons Gong tone 0.1\nvoclassi Jump sweep 0.1 loop\nweapons Boom blast 0.2\n", 0, ""),
    ("unknown kind", "weapons Gong bell 0.1\n", 1, "expected <bank> <name>"),
    ("bad length", "weapons Gong tone long\n", 1, "not a length"),
    ("too long", "weapons Gong tone 31\n", 1, "at most 30 seconds"),
    ("bad flag", "weapons Gong tone 0.1 forever\n", 1, "expected <bank> <name>"),
    ("layered once", "weapons Jet hiss/jet 0.2\n", 1, "a layered sound loops"),
    ("unknown layer", "weapons Jet hiss/bell 0.2 loop\n", 1, "expected <bank> <name>"),
    ("a layer of music", "weapons Jet hiss/score 0.2 loop\n", 1, "expected <bank> <name>"),
]


def layered_and_streamed_case():
    """A layered line makes a layered object (flags bit 6, its layer header and one layer a slot up
    axis A, a sample each); the ambience bank is streamed, the others are read whole, and a looping
    stream loops on its channel."""
    import struct
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "Sounds.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write("weapons Jet hiss/jet 0.2 loop\nambience ambience bed_coast 0.5 loop\nweapons Gong tone 0.1 loop\n")
        out = os.path.join(folder, "PC", "brantle.cpd")
        result = subprocess.run([sys.executable, GAME_TOOL, path, out], capture_output=True, text=True)
        if result.returncode != 0:
            print(f"layered list: exit {result.returncode}, stderr {result.stderr!r}")
            return 1
        banks = os.path.dirname(out)
        with open(os.path.join(banks, "weapons.sob"), "rb") as f:
            sob = f.read()
        flags, _, _, _, _, _, _, _, entries, loops, _ = struct.unpack_from("<IiiffiffIiI", sob, 16)
        at = 16 + 44 + 64  # a weapon's sound is 3-D
        header = struct.unpack_from("<IIIIffff", sob, at)
        layers = [struct.unpack_from("<4i", sob, at + 32 + 16 * i) for i in range(entries)]
        streamed = {}
        for bank in ("weapons", "ambience"):
            with open(os.path.join(banks, bank + ".sab"), "rb") as f:
                streamed[bank] = bool(struct.unpack_from("<I", f.read(), 4)[0] & 2)
        # A looping sound's entry loops its sample on its channel in a streamed bank only.
        entry_flags = {}
        for bank, at in (("weapons", 16 + 44 + 64 + 32 + 16 * 2 + 44 + 64), ("ambience", 16 + 44)):
            with open(os.path.join(banks, bank + ".sob"), "rb") as f:
                entry_flags[bank] = struct.unpack_from("<i", f.read(), at)[0]
        want = (0x41, 2, -1, (0x10000, 2, 0, 1, 0.0, 0.0, 100.0, 0.0), [(1, 0, 0, 0), (1, 1, 0, 1)],
                {"weapons": False, "ambience": True}, {"weapons": 0, "ambience": 1})
        got = (flags & 0x41, entries, loops, header, layers, streamed, entry_flags)
        if got != want:
            print(f"layered list: {got}, wanted {want}")
            return 1
    return 0


def game_list_cases():
    failures = 0
    for name, text, code, message in GAME_LISTS:
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "Sounds.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            out = os.path.join(folder, "PC", "brantle.cpd")
            result = subprocess.run([sys.executable, GAME_TOOL, path, out], capture_output=True, text=True)
            made = sorted(os.listdir(os.path.dirname(out))) if os.path.isdir(os.path.dirname(out)) else []
            want = ["brantle.cpd", "voclassi.sab", "voclassi.sob", "weapons.sab", "weapons.sob"] if code == 0 else []
            if result.returncode != code or message not in result.stderr or made != want:
                print(f"{name}: exit {result.returncode}, made {made}, stderr {result.stderr!r}")
                failures += 1
    return failures


# The speech list: every voice speaks every line into its own bank; broken lists are refused and
# leave no bank and no spoken files behind.
SPEECH_LISTS = [
    ("good speech", "voice voclassi en-gb+m3 50 160\nvoice voscot en-gb-scotland 40 150\nline Jump Hup!\n"
     "line Cheer Hooray # a comment\n", 0, ""),
    ("bank in both lists", "voice voweapons en 50 160\nline Jump Hup\n", 1, "in the sound list too"),
    ("bad pitch", "voice voclassi en 100 160\nline Jump Hup\n", 1, "the pitch is 0 to 99"),
    ("bad voice name", "voice voclassi -x 50 160\nline Jump Hup\n", 1, "expected voice"),
    ("control character", "voice voclassi en 50 160\nline Jump Hup\x07\n", 1, "printable ASCII"),
    ("twice", "voice voclassi en 50 160\nline Jump Hup\nline Jump Hop\n", 1, "listed already"),
    ("no lines", "voice voclassi en 50 160\n", 1, "at least one voice and one line"),
    ("unknown voice", "voice voclassi nosuchvoice 50 160\nline Jump Hup\n", 1, "could not speak"),
]


def speech_list_cases():
    failures = 0
    for name, text, code, message in SPEECH_LISTS:
        with tempfile.TemporaryDirectory() as folder:
            sounds, speech = os.path.join(folder, "Sounds.txt"), os.path.join(folder, "Speech.txt")
            with open(sounds, "w", encoding="utf-8") as f:
                f.write("weapons Gong tone 0.1\n" + ("voweapons Gong tone 0.1\n" if "both" in name else ""))
            with open(speech, "w", encoding="utf-8") as f:
                f.write(text)
            out = os.path.join(folder, "PC", "brantle.cpd")
            result = subprocess.run([sys.executable, GAME_TOOL, sounds, out, speech], capture_output=True, text=True)
            made = sorted(os.listdir(os.path.dirname(out))) if os.path.isdir(os.path.dirname(out)) else []
            want = ["brantle.cpd", "voclassi.sab", "voclassi.sob", "voscot.sab", "voscot.sob", "weapons.sab",
                    "weapons.sob"]
            ok = result.returncode == code and message in result.stderr and "Traceback" not in result.stderr
            if code == 0:
                ok = ok and made == want
                with open(os.path.join(os.path.dirname(out), "voscot.sob"), "rb") as f:
                    ok = ok and b"scot.Jump" in f.read() if ok else ok
            else:
                ok = ok and "brantle.cpd" not in made and not any(f.endswith(".speech") for f in made)
            if not ok:
                print(f"{name}: exit {result.returncode}, made {made}, stderr {result.stderr!r}")
                failures += 1
    return failures


def zero_crossings(samples):
    """Sign changes a second's worth of samples: high for a bright sound, low for a deep one."""
    return sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0)) / (len(samples) / 22050.0)


def design_cases():
    """Each design gives the same samples for the same seed and others for another and peaks at 0.9;
    a design played once ends quiet, a looped one runs on into its own start with no step larger
    than one within it; a blast is deep and a click bright, and a longer blast is deeper."""
    sys.path.insert(0, os.path.join(ROOT, "tools"))
    import zefsounddesign
    failures = 0
    for design in zefsounddesign.DESIGNS:
        first = zefsounddesign.render(design, 0.3, 22050, 5)
        again = zefsounddesign.render(design, 0.3, 22050, 5)
        other = zefsounddesign.render(design, 0.3, 22050, 6)
        peak = max(abs(v) for v in first)
        if design in zefsounddesign.LOOPED:
            largest_step = max(abs(b - a) for a, b in zip(first, first[1:]))
            ends_well = abs(first[0] - first[-1]) <= largest_step
        else:
            ends_well = abs(first[-1]) <= 0.01
        if first != again or first == other or abs(peak - 0.9) > 1e-6 or not ends_well:
            print(f"design {design}: same {first == again}, seeded {first != other}, peak {peak}, "
                  f"start {first[0]}, end {first[-1]}")
            failures += 1
    small, large = (zefsounddesign.render("blast", s, 22050, 1) for s in (0.5, 1.5))
    click = zefsounddesign.render("click", 0.05, 22050, 1)
    if not zero_crossings(large) < zero_crossings(small) < zero_crossings(click) / 4:
        print(f"blast and click: {zero_crossings(large)}, {zero_crossings(small)}, {zero_crossings(click)}")
        failures += 1
    try:
        zefsounddesign.render("bell", 0.1, 22050, 1)
        print("an unknown design was rendered")
        failures += 1
    except ValueError:
        pass
    return failures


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
    failures += game_list_cases()
    failures += layered_and_streamed_case()
    failures += speech_list_cases()
    failures += design_cases()
    print(f"{len(CASES) + 4 + len(GAME_LISTS) + len(SPEECH_LISTS) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
