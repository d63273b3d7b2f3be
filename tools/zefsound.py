#!/usr/bin/env python3
"""zefsound: makes a sound project and its banks from a small JSON description.

    zefsound.py <description.json> <folder>

writes, into the folder, the project "<project>.cpd" and for each bank "<bank>.sab" (its sample
data) and "<bank>.sob" (its sound objects), in the sound runtime's little-endian formats.

    {
      "project": "brantle",
      "groups": ["sfx", "music"],               volume groups, named in order
      "banks": [{
        "name": "weapons", "id": 1,
        "streamed": false,                     the samples are read from the file while they play
        "samples": [                           16-bit mono PCM unless "bits": 8 or "channels": 2
          {"name": "shot", "wav": "shot.wav"}, from a PCM WAV file (relative to the description)
          {"name": "beep", "tone": 440, "ms": 200, "rate": 22050}     or a sine tone made here,
          {"name": "boom", "noise": true, "ms": 600}                  fading noise,
          {"name": "zip", "sweep": [800, 200], "ms": 300, "fade": true}  a glide (fading)
          {"name": "bang", "design": "blast", "ms": 600, "seed": 7}     or a designed effect
                                                     (tools/zefsounddesign.py, tools/zefeffects.py)
        ],
        "objects": [                           sound objects that play one of their samples
          {"name": "shot", "samples": ["shot"], "volume": -300, "group": "sfx",
           "3d": true, "max_distance": 60, "spread": 1.0, "loops": 0, "mode": "sequential",
           "sample_loops": false},                the chosen sample loops on its channel
          {"name": "jet", "layers": [             or a layered object: a bed of looping layers on a
             {"sample": "idle", "a": 0, "b": 0},   two-axis crossfade matrix, each layer a sample at a
             {"sample": "roar", "a": 1, "b": 0}],  slot of axis A and of axis B; the instance's two
           "limit": 2, "edge": true,              control values pick what sounds (at most "limit"
           "default_a": 0.0, "default_b": 0.0,    layers at once, all when left out); "edge" keeps the
           "overlap_a": 100, "overlap_b": 0,      end slots full at the axes' ends; the overlaps are
           "loops": -1}                           the crossfades' widths in per cent of a slot
        ]
      }]
    }

A 3-D object's "spread" (0 to 1) is the spread value its sound sources get; it defaults to 1, the
runtime's own default (the 3-D voice hears 0 as silence).

Object names are stored as given; the audio manager looks names up in lower case.
"""
import json
import math
import os
import struct
import sys
import wave

ALIGNMENT = 2048
MODES = {"random": 0x000, "no_repeat": 0x100, "shuffle": 0x200, "sequential": 0x300}


class DescriptionError(Exception):
    pass


def read_sample(entry, base):
    """Returns (format code, channels, rate, PCM bytes) of a sample entry."""
    if "wav" in entry:
        path = os.path.join(base, entry["wav"])
        with wave.open(path, "rb") as w:
            width = w.getsampwidth()
            if width not in (1, 2) or w.getnchannels() > 6:
                raise DescriptionError(f"{path}: only 8- or 16-bit PCM of up to 6 channels")
            return (2 if width == 1 else 1), w.getnchannels(), w.getframerate(), w.readframes(w.getnframes())
    if "design" in entry:
        import zefeffects
        import zefsounddesign
        rate = int(entry.get("rate", 22050))
        ms = int(entry.get("ms", 200))
        design = entry["design"]
        if rate <= 0 or ms <= 0 or design not in zefsounddesign.DESIGNS + zefeffects.DESIGNS:
            raise DescriptionError(f"sample {entry.get('name')}: needs a length, a rate and one of the designs")
        maker = zefsounddesign if design in zefsounddesign.DESIGNS else zefeffects
        values = maker.render(design, ms / 1000.0, rate, int(entry.get("seed", 1)))
        return 1, 1, rate, b"".join(struct.pack("<h", int(v * 32767)) for v in values)
    if "tone" in entry or "noise" in entry or "sweep" in entry:
        rate = int(entry.get("rate", 22050))
        bits = int(entry.get("bits", 16))
        channels = int(entry.get("channels", 1))
        frames = rate * int(entry.get("ms", 200)) // 1000
        if frames <= 0 or rate <= 0 or bits not in (8, 16) or not 1 <= channels <= 6:
            raise DescriptionError(f"sample {entry.get('name')}: needs a length, a rate, 8 or 16 bits, 1 to 6 channels")
        data = bytearray()
        phase = 0.0
        seed = 12345
        for i in range(frames):
            if "noise" in entry:
                # A fixed generator: the same description makes the same bytes.
                seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
                value = (seed / 0x3FFFFFFF - 1.0) * 0.4 * (1.0 - i / frames)
            else:
                if "sweep" in entry:
                    start, end = (float(f) for f in entry["sweep"])
                    value = math.sin(phase) * 0.5
                    phase += 2.0 * math.pi * (start + (end - start) * i / frames) / rate
                else:
                    value = math.sin(2.0 * math.pi * float(entry["tone"]) * i / rate) * 0.5
                if entry.get("fade"):
                    value *= 1.0 - i / frames
            for _ in range(channels):
                if bits == 8:
                    data.append(int(128 + value * 127))
                else:
                    data += struct.pack("<h", int(value * 32767))
        return (2 if bits == 8 else 1), channels, rate, bytes(data)
    raise DescriptionError(f"sample {entry.get('name')}: needs \"wav\", \"tone\", \"noise\", \"sweep\" or \"design\"")


