#!/usr/bin/env python3
"""zefsoundcheck: checks the game's built sound banks for placeholders and clicking loops, and
measures their loudness.

    zefsoundcheck.py <banks folder>            one line per fault; exit 1 when there is any
    zefsoundcheck.py --table <banks folder>    the loudness table by volume group (and the faults)

Every sample of every ".sab" (16-bit or 8-bit PCM) is refused when it is
  - a pure tone: in most of its sounding frames one spectral peak holds nearly all the energy,
    and that peak's pitch stays put;
  - a plain sweep: the same single peak, its pitch gliding;
  - white noise: its averaged spectrum is flat (spectral flatness near 1);
  - silent.
A sample that a sound object of the matching ".sob" plays looped is also refused when its end
does not run on into its start: the jump from the last sample to the first stands out from the
steps around it (a click at every repeat).
"""
import glob
import os
import struct
import sys

import numpy as np

FLAT = 0.9  # averaged spectral flatness at or above which a sample is white noise
PEAK_SHARE = 0.9  # share of a frame's energy in its strongest peak that makes the frame one sine
SINE_FRAMES = 0.8  # share of sounding frames that are one sine that makes the sample a tone or a sweep
STEADY = 0.02  # how far (as a fraction) a tone's pitch may wander
GROUPS = ("sfx", "music", "speech")


class BankError(Exception):
    pass


def read_sample_bank(path):
    """[(name, rate, samples as floats)] of a sample bank."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 24 or data[:4] != b"CSW2":
        raise BankError(f"{path}: not a sample bank")
    flags, count, alignment, blocks, _ = struct.unpack_from("<IIIIi", data, 4)
    if alignment == 0 or count > 100000 or 24 + count * 28 > len(data):
        raise BankError(f"{path}: a broken header")
    descriptions = [struct.unpack_from("<7I", data, 24 + i * 28) for i in range(count)]
    at = (24 + count * 28 + alignment - 1) // alignment * alignment
    names = [str(i) for i in range(count)]
    if flags & 0x10:
        if at + 8 > len(data):
            raise BankError(f"{path}: the name table is cut short")
        entries, _ = struct.unpack_from("<II", data, at)
        p = at + 8
        for _ in range(min(entries, count)):
            if p + 8 > len(data):
                raise BankError(f"{path}: the name table is cut short")
            index, length = struct.unpack_from("<II", data, p)
            if p + 8 + length > len(data):
                raise BankError(f"{path}: the name table is cut short")
            if index < count:
                names[index] = data[p + 8:p + 8 + length].decode("utf-8", "replace")
            p += 8 + length
        at = (p + alignment - 1) // alignment * alignment
    samples = []
    for (fmt, channels, rate, size, _, _, offset), name in zip(descriptions, names):
        if at + offset + size > len(data) or channels == 0 or rate == 0 or fmt not in (1, 2):
            raise BankError(f"{path}: sample {name} lies outside the file or has no format")
        raw = data[at + offset:at + offset + size]
        if fmt == 1:
            x = np.frombuffer(raw[:len(raw) // 2 * 2], "<i2").astype(np.float64) / 32768.0
        else:
            x = (np.frombuffer(raw, np.uint8).astype(np.float64) - 128.0) / 128.0
        x = x[:len(x) // channels * channels].reshape(-1, channels).mean(axis=1)
        samples.append((name, rate, x))
    return samples


def read_object_bank(path):
    """[(name, group index, loops, [sample indices])] of an object bank."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 16 or data[:4] != b"CTF2":
        raise BankError(f"{path}: not an object bank")
    _, count, _ = struct.unpack_from("<IIi", data, 4)
    p, objects = 16, []
    try:
        for _ in range(count):
            flags, group, _, _, _, _, _, _, entries, loops, _ = struct.unpack_from("<IiiffiffIiI", data, p)
            p += 44 + (64 if flags & 1 else 0)
            indices = []
            if flags & 0x40:
                # A layered object: its header, then (bank id, sample index, slot B, slot A) a layer.
                p += 32
                for _ in range(entries):
                    indices.append(struct.unpack_from("<4i", data, p)[1])
                    p += 16
                # Its layers loop while it sounds, whatever its own loop count.
                loops = -1
            else:
                for _ in range(entries):
                    indices.append(struct.unpack_from("<7i", data, p)[2])
                    p += 28
            objects.append([None, group, loops, indices])
        for i in range(count):
            index, length = struct.unpack_from("<II", data, p)
            if index < count:
                objects[index][0] = data[p + 8:p + 8 + length].decode("utf-8", "replace")
            p += 8 + length
    except struct.error:
        raise BankError(f"{path}: cut short") from None
    return [tuple(o) for o in objects]


