#!/usr/bin/env python3
"""zefgamesounds: makes the game's sound project and banks from the placeholder sound list.

    zefgamesounds.py <Sounds.txt> <project.cpd>

Each line of the list, "<bank> <sound name> tone|noise|sweep <seconds> [loop]", becomes a sound
object of that name in that bank, playing one synthesised sample: a sine tone (its pitch picked
from the name, so each sound is told apart by ear), fading noise, or a falling glide. Sounds of a
speech bank ("vo<voice>") are named "<voice>.<phrase>", as the game asks for them. Weapon and
world sounds are 3-D, played where they happen; music, ambience, front-end and speech sounds are
2-D. The project's name is the output's file name; the banks are written beside it.
"""
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zefsound  # noqa: E402

KINDS = ("tone", "noise", "sweep")
GROUPS = ["sfx", "music", "speech"]
WORLD_BANKS = ("weapons", "streamfx")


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
            if len(words) not in (4, 5) or words[2] not in KINDS or (len(words) == 5 and words[4] != "loop"):
                raise ListError(f"{path}:{number}: expected <bank> <name> tone|noise|sweep <seconds> [loop]")
            try:
                seconds = float(words[3])
            except ValueError:
                raise ListError(f"{path}:{number}: {words[3]} is not a length in seconds") from None
            if not 0.0 < seconds <= 30.0:
                raise ListError(f"{path}:{number}: a sound lasts more than 0 and at most 30 seconds")
            sounds.append((words[0], words[1], words[2], seconds, len(words) == 5))
    return sounds


def description(project, sounds):
    banks = {}
    for bank, name, kind, seconds, loop in sounds:
        entry = banks.setdefault(bank, {"name": bank, "id": len(banks) + 1, "samples": [], "objects": []})
        music = bank.startswith("mu") or bank == "ambience"
        sample = {"name": name, "ms": int(seconds * 1000), "rate": 11025 if music else 22050}
        pitch = 220 + zlib.crc32(name.encode()) % 660
        if kind == "tone":
            sample["tone"] = pitch
        elif kind == "noise":
            sample["noise"] = True
        else:
            sample["sweep"] = [pitch * 2, pitch / 2]
            sample["fade"] = True
        entry["samples"].append(sample)
        speech = bank.startswith("vo")
        sound = {
            "name": f"{bank[2:]}.{name}" if speech else name,
            "samples": [name],
            "group": "music" if music else "speech" if speech else "sfx",
        }
        if loop:
            sound["loops"] = -1
        if bank in WORLD_BANKS:
            sound["3d"] = True
            sound["max_distance"] = 200
        entry["objects"].append(sound)
    return {"project": project, "groups": GROUPS, "banks": list(banks.values())}


def main(argv):
    if len(argv) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    out = argv[2]
    folder = os.path.dirname(os.path.abspath(out))
    project = os.path.basename(out)
    if project.endswith(".cpd"):
        project = project[:-4]
    try:
        made = description(project, read_list(argv[1]))
        os.makedirs(folder, exist_ok=True)
        for bank in made["banks"]:
            zefsound.write(os.path.join(folder, bank["name"] + ".sab"), zefsound.sample_bank(bank, folder))
            zefsound.write(os.path.join(folder, bank["name"] + ".sob"), zefsound.object_bank(bank, made["groups"]))
        # The project last: the build tracks it, so it stands only when every bank was written.
        zefsound.write(os.path.join(folder, project + ".cpd"), zefsound.project_file(made["groups"]))
    except (ListError, zefsound.DescriptionError, OSError) as e:
        print(f"zefgamesounds: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
