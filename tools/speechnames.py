#!/usr/bin/env python3
"""speechnames: every speech line the game asks a speech bank for is made in every speech bank.

    speechnames.py list --source <tree> --data <built Data folder>
    speechnames.py check --source <tree> --data <built Data folder>

The banks are the quoted "vo<name>" bank names of the game code and the speech banks the team
editor offers ("RealName" of the built banks); the lines are the team editor's sample lines (the
table kSpeechLines), the phrases the code has a Grib say (Say("<phrase>"), the kSpeech... and
kGoodShot... names) and the phrases of the Grib's acting records ("Speech" of the built banks).
Bank "vo<voice>" must hold the sound "<voice>.<phrase>" of every line, in its object bank
"Audio/ZNSoundBanks/PC/vo<voice>.sob".

"check" prints one line a problem and exits 1 when there is any, 0 when all is well, 2 for a
folder or bank it cannot read.
"""
import argparse
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datanames  # noqa: E402

BANK_LITERAL = re.compile(r'"(vo[a-z][a-z0-9]*)"')
SAID_PHRASE = re.compile(r'(?:\bSay\(\s*|\bkSpeech[A-Za-z]*(?:\[\])?\s*=\s*|\bkGoodShot[A-Za-z]*\s*=\s*)"([A-Za-z]+)"')
LINE_TABLE = re.compile(r"kSpeechLines\[\]\s*=\s*\{([^}]*)\}")
BUILT_BANK = re.compile(r"<RealName>(vo[a-z][a-z0-9]*)</RealName>")
ACTING_PHRASE = re.compile(r"<Speech>([A-Za-z]+)</Speech>")
SOUND_FOLDER = os.path.join("Audio", "ZNSoundBanks", "PC")


class BankError(Exception):
    pass


def wanted(source, data):
    """(banks, lines): name -> where, for the speech banks and the phrases the game uses."""
    banks, lines, acted = {}, {}, {}
    for folder, dirs, files in os.walk(os.path.join(source, "code")):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, file)
            with open(path, encoding="utf-8", errors="replace") as stream:
                text = datanames.strip_cpp_comments(stream.read())
            where = os.path.relpath(path, source)
            for match in BANK_LITERAL.finditer(text):
                banks.setdefault(match.group(1), where)
            for match in SAID_PHRASE.finditer(text):
                lines.setdefault(match.group(1), where)
            for table in LINE_TABLE.finditer(text):
                for literal in re.findall(r'"\.([A-Za-z]+)"', table.group(1)):
                    lines.setdefault(literal, where + " (kSpeechLines)")
    for folder, dirs, files in os.walk(data):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith(".xml"):
                continue
            path = os.path.join(folder, file)
            with open(path, encoding="utf-8", errors="replace") as stream:
                text = stream.read()
            for match in BUILT_BANK.finditer(text):
                banks.setdefault(match.group(1), os.path.relpath(path, data))
            for match in ACTING_PHRASE.finditer(text):
                acted.setdefault(match.group(1), os.path.relpath(path, data))
    # A team record's "Speech" is the bank its Gribs speak with, not a phrase they say.
    for phrase, where in acted.items():
        if phrase not in banks:
            lines.setdefault(phrase, where)
    return banks, lines


def sound_names(path):
    """The names of the sound objects of an object bank (".sob")."""
    with open(path, "rb") as stream:
        data = stream.read(1 << 24)
    if len(data) < 16 or data[:4] != b"CTF2":
        raise BankError("%s is no object bank" % path)
    count = struct.unpack_from("<I", data, 8)[0]
    at = 16
    try:
        for _ in range(count):
            flags = struct.unpack_from("<I", data, at)[0]
            entries = struct.unpack_from("<I", data, at + 32)[0]
            at += 44 + (64 if flags & 1 else 0) + 28 * entries
        names = []
        for _ in range(count):
            _, length = struct.unpack_from("<II", data, at)
            if at + 8 + length > len(data):
                raise BankError("%s: a name runs past the end" % path)
            names.append(data[at + 8:at + 8 + length].decode("ascii", "replace"))
            at += 8 + length
    except struct.error:
        raise BankError("%s is cut short" % path) from None
    return names


def problems_of(source, data):
    banks, lines = wanted(source, data)
    problems = []
    for bank, where in sorted(banks.items()):
        path = os.path.join(data, SOUND_FOLDER, bank + ".sob")
        if not os.path.isfile(path) or not os.path.isfile(path[:-4] + ".sab"):
            problems.append("%s: the speech bank %s is not made" % (where, bank))
            continue
        made = {name.lower() for name in sound_names(path)}
        for line, said in sorted(lines.items()):
            if ("%s.%s" % (bank[2:], line)).lower() not in made:
                problems.append("%s: the speech bank %s has no line %s (%s)" % (where, bank, line, said))
    return banks, lines, problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=("list", "check"))
    parser.add_argument("--source", required=True)
    parser.add_argument("--data", required=True)
    args = parser.parse_args(argv)
    if not os.path.isdir(os.path.join(args.source, "code")) or not os.path.isdir(args.data):
        print("speechnames: no source tree at %s or no data folder at %s" % (args.source, args.data))
        return 2
    try:
        banks, lines, problems = problems_of(args.source, args.data)
    except (BankError, OSError) as error:
        print("speechnames: %s" % error)
        return 2
    if args.command == "list":
        for bank in sorted(banks):
            print("bank\t%s" % bank)
        for line in sorted(lines):
            print("line\t%s" % line)
        return 0
    for problem in problems:
        print(problem)
    if not problems:
        print("speechnames: %d speech banks with all %d lines each" % (len(banks), len(lines)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