def _frames(x, rate, n):
    """The power spectra of half-overlapping frames of n samples (fewer for a short sample)."""
    while n > 128 and n * 16 > len(x):
        n //= 2
    if len(x) < n:
        x = np.concatenate([x, np.zeros(n - len(x))])
    x = np.ascontiguousarray(x)
    hop = n // 2
    count = (len(x) - n) // hop + 1
    frames = np.lib.stride_tricks.as_strided(x, (count, n), (x.strides[0] * hop, x.strides[0]))
    power = np.abs(np.fft.rfft(frames * np.hanning(n), axis=1)) ** 2
    return power, np.fft.rfftfreq(n, 1.0 / rate)


def _sounding(power):
    energy = power.sum(axis=1)
    return energy > energy.max() * 1e-4


def judge(x, rate):
    """Why the sample is a placeholder (a short text), or None when it is not."""
    if len(x) == 0 or np.max(np.abs(x)) < 1e-3:
        return "silent"
    power, hertz = _frames(x, rate, 2048 if rate > 16000 else 1024)
    power = power[_sounding(power)]
    # White noise: flat across the band (the lowest and highest bins left out).
    band = (hertz > 50.0) & (hertz < rate * 0.45)
    mean = power[:, band].mean(axis=0) + 1e-20
    flatness = np.exp(np.mean(np.log(mean))) / np.mean(mean)
    if flatness >= FLAT:
        return f"white noise (spectral flatness {flatness:.2f})"
    # One sine: in short frames (about 23 ms, which follow a glide) and in long ones (which tell
    # the notes of a chord apart), the strongest peak holds nearly all of most frames' energy.
    short, share, pitches = _one_sine(x, rate, 512 if rate > 16000 else 256)
    if share < SINE_FRAMES:
        return None
    steady = np.max(np.abs(pitches - np.median(pitches))) <= STEADY * np.median(pitches) + rate / short
    if steady:
        if _one_sine(x, rate, 2048 if rate > 16000 else 1024)[1] >= SINE_FRAMES:
            return f"a pure tone ({np.median(pitches):.0f} Hz)"
        return None
    return f"a plain sweep ({pitches[0]:.0f} to {pitches[-1]:.0f} Hz)"


def _one_sine(x, rate, n):
    """(frame length, share of sounding frames that are one sine, their peaks' pitches)."""
    power, hertz = _frames(x, rate, n)
    power = power[_sounding(power)]
    top = np.argmax(power, axis=1)
    cumulative = np.concatenate([np.zeros((len(power), 1)), np.cumsum(power, axis=1)], axis=1)
    rows = np.arange(len(power))
    lo, hi = np.maximum(0, top - 2), np.minimum(power.shape[1], top + 3)
    shares = (cumulative[rows, hi] - cumulative[rows, lo]) / (cumulative[:, -1] + 1e-20)
    sine = shares >= PEAK_SHARE
    pitches = hertz[top][sine] if sine.any() else np.array([0.0])
    return (len(hertz) - 1) * 2, float(sine.mean()), pitches


