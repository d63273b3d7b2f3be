#!/usr/bin/env python3
"""zefgamesounds: makes the game's sound project and banks from the sound list.

    zefgamesounds.py [--cache=<folder>] <Sounds.txt> <project.cpd> [<Speech.txt>]

Each line of the list, "<bank> <sound name> <kind> <seconds> [loop]", becomes a sound object of
that name in that bank, playing one synthesised sample: one of the designed effects of
tools/zefsounddesign.py (blast, shot, splash, thud, click, whoosh, jet, hiss, crowd) or of
tools/zefeffects.py (machines, alien devices, menu sounds, the ambience beds; see its DESIGNS),
seeded by the name; "score", the music played from the score "Music/<sound name>.txt" beside the
list by tools/zefmusic.py, lasting at least the seconds given and looping when the score loops;
or a bare placeholder (a sine tone with its pitch picked from the name, fading noise, a falling
glide), which the bank check (tools/zefsoundcheck.py) refuses in the game's banks. A kind of two
or more designs joined by "/" ("hiss/jet") makes a layered sound that loops: one layer a design,
each on its own slot of the crossfade's first axis, the first at the bottom, crossfading fully
into the next (the game sets the first control value, 0 to 1, a jet's thrust); the ends stay full
at the axis's ends. Sounds of a
speech bank ("vo<voice>") are named "<voice>.<phrase>", as the game asks for them. Weapon and
world sounds are 3-D, played where they happen; music, ambience, front-end and speech sounds are
2-D. The project's name is the output's file name; the banks are written beside it. Music and
ambience are made at 11,025 Hz, the rest at 22,050 Hz, all 16-bit mono. The music banks and the
ambience bank (the landscapes' long beds) are streamed from their files as they play; a looping
one loops on its channel, the stream read on into its start as it reaches its end, so the loop
repeats to the sample.

Designed samples are rendered two at a time; with --cache each is kept in the folder under a hash
of the tools that make it and of what it is made from, and a later build takes it from there (the
samples of older tools are cleared out).

The speech list makes the speech banks: espeak-ng (Debian's speech synthesiser) speaks every
"line <phrase> <words>" in the voice of every "voice <bank> <espeak-ng voice> <pitch> <words a
minute>", into the bank "<bank>" with the sounds "<voice>.<phrase>". A bank is made by one list only.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import numpy as np  # noqa: E402

import zefeffects  # noqa: E402
import zefmusic  # noqa: E402
import zefsound  # noqa: E402
import zefsounddesign  # noqa: E402

PLACEHOLDERS = ("tone", "noise", "sweep")
KINDS = PLACEHOLDERS + zefsounddesign.DESIGNS + zefeffects.DESIGNS + ("score",)
# The kinds a layer of a layered sound may be.
LAYER_KINDS = zefsounddesign.DESIGNS + zefeffects.DESIGNS
# The tools a designed sample is made by: a change to any of them makes it again.
MAKERS = ("zefsynth.py", "zefeffects.py", "zefmusic.py", "zefsounddesign.py")
GROUPS = ["sfx", "music", "speech"]
WORLD_BANKS = ("weapons", "streamfx")
# Banks read from their files as they play: the long ambience beds and the music.


def streamed(bank):
    return bank == "ambience" or bank.startswith("mu")


class ListError(Exception):
    pass


def read_list(path):
    """Returns [(bank, name, kind, seconds, loop)] in file order."""
    sounds = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            layers = words[2].split("/") if len(words) > 2 else []
            layered = len(layers) > 1 and all(k in LAYER_KINDS for k in layers)
            if len(words) not in (4, 5) or (words[2] not in KINDS and not layered) or (
                    len(words) == 5 and words[4] != "loop"):
                raise ListError(f"{path}:{number}: expected <bank> <name> {'|'.join(KINDS)} <seconds> [loop], "
                                f"or designs joined by / for a layered sound")
            if layered and len(words) != 5:
                raise ListError(f"{path}:{number}: a layered sound loops")
            try:
                seconds = float(words[3])
            except ValueError:
                raise ListError(f"{path}:{number}: {words[3]} is not a length in seconds") from None
            longest = zefmusic.MAX_SECONDS if words[2] == "score" else 30.0
            if not 0.0 < seconds <= longest:
                raise ListError(f"{path}:{number}: a sound lasts more than 0 and at most {longest:g} seconds")
            sounds.append((words[0], words[1], words[2], seconds, len(words) == 5))
    return sounds


VOICE_NAME = re.compile(r"^[A-Za-z][A-Za-z0-9_+-]{0,39}$")
PHRASE_NAME = re.compile(r"^[A-Za-z][A-Za-z0-9]{0,39}$")
BANK_NAME = re.compile(r"^vo[a-z][a-z0-9]{0,13}$")
MAX_WORDS = 120


def read_speech(path):
    """Returns ([(bank, voice, pitch, speed)], [(phrase, words)]) in file order."""
    voices, lines = [], []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            words = text.split()
            where = f"{path}:{number}"
            if words[0] == "voice":
                if len(words) != 5 or not BANK_NAME.match(words[1]) or not VOICE_NAME.match(words[2]):
                    raise ListError(f"{where}: expected voice vo<name> <espeak-ng voice> <pitch> <words a minute>")
                try:
                    pitch, speed = int(words[3]), int(words[4])
                except ValueError:
                    raise ListError(f"{where}: the pitch and the speed are whole numbers") from None
                if not 0 <= pitch <= 99 or not 80 <= speed <= 450:
                    raise ListError(f"{where}: the pitch is 0 to 99 and the speed 80 to 450 words a minute")
                if any(v[0] == words[1] for v in voices):
                    raise ListError(f"{where}: the bank {words[1]} has a voice already")
                voices.append((words[1], words[2], pitch, speed))
            elif words[0] == "line":
                spoken = text[len("line"):].strip()[len(words[1]) if len(words) > 1 else 0:].strip()
                if len(words) < 3 or not PHRASE_NAME.match(words[1]):
                    raise ListError(f"{where}: expected line <phrase> <words>")
                if len(spoken) > MAX_WORDS or any(not (" " <= c <= "~") for c in spoken):
                    raise ListError(f"{where}: the words are at most {MAX_WORDS} printable ASCII characters")
                if any(l[0] == words[1] for l in lines):
                    raise ListError(f"{where}: the phrase {words[1]} is listed already")
                lines.append((words[1], spoken))
            else:
                raise ListError(f"{where}: expected a voice or a line")
    if not voices or not lines:
        raise ListError(f"{path}: a speech list has at least one voice and one line")
    return voices, lines


def speak(voice, pitch, speed, words, wav):
    """espeak-ng says the words into the WAV file (22,050 Hz, 16-bit mono)."""
    program = shutil.which("espeak-ng")
    if program is None:
        raise ListError("espeak-ng is not installed (tools/deps.sh installs it)")
    try:
        done = subprocess.run([program, "-v", voice, "-p", str(pitch), "-s", str(speed), "-w", wav, "--stdin"],
                              input=words.encode("ascii"), capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        raise ListError(f"espeak-ng took too long over \"{words}\"") from None
    if done.returncode != 0 or not os.path.isfile(wav):
        raise ListError(f"espeak-ng could not speak with the voice {voice}: "
                        f"{done.stderr.decode(errors='replace').strip()[:200]}")


def speech_banks(voices, lines, folder, first_id):
    """The speech banks, their samples spoken into WAV files under folder (two at a time: the
    build machine is shared)."""
    banks, jobs = [], []
    for bank, voice, pitch, speed in voices:
        entry = {"name": bank, "id": first_id + len(banks), "samples": [], "objects": []}
        for phrase, words in lines:
            wav = f"{bank}.{phrase}.wav"
            jobs.append((voice, pitch, speed, words, os.path.join(folder, wav)))
            entry["samples"].append({"name": phrase, "wav": wav})
            entry["objects"].append({"name": f"{bank[2:]}.{phrase}", "samples": [phrase], "group": "speech"})
        banks.append(entry)
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for done in [pool.submit(speak, *job) for job in jobs]:
            done.result()
    return banks


def description(project, sounds, scores="."):
    """The project's description; a designed sample carries "make", what render_samples() makes
    it from (a score's text read from the folder scores)."""
    banks = {}
    for bank, name, kind, seconds, loop in sounds:
        entry = banks.setdefault(bank, {"name": bank, "id": len(banks) + 1, "samples": [], "objects": []})
        if streamed(bank):
            entry["streamed"] = True
        music = bank.startswith("mu") or bank == "ambience"
        rate = 11025 if music else 22050
        speech = bank.startswith("vo")
        sound = {
            "name": f"{bank[2:]}.{name}" if speech else name,
            "group": "music" if music else "speech" if speech else "sfx",
        }
        if loop:
            sound["loops"] = -1
            # A stream loops on its channel, read on into its start as it ends.
            if streamed(bank):
                sound["sample_loops"] = True
        if bank in WORLD_BANKS:
            sound["3d"] = True
            sound["max_distance"] = 200
        if "/" in kind:
            # A layered sound: a sample a layer, each seeded apart, one slot apart on axis A.
            sound["layers"] = []
            for slot, design in enumerate(kind.split("/")):
                layer = f"{name}.{slot}"
                seed = zlib.crc32(layer.encode())
                entry["samples"].append({"name": layer, "ms": int(seconds * 1000), "rate": rate, "make": {
                    "kind": design, "seconds": seconds, "rate": rate, "seed": seed, "loop": loop, "name": layer}})
                sound["layers"].append({"sample": layer, "a": slot, "b": 0})
            sound.update({"edge": True, "overlap_a": 100.0})
            entry["objects"].append(sound)
            continue
        sample = {"name": name, "ms": int(seconds * 1000), "rate": rate}
        pitch = 220 + zlib.crc32(name.encode()) % 660
        if kind == "tone":
            sample["tone"] = pitch
        elif kind == "noise":
            sample["noise"] = True
        elif kind == "sweep":
            sample["sweep"] = [pitch * 2, pitch / 2]
            sample["fade"] = True
        else:
            make = {"kind": kind, "seconds": seconds, "rate": rate, "seed": zlib.crc32(name.encode()), "loop": loop,
                    "name": name}
            if kind == "score":
                path = os.path.join(scores, name + ".txt")
                try:
                    with open(path, encoding="utf-8") as f:
                        make["score"] = f.read()
                except (OSError, UnicodeDecodeError) as e:
                    raise ListError(f"the score of {name}: {e}") from None
                make["path"] = path
            sample["make"] = make
        entry["samples"].append(sample)
        sound["samples"] = [name]
        entry["objects"].append(sound)
    return {"project": project, "groups": GROUPS, "banks": list(banks.values())}


def makers_hash():
    digest = hashlib.sha256()
    here = os.path.dirname(os.path.abspath(__file__))
    for maker in MAKERS:
        with open(os.path.join(here, maker), "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()


def make_sample(make, wav):
    """Renders one designed sample into the WAV file (in a worker process)."""
    kind, seconds, rate = make["kind"], make["seconds"], make["rate"]
    if kind == "score":
        try:
            samples, loops = zefmusic.render(make["score"], rate, make["path"])
        except zefmusic.ScoreError as e:
            raise ListError(str(e)) from None
        if loops != make["loop"]:
            raise ListError(f"{make['path']}: the list says the piece {'loops' if make['loop'] else 'ends'}, "
                            f"the score that it {'loops' if loops else 'ends'}")
        if len(samples) < seconds * rate:
            raise ListError(f"{make['path']}: the piece lasts {len(samples) / rate:.1f} seconds, "
                            f"less than the {seconds:g} the list asks for")
    elif kind in zefeffects.DESIGNS:
        samples = zefeffects.render(kind, seconds, rate, make["seed"])
    else:
        samples = level(zefsounddesign.render(kind, seconds, rate, make["seed"]), rate, kind)
    tmp = wav + f".{os.getpid()}.tmp"
    zefmusic.write_wav(tmp, samples, rate)
    os.replace(tmp, wav)


# The loudest the older designs may be (their loudest 0.4 s, dBFS): they are made to peak at 0.9,
# which leaves a long swish or hiss far louder than the other effects. Blasts and shots stay as
# loud as they come.
LOUDEST = -13.0
UNLEVELLED = ("blast", "shot")


def level(samples, rate, kind):
    """The design's samples turned down to LOUDEST when they are louder (never up)."""
    samples = np.asarray(samples, dtype=np.float64)
    if kind in UNLEVELLED:
        return samples
    over = zefeffects.loudness(samples, rate) - LOUDEST
    return samples * 10.0 ** (-over / 20.0) if over > 0.0 else samples


def render_samples(made, folder):
    """Makes every designed sample of the description into a WAV file in the folder, named by the
    hash of its makers and of what it is made from (a file already there is taken as it is), and
    points the sample at it. Two at a time: the build machine is shared."""
    makers = makers_hash()
    jobs = {}
    for bank in made["banks"]:
        for sample in bank["samples"]:
            make = sample.pop("make", None)
            if make is None:
                continue
            key = json.dumps({k: v for k, v in make.items() if k not in ("name", "path")}, sort_keys=True)
            wav = os.path.join(folder, f"{makers[:12]}-{hashlib.sha256((makers + key).encode()).hexdigest()[:32]}.wav")
            sample["wav"] = wav
            if not os.path.isfile(wav):
                jobs[wav] = make
    # Samples the tools made before they last changed are of no more use.
    for old in os.listdir(folder):
        if old.endswith(".wav") and not old.startswith(makers[:12] + "-"):
            try:
                os.remove(os.path.join(folder, old))
            except OSError:
                pass
    if not jobs:
        return
    with concurrent.futures.ProcessPoolExecutor(max_workers=2) as pool:
        for done in [pool.submit(make_sample, make, wav) for wav, make in jobs.items()]:
            done.result()


def main(argv):
    cache = None
    if len(argv) > 1 and argv[1].startswith("--cache="):
        cache = argv[1][len("--cache="):]
        argv = argv[:1] + argv[2:]
    if len(argv) not in (3, 4) or cache == "":
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    out = argv[2]
    folder = os.path.dirname(os.path.abspath(out))
    project = os.path.basename(out)
    if project.endswith(".cpd"):
        project = project[:-4]
    spoken = os.path.join(folder, project + ".speech")
    rendered = cache or os.path.join(folder, project + ".made")
    try:
        made = description(project, read_list(argv[1]), os.path.join(os.path.dirname(os.path.abspath(argv[1])), "Music"))
        os.makedirs(folder, exist_ok=True)
        os.makedirs(rendered, exist_ok=True)
        render_samples(made, rendered)
        if len(argv) == 4:
            voices, lines = read_speech(argv[3])
            listed = {bank["name"] for bank in made["banks"]}
            for bank, _, _, _ in voices:
                if bank in listed:
                    raise ListError(f"{argv[3]}: the bank {bank} is in the sound list too")
            shutil.rmtree(spoken, ignore_errors=True)
            os.makedirs(spoken)
            speech = speech_banks(voices, lines, spoken, len(made["banks"]) + 1)
        else:
            speech = []
        for bank in made["banks"]:
            zefsound.write(os.path.join(folder, bank["name"] + ".sab"), zefsound.sample_bank(bank, folder))
            zefsound.write(os.path.join(folder, bank["name"] + ".sob"), zefsound.object_bank(bank, made["groups"]))
        for bank in speech:
            zefsound.write(os.path.join(folder, bank["name"] + ".sab"), zefsound.sample_bank(bank, spoken))
            zefsound.write(os.path.join(folder, bank["name"] + ".sob"), zefsound.object_bank(bank, made["groups"]))
        # The project last: the build tracks it, so it stands only when every bank was written.
        zefsound.write(os.path.join(folder, project + ".cpd"), zefsound.project_file(made["groups"]))
    except (ListError, zefsound.DescriptionError, OSError, UnicodeDecodeError) as e:
        print(f"zefgamesounds: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(spoken, ignore_errors=True)
        if cache is None:
            shutil.rmtree(rendered, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