def sample_bank(bank, base):
    samples = [read_sample(s, base) for s in bank.get("samples", [])]
    offsets, size = [], 0
    for _, _, _, data in samples:
        offsets.append(size)
        size = (size + len(data) + 15) // 16 * 16
    blocks = (size + ALIGNMENT - 1) // ALIGNMENT
    flags = 0x10 | (2 if bank.get("streamed") else 0)
    out = bytearray(b"CSW2" + struct.pack("<IIIIi", 0x02000000 | flags, len(samples), ALIGNMENT, blocks, bank["id"]))
    for (fmt, channels, rate, data), offset in zip(samples, offsets):
        out += struct.pack("<7I", fmt, channels, rate, len(data), 0, 0, offset)
    out += bytes(-len(out) % ALIGNMENT)
    out += struct.pack("<II", len(samples), 0)
    for i, entry in enumerate(bank.get("samples", [])):
        name = entry.get("name", "").encode()
        out += struct.pack("<II", i, len(name)) + name
    out += bytes(-len(out) % ALIGNMENT)
    start = len(out)
    out += bytes(blocks * ALIGNMENT)
    for (_, _, _, data), offset in zip(samples, offsets):
        out[start + offset:start + offset + len(data)] = data
    return bytes(out)


def object_bank(bank, groups):
    names = [s.get("name") for s in bank.get("samples", [])]
    objects = bank.get("objects", [])
    out = bytearray(b"CTF2" + struct.pack("<IIi", 0x02000001, len(objects), bank["id"]))
    for o in objects:
        is3d = bool(o.get("3d"))
        mode = o.get("mode", "random")
        if mode not in MODES:
            raise DescriptionError(f"object {o.get('name')}: unknown mode {mode}")
        group = o.get("group")
        if group is not None and group not in groups:
            raise DescriptionError(f"object {o.get('name')}: unknown volume group {group}")
        entries = []
        for s in o.get("samples", []):
            if s not in names:
                raise DescriptionError(f"object {o.get('name')}: unknown sample {s}")
            entries.append(names.index(s))
        layers = []
        for layer in o.get("layers", []):
            a, b = int(layer.get("a", 0)), int(layer.get("b", 0))
            if layer.get("sample") not in names or a < 0 or b < 0:
                raise DescriptionError(f"object {o.get('name')}: a layer needs a known sample and slots from 0")
            layers.append((names.index(layer["sample"]), b, a))
        if layers and entries:
            raise DescriptionError(f"object {o.get('name')}: either samples or layers")
        flags = (1 if is3d else 0) | MODES[mode] | (0x40 if layers else 0)
        out += struct.pack("<IiiffiffIiI", flags, groups.index(group) if group is not None else -1,
                           int(o.get("volume", 0)), float(o.get("min_delay", 0)), float(o.get("max_delay", 0)),
                           int(o.get("pitch", 0)), float(o.get("pan", 0)), 0.0, len(layers or entries),
                           int(o.get("loops", 0)), 0)
        if is3d:
            spread = float(o.get("spread", 1.0))
            if not 0.0 <= spread <= 1.0:
                raise DescriptionError(f"object {o.get('name')}: spread {spread} is not between 0 and 1")
            # position, position spread, spread value
            out += struct.pack("<7f", 0, 0, 0, 0, 0, 0, spread)
            out += struct.pack("<3f", 1.0, 1.0, float(o.get("max_distance", 100)))
            out += struct.pack("<3fIIi", 0, 0, 1, 360, 360, 0)
        if layers:
            limit = int(o.get("limit", len(layers)))
            if not 1 <= limit <= len(layers):
                raise DescriptionError(f"object {o.get('name')}: a limit of 1 to {len(layers)} layers")
            header = (0x10000 if o.get("edge") else 0, limit, max(l[1] for l in layers), max(l[2] for l in layers),
                      float(o.get("default_a", 0)), float(o.get("default_b", 0)), float(o.get("overlap_a", 0)),
                      float(o.get("overlap_b", 0)))
            out += struct.pack("<IIIIffff", *header)
            for index, slot_b, slot_a in layers:
                out += struct.pack("<4i", bank["id"], index, slot_b, slot_a)
        # An entry's flag bit 0: its sample loops on its channel, seamlessly, instead of the object
        # starting it again each play-through (which a stream, opened afresh, would start late).
        entry_flags = 1 if o.get("sample_loops") else 0
        for index in entries:
            out += struct.pack("<7i", entry_flags, bank["id"], index, 0, 0, 0, 0)
    for i, o in enumerate(objects):
        name = o.get("name", "").encode()
        out += struct.pack("<II", i, len(name)) + name
    return bytes(out)


def project_file(groups):
    out = bytearray(b"PRJ2" + struct.pack("<IiffffiI", 0x02000101, 0, 1.0, 1.0, 1.0, 1.0, 5000, len(groups)))
    for i, name in enumerate(groups):
        out += struct.pack("<II", i, len(name.encode())) + name.encode()
    return bytes(out)


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main(argv):
    if len(argv) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        description = json.load(f)
    base = os.path.dirname(os.path.abspath(argv[1]))
    folder = argv[2]
    os.makedirs(folder, exist_ok=True)
    groups = list(description.get("groups", []))
    try:
        write(os.path.join(folder, description["project"] + ".cpd"), project_file(groups))
        for bank in description.get("banks", []):
            write(os.path.join(folder, bank["name"] + ".sab"), sample_bank(bank, base))
            write(os.path.join(folder, bank["name"] + ".sob"), object_bank(bank, groups))
    except (DescriptionError, KeyError, OSError, EOFError, ValueError, wave.Error) as e:
        print(f"zefsound: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