def seam(x, rate):
    """The loop's jump from its last sample to its first, and the largest step near it."""
    k = max(2, min(len(x) // 4, int(rate * 0.01)))
    near = np.concatenate([np.diff(x[-k:]), np.diff(x[:k])])
    return abs(x[0] - x[-1]), float(np.max(np.abs(near)))


def clicks(x, rate):
    """True when the seam's jump stands out: larger than every step near it and than three times
    nearly all of them (a seamless loop's seam is one step among the others)."""
    k = max(2, min(len(x) // 4, int(rate * 0.01)))
    near = np.abs(np.concatenate([np.diff(x[-k:]), np.diff(x[:k])]))
    jump = abs(x[0] - x[-1])
    return jump > 0.002 + max(1.2 * np.max(near), 3.0 * np.percentile(near, 95))


def loudness(x, rate):
    """The loudest 0.4 s (or the whole sample when shorter), in dBFS."""
    w = max(1, min(len(x), int(rate * 0.4)))
    running = np.concatenate([[0.0], np.cumsum(np.square(x))])
    return 10.0 * np.log10(np.max(running[w:] - running[:-w]) / w + 1e-20)


def check_folder(folder):
    """(faults, measurements): faults as text lines; one measurement a sample with its group."""
    faults, rows = [], []
    banks = sorted(glob.glob(os.path.join(folder, "*.sab")))
    if not banks:
        raise BankError(f"{folder}: no sample banks")
    for path in banks:
        bank = os.path.basename(path)[:-4]
        samples = read_sample_bank(path)
        objects_path = path[:-4] + ".sob"
        objects = read_object_bank(objects_path) if os.path.isfile(objects_path) else []
        looped, groups = set(), {}
        for _, group, loops, indices in objects:
            for i in indices:
                if loops != 0:
                    looped.add(i)
                groups[i] = GROUPS[group] if 0 <= group < len(GROUPS) else "none"
        for i, (name, rate, x) in enumerate(samples):
            why = judge(x, rate)
            if why:
                faults.append(f"{bank}/{name}: {why}")
            if i in looped and len(x) > 1 and clicks(x, rate):
                jump, step = seam(x, rate)
                faults.append(f"{bank}/{name}: its loop clicks (a jump of {jump:.3f} against steps of {step:.3f})")
            rows.append((groups.get(i, "none"), bank, name, len(x) / rate, loudness(x, rate),
                         10.0 * np.log10(np.mean(np.square(x)) + 1e-20), float(np.max(np.abs(x)))))
    return faults, rows


def channel(bank):
    """The volume channel the audio service loads the bank on: music 2, speech 3, the rest
    (the game's effects, the front end's, the ambience) 0."""
    return "2 music" if bank.startswith("mu") else "3 speech" if bank.startswith("vo") else "0 effects"


def table(rows):
    """The loudness table: by volume channel, the banks' kind and the objects' volume group."""
    def kind(bank):
        if bank.startswith("mu"):
            return "music"
        if bank == "ambience":
            return "ambience beds"
        if bank.startswith("vo"):
            return "speech (espeak-ng)"
        return f"effects ({bank})"
    lines = ["| volume channel | banks | object group | samples | loudest 0.4 s, dBFS (min / median / max) "
             "| whole RMS, dBFS (median) | peak (max) |",
             "|---|---|---|---|---|---|---|"]
    keys = sorted({(channel(b), kind(b), g) for g, b, *_ in rows})
    for where, k, group in keys:
        picked = [r for r in rows if channel(r[1]) == where and kind(r[1]) == k and r[0] == group]
        loud = np.array([r[4] for r in picked])
        whole = np.array([r[5] for r in picked])
        peak = max(r[6] for r in picked)
        lines.append(f"| {where} | {k} | {group} | {len(picked)} | {loud.min():.1f} / {np.median(loud):.1f} / "
                     f"{loud.max():.1f} | {np.median(whole):.1f} | {peak:.2f} |")
    return "\n".join(lines)


def main(argv):
    args = argv[1:]
    want_table = bool(args) and args[0] == "--table"
    if want_table:
        args = args[1:]
    if len(args) != 1:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        faults, rows = check_folder(args[0])
    except (BankError, OSError) as e:
        print(f"zefsoundcheck: {e}", file=sys.stderr)
        return 1
    if want_table:
        print(table(rows))
    for fault in faults:
        print(f"zefsoundcheck: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
