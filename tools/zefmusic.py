#!/usr/bin/env python3
"""zefmusic: the game's music, played at build time from our own scores by a small sequencer over
the synthesiser of tools/zefsynth.py.

    zefmusic.py <score> <out.wav> [rate]       renders one score (to listen to or measure)

A score is a text file, one statement a line ("#" starts a comment):

    tempo <beats a minute>          meter <beats a bar>          steps <grid steps a beat>
    key <root, C to B with # or b> <mode>     modes: major minor dorian mixolydian phrygian
                                              hijaz harmonic lydian
    swing <0 to 0.4>                late every second step by this part of a step
    room <seconds> <wet>            the reverb's length and how much of it is heard
    seed <number>                   the humanising (small shifts of time and loudness)
    part <role> <timbre> <level> [octaves]   roles: melody counter bass harmony arp
    drums <level>
    chords <name> <chord>...        a chord a bar: a scale degree 1-7 (with # or b), then nothing
                                    (the scale's own triad) or M m 7 m7 M7 dim sus2 sus4 5;
                                    "a,b" shares a bar between two chords
    melody <name> <note>...         a note: r (rest) or a degree 1-7, # or b, ' an octave up and
                                    , an octave down (each), then :<steps> (else as the last)
    beat <name> <drum>=<pattern>... one character a step: x hit, o soft hit, . nothing; a
                                    pattern repeats to fill its section
    section <name> <bars> [chords=] [melody=a+b] [counter=] [beat=] [bass=] [harmony=] [arp=]
                        [lift=<semitones>] [level=<gain>]
    form <section>...               the piece, in order; a looped piece starts again after it
    end <seconds>                   the piece does not loop: it closes on the home chord, held

Bass styles: root pulse rootfifth walk octaves gallop drone. Harmony and arp styles: pad stabs
strum arp arpdown block. Drums: those of zefsynth.DRUMS. Timbres: those of zefsynth.TIMBRES.

A looped piece is rendered round a circle: what sounds past its end (the last notes' tails, the
room) is added to its start, exactly as it sounds when it loops, so the loop has no seam. The
same score gives the same samples.
"""
import re
import sys
import wave

import numpy as np

import zefsynth

MODES = {
    "major": (0, 2, 4, 5, 7, 9, 11),
    "minor": (0, 2, 3, 5, 7, 8, 10),
    "dorian": (0, 2, 3, 5, 7, 9, 10),
    "mixolydian": (0, 2, 4, 5, 7, 9, 10),
    "phrygian": (0, 1, 3, 5, 7, 8, 10),
    "hijaz": (0, 1, 4, 5, 7, 8, 10),
    "harmonic": (0, 2, 3, 5, 7, 8, 11),
    "lydian": (0, 2, 4, 6, 7, 9, 11),
}
QUALITIES = {"M": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10), "M7": (0, 4, 7, 11),
             "dim": (0, 3, 6), "sus2": (0, 2, 7), "sus4": (0, 5, 7), "5": (0, 7, 12)}
NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
ROLES = ("melody", "counter", "bass", "harmony", "arp")
BASS_STYLES = ("root", "pulse", "rootfifth", "walk", "octaves", "gallop", "drone")
CHORD_STYLES = ("pad", "stabs", "strum", "arp", "arpdown", "block")
NOTE = re.compile(r"^(r|([1-7])([#b]?)(['|,]*))(?::(\d+))?$")
CHORD = re.compile(r"^([1-7])([#b]?)(M7|m7|M|m|7|dim|sus2|sus4|5)?$")
MAX_SECONDS = 240.0


class ScoreError(Exception):
    pass


class Score:
    def __init__(self):
        self.tempo, self.meter, self.steps, self.swing = 100.0, 4, 4, 0.0
        self.root, self.mode = 0, MODES["major"]
        self.room, self.wet, self.seed = 1.0, 0.2, 1
        self.parts, self.drums = {}, 0.0
        self.chords, self.melodies, self.beats, self.sections = {}, {}, {}, {}
        self.form, self.end = [], None

    @property
    def step_seconds(self):
        return 60.0 / self.tempo / self.steps

    @property
    def bar_steps(self):
        return self.meter * self.steps

    def bars(self):
        return sum(self.sections[name]["bars"] for name in self.form)

    def seconds(self):
        """The length of one pass (a looped piece's loop)."""
        return self.bars() * self.bar_steps * self.step_seconds


def _number(text, where, low, high):
    try:
        value = float(text)
    except ValueError:
        raise ScoreError(f"{where}: {text} is not a number") from None
    if not low <= value <= high:
        raise ScoreError(f"{where}: {text} is outside {low:g} to {high:g}")
    return value


def _degree(digit, accidental, mode):
    return mode[int(digit) - 1] + (1 if accidental == "#" else -1 if accidental == "b" else 0)


def read_score(text, name="score"):
    score = Score()
    for number, line in enumerate(text.splitlines(), 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        where, verb, args = f"{name}:{number}", words[0], words[1:]
        if verb == "tempo" and len(args) == 1:
            score.tempo = _number(args[0], where, 30, 300)
        elif verb == "meter" and len(args) == 1:
            score.meter = int(_number(args[0], where, 1, 12))
        elif verb == "steps" and len(args) == 1:
            score.steps = int(_number(args[0], where, 1, 8))
        elif verb == "swing" and len(args) == 1:
            score.swing = _number(args[0], where, 0, 0.4)
        elif verb == "seed" and len(args) == 1:
            score.seed = int(_number(args[0], where, 0, 2 ** 31))
        elif verb == "room" and len(args) == 2:
            score.room, score.wet = _number(args[0], where, 0.1, 4), _number(args[1], where, 0, 1)
        elif verb == "key" and len(args) == 2:
            root = args[0]
            if root[:1] not in NOTE_NAMES or root[1:] not in ("", "#", "b") or args[1] not in MODES:
                raise ScoreError(f"{where}: expected key <C to B, with # or b> <{'|'.join(MODES)}>")
            score.root = (NOTE_NAMES[root[0]] + {"": 0, "#": 1, "b": -1}[root[1:]]) % 12
            score.mode = MODES[args[1]]
        elif verb == "part" and len(args) in (3, 4):
            if args[0] not in ROLES or args[1] not in zefsynth.TIMBRES:
                raise ScoreError(f"{where}: expected part <{'|'.join(ROLES)}> <timbre> <level> [octaves]")
            octave = int(_number(args[3], where, -3, 3)) if len(args) == 4 else 0
            score.parts[args[0]] = (args[1], _number(args[2], where, 0, 2), octave)
        elif verb == "drums" and len(args) == 1:
            score.drums = _number(args[0], where, 0, 2)
        elif verb == "chords" and len(args) >= 2:
            bars = []
            for token in args[1:]:
                bar = []
                for part in token.split(","):
                    m = CHORD.match(part)
                    if not m:
                        raise ScoreError(f"{where}: {part} is not a chord")
                    bar.append(m.groups())
                bars.append(bar)
            score.chords[args[0]] = bars
        elif verb == "melody" and len(args) >= 2:
            notes, length = [], 2
            for token in args[1:]:
                if token == "|":
                    continue
                m = NOTE.match(token)
                if not m:
                    raise ScoreError(f"{where}: {token} is not a note")
                length = int(m.group(5)) if m.group(5) else length
                if length <= 0:
                    raise ScoreError(f"{where}: {token} lasts no steps")
                if m.group(1) == "r":
                    notes.append((None, length))
                else:
                    octave = m.group(4).count("'") - m.group(4).count(",")
                    notes.append(((m.group(2), m.group(3), octave), length))
            score.melodies[args[0]] = notes
        elif verb == "beat" and len(args) >= 2:
            lanes = []
            for token in args[1:]:
                drum, _, pattern = token.partition("=")
                if drum not in zefsynth.DRUMS or not pattern or set(pattern) - set("xo."):
                    raise ScoreError(f"{where}: expected <drum>=<pattern of x o .>, not {token}")
                lanes.append((drum, pattern))
            score.beats[args[0]] = lanes
        elif verb == "section" and len(args) >= 2:
            section = {"bars": int(_number(args[1], where, 1, 256)), "lift": 0, "level": 1.0}
            for option in args[2:]:
                key, _, value = option.partition("=")
                if key in ("lift",):
                    section[key] = int(_number(value, where, -12, 12))
                elif key == "level":
                    section[key] = _number(value, where, 0, 2)
                elif key in ("chords", "melody", "counter", "beat", "bass", "harmony", "arp"):
                    section[key] = value
                else:
                    raise ScoreError(f"{where}: unknown section option {option}")
            score.sections[args[0]] = section
        elif verb == "form" and args:
            score.form = list(args)
        elif verb == "end" and len(args) == 1:
            score.end = _number(args[0], where, 0.5, 20)
        else:
            raise ScoreError(f"{where}: cannot read \"{line.strip()}\"")
    _check(score, name)
    return score


def _check(score, name):
    if not score.form:
        raise ScoreError(f"{name}: the score has no form")
    for section_name in score.form:
        section = score.sections.get(section_name)
        if section is None:
            raise ScoreError(f"{name}: the form names the unknown section {section_name}")
        if "chords" not in section or section["chords"] not in score.chords:
            raise ScoreError(f"{name}: section {section_name} needs chords of the score")
        for key in ("melody", "counter"):
            for melody in section.get(key, "").split("+") if key in section else []:
                if melody not in score.melodies:
                    raise ScoreError(f"{name}: section {section_name} plays the unknown melody {melody}")
        if "beat" in section and section["beat"] not in score.beats:
            raise ScoreError(f"{name}: section {section_name} plays the unknown beat {section['beat']}")
        if section.get("bass", "root") not in BASS_STYLES:
            raise ScoreError(f"{name}: section {section_name}: no bass style {section['bass']}")
        for key in ("harmony", "arp"):
            if section.get(key, "pad") not in CHORD_STYLES:
                raise ScoreError(f"{name}: section {section_name}: no {key} style {section[key]}")
    if score.seconds() > MAX_SECONDS:
        raise ScoreError(f"{name}: the piece lasts more than {MAX_SECONDS:g} seconds")


def _midi(score, digit, accidental, octave, lift):
    return 60 + score.root + _degree(digit, accidental, score.mode) + 12 * octave + lift


def _chord_pitches(score, chord, lift):
    digit, accidental, quality = chord
    root = score.root + _degree(digit, accidental, score.mode) + lift
    if quality:
        intervals = QUALITIES[quality]
    else:
        d = int(digit) - 1
        intervals = [0] + [(score.mode[(d + k) % 7] - score.mode[d]) % 12 for k in (2, 4)]
    return root % 12, [root % 12 + i for i in intervals]


def _fit(midi, chord):
    """The chord note nearest the note (the lower of two as near); the note itself when it is one."""
    if not chord or midi % 12 in chord:
        return midi
    for distance in (1, 2, 3):
        for candidate in (midi - distance, midi + distance):
            if candidate % 12 in chord:
                return candidate
    return midi


def _place(pitch_classes, low):
    """The chord's notes each in the octave from low up."""
    return sorted(low + (p - low) % 12 for p in pitch_classes)


class Sequencer:
    """Turns a score into note and drum events: (start step, role or drum, midi, steps, loudness)."""

    def __init__(self, score):
        self.score = score
        self.notes, self.hits = [], []

    def run(self):
        s = self.score
        at = 0
        for section_name in s.form:
            section = s.sections[section_name]
            steps = section["bars"] * s.bar_steps
            self._chords(section, at)
            for role in ("melody", "counter"):
                if role in section and role in s.parts:
                    self._melody(role, section[role].split("+"), at, steps, section)
            if "beat" in section:
                self._beat(s.beats[section["beat"]], at, steps, section["level"])
            at += steps
        return at

    def _bar_chords(self, section, bar):
        s = self.score
        chords = s.chords[section["chords"]]
        parts = chords[bar % len(chords)]
        share = s.bar_steps // len(parts)
        return [(i * share, share if i < len(parts) - 1 else s.bar_steps - i * share, chord)
                for i, chord in enumerate(parts)]

    def _chords(self, section, at):
        s = self.score
        for bar in range(section["bars"]):
            start = at + bar * s.bar_steps
            for offset, length, chord in self._bar_chords(section, bar):
                root, pitches = _chord_pitches(s, chord, section["lift"])
                t0 = start + offset
                if "bass" in s.parts:
                    self._bass(section.get("bass", "root"), t0, length, root, pitches, section)
                for role in ("harmony", "arp"):
                    if role in s.parts:
                        self._comp(role, section.get(role, "pad" if role == "harmony" else "arp"), t0, length,
                                   pitches, section)

    def _add(self, role, step, midi, length, loud, section):
        octave = self.score.parts[role][2]
        self.notes.append((step, role, midi + 12 * octave, length, loud * section["level"]))

    def _bass(self, style, t0, length, root, pitches, section):
        beat = self.score.steps
        low = 36 + (root - 36) % 12
        fifth = low + 7
        if style == "drone":
            self._add("bass", t0, low, length, 0.9, section)
        elif style == "root":
            half = max(beat, length // 2)
            for k in range(0, length, half):
                self._add("bass", t0 + k, low, min(half, length - k), 0.9 if k == 0 else 0.75, section)
        elif style == "pulse":
            for k in range(0, length, beat):
                self._add("bass", t0 + k, low, max(1, beat - 1), 0.9 if k == 0 else 0.7, section)
        elif style == "rootfifth":
            half = max(beat, length // 2)
            for i, k in enumerate(range(0, length, half)):
                self._add("bass", t0 + k, low if i % 2 == 0 else fifth - 12 if fifth - 12 >= 33 else fifth,
                          max(1, half - 1), 0.9 if i == 0 else 0.75, section)
        elif style == "walk":
            tones = [low, low + (pitches[1] - pitches[0]), low + (pitches[2] - pitches[0]), low + 12]
            for i, k in enumerate(range(0, length, beat)):
                self._add("bass", t0 + k, tones[i % 4], max(1, beat - 1), 0.85, section)
        elif style == "octaves":
            half_beat = max(1, beat // 2)
            for i, k in enumerate(range(0, length, half_beat)):
                self._add("bass", t0 + k, low + (12 if i % 2 else 0), half_beat, 0.85 if i % 2 == 0 else 0.65,
                          section)
        elif style == "gallop":
            # Long, short, short: a horse's canter under the tune.
            for k in range(0, length, beat):
                note = low if (k // beat) % 2 == 0 else (fifth - 12 if fifth - 12 >= 33 else fifth)
                self._add("bass", t0 + k, note, max(1, beat // 2), 0.9, section)
                if beat >= 4:
                    self._add("bass", t0 + k + beat // 2, note, beat // 4, 0.55, section)
                    self._add("bass", t0 + k + 3 * beat // 4, note, beat // 4, 0.6, section)

    def _comp(self, role, style, t0, length, pitches, section):
        beat = self.score.steps
        low = 55 if role == "harmony" else 60
        voiced = _place(pitches, low)
        if style == "pad":
            for p in voiced:
                self._add(role, t0, p, length, 0.6, section)
        elif style == "block":
            half = max(beat, length // 2)
            for k in range(0, length, half):
                for p in voiced:
                    self._add(role, t0 + k, p, max(1, half - 1), 0.65, section)
        elif style == "stabs":
            for k in range(beat // 2 if beat > 1 else 0, length, beat):
                for p in voiced:
                    self._add(role, t0 + k, p, max(1, beat // 2), 0.55, section)
        elif style == "strum":
            for i, k in enumerate(range(0, length, beat)):
                for j, p in enumerate(voiced + [voiced[0] + 12]):
                    self.notes.append((t0 + k + 0.06 * j, role, p + 12 * self.score.parts[role][2],
                                       max(1, beat - 1), (0.7 if i == 0 else 0.55) * section["level"]))
        elif style in ("arp", "arpdown"):
            tones = voiced + [voiced[0] + 12]
            if style == "arpdown":
                tones = tones[::-1]
            step = max(1, beat // 2)
            for i, k in enumerate(range(0, length, step)):
                self._add(role, t0 + k, tones[i % len(tones)], step, 0.6 if i % 2 == 0 else 0.5, section)

    def _chord_at(self, section, step):
        """The pitch classes of the section's chord sounding at the step (from its start)."""
        bar, within = divmod(step, self.score.bar_steps)
        for offset, length, chord in self._bar_chords(section, bar):
            if offset <= within < offset + length:
                return {p % 12 for p in _chord_pitches(self.score, chord, section["lift"])[1]}
        return set()

    def _melody(self, role, names, at, steps, section):
        s = self.score
        k, t = 0, at
        while t < at + steps:
            for pitch, length in s.melodies[names[k % len(names)]]:
                if t >= at + steps:
                    break
                length = min(length, at + steps - t)
                if pitch is not None:
                    in_bar = (t - at) % s.bar_steps
                    loud = 1.0 if in_bar == 0 else 0.9 if in_bar % s.steps == 0 else 0.78
                    midi = _midi(s, *pitch, section["lift"])
                    # A note on a strong beat (the bar's first, and its middle in an even metre) or
                    # held for two beats sits in the chord under it; the others pass from one chord
                    # note to the next, or lean on one, as written.
                    strong = s.bar_steps // 2 if s.meter % 2 == 0 else s.bar_steps
                    if in_bar % strong == 0 or length >= 2 * s.steps:
                        midi = _fit(midi, self._chord_at(section, t - at))
                    self._add(role, t, midi, length, loud, section)
                t += length
            k += 1

    def _beat(self, lanes, at, steps, level):
        for drum, pattern in lanes:
            for k in range(steps):
                c = pattern[k % len(pattern)]
                if c != ".":
                    self.hits.append((at + k, drum, (1.0 if c == "x" else 0.55) * level))


def render(text, rate, name="score"):
    """The score's samples (floats), at about -20 dBFS and peaking below 0.95, and whether it loops."""
    score = read_score(text, name)
    out, total, loop = dry(score, rate)
    wet = zefsynth.room(out, rate, score.room, score.seed, circular=loop)[:len(out)]
    mix = out + wet * score.wet * 2.0
    mix -= np.mean(mix) if loop else 0.0
    target = 10.0 ** (-20.0 / 20.0)
    mix *= target / (np.sqrt(np.mean(np.square(mix[:total]))) or 1.0)
    mix = zefsynth.limit(mix)
    if not loop:
        fade = int(1.0 * rate)
        mix[-fade:] *= np.linspace(1.0, 0.0, fade) ** 2
    return mix, loop


def dry(score, rate):
    """Every note and hit of the score mixed at its part's level, before the room: (samples, the
    length of one pass in samples, whether it loops)."""
    seq = Sequencer(score)
    steps = seq.run()
    step_s = score.step_seconds
    loop = score.end is None
    total = int(round(steps * step_s * rate))
    tail = 0 if loop else int((score.end + 3.0) * rate)
    out = np.zeros(total + tail)
    # The humanising: each note and hit a few milliseconds early or late, each note a little
    # softer or louder.
    timing = zefsynth.uniform(len(seq.notes) + len(seq.hits), score.seed)
    touch = zefsynth.uniform(len(seq.notes), score.seed + 1)

    def swing(step):
        whole = int(step)
        return step + (score.swing if whole % 2 == 1 else 0.0)

    def place(wave, start):
        n = len(wave)
        if loop:
            if n > total:
                np.add.at(out, (start + np.arange(n)) % total, wave)
                return
            first = min(n, total - start)
            out[start:start + first] += wave[:first]
            out[:n - first] += wave[first:]
        else:
            end = min(len(out), start + n)
            out[start:end] += wave[:end - start]

    cache = {}
    for i, (step, role, midi, length, loud) in enumerate(seq.notes):
        timbre, level, _ = score.parts[role]
        seconds = length * step_s * 0.95
        key = (timbre, midi, round(seconds, 3))
        if key not in cache:
            hertz = 440.0 * 2.0 ** ((midi - 69) / 12.0)
            cache[key] = zefsynth.note(timbre, hertz, seconds, rate, seed=score.seed + midi)
        when = swing(step) * step_s + (timing[i] - 0.5) * 0.008
        start = max(0, int(round(when * rate))) % (total if loop else len(out))
        place(cache[key] * level * loud * (0.92 + 0.08 * touch[i]), start)
    drums = {}
    for j, (step, drum, loud) in enumerate(seq.hits):
        if drum not in drums:
            drums[drum] = zefsynth.drum(drum, rate, seed=score.seed + len(drums))
        when = swing(step) * step_s + (timing[len(seq.notes) + j] - 0.5) * 0.004
        start = max(0, int(round(when * rate))) % (total if loop else len(out))
        place(drums[drum] * score.drums * loud, start)
    if not loop:
        _close(score, out, total, rate, score.sections[score.form[-1]]["lift"])
    return out, total, loop


def _close(score, out, total, rate, lift):
    """A piece that ends: the home chord (in the last section's key), held for the end's seconds."""
    _, pitches = _chord_pitches(score, ("1", "", ""), lift)
    seconds = score.end
    home = (score.root + lift) % 12
    for role, notes in (("harmony", _place(pitches, 55)), ("bass", [36 + home]), ("melody", [72 + home])):
        if role not in score.parts:
            continue
        timbre, level, octave = score.parts[role]
        for midi in notes:
            wave = zefsynth.note(timbre, 440.0 * 2.0 ** ((midi + 12 * octave - 69) / 12.0), seconds, rate, seed=midi)
            end = min(len(out), total + len(wave))
            out[total:end] += wave[:end - total] * level * 0.9
    if score.drums > 0.0:
        crash = zefsynth.drum("crash", rate, seed=score.seed)
        end = min(len(out), total + len(crash))
        out[total:end] += crash[:end - total] * score.drums * 0.4


def write_wav(path, samples, rate):
    data = (np.clip(samples, -1.0, 1.0) * 32767.0).astype("<i2").tobytes()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="utf-8") as f:
            samples, _ = render(f.read(), int(argv[3]) if len(argv) == 4 else 11025, argv[1])
        write_wav(argv[2], samples, int(argv[3]) if len(argv) == 4 else 11025)
    except (ScoreError, OSError, UnicodeDecodeError, ValueError) as e:
        print(f"zefmusic: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
