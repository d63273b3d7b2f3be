#!/usr/bin/env python3
"""resourcenames: the graphical resource names the game asks for at run time.

    resourcenames.py list --source <tree> [--data <built Data folder>]
    resourcenames.py allowed --source <tree>

"list" prints one line a name, "<name>\t<where>", of every graphical resource the game code asks
for by a quoted name (the first argument of CreateInstance, FindResource and the helpers around
them whose names end in "Instance", and the names of tables of resource names, k...ResourceNames
and k...IconNames), and, with --data, every resource name the built banks give the game to show
(the weapons' and payloads' graphics, the Gribs' attachments, the trails' pictures, the menus'
meshes; a value "<resource>,<locator>" names the resource first). Names of the allow list are left out. "allowed" prints the allow list's names.

The allow list, tools/resourcenames_allow.txt, holds one "<name>: <reason>" a line (a reason is
required; "#" starts a comment): names the game asks for that no table makes, each with why that is
right. A test of the game (tests/Data/ResourceNamesTest.cpp) looks every listed name
up in the game's registered tables, and checks that no allowed name is in fact registered.

Exit status: 0, or 2 for a tree, folder or allow list it cannot read.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datanames  # noqa: E402

# A resource asked for by name: the call's first argument is a quoted name.
ASKED = re.compile(r'\b(?:CreateInstance|FindResource|[A-Z][A-Za-z]*Instance)\(\s*"([^"]+)"')
# A table of resource names: every quoted name inside its braces.
NAME_TABLE = re.compile(r"\bk[A-Za-z]*(?:ResourceNames|IconNames)\s*\[[^\]]*\]\s*=\s*\{([^}]*)\}")
# Fields of the built banks that name a graphical resource.
BANK_FIELDS = ("WeaponGraphicsResourceID", "PayloadGraphicsResourceID", "MeshID", "FrontEndMeshID", "TrailBitmap",
               "GraphicalResourceID")
BANK_FIELD = re.compile(r"<(" + "|".join(BANK_FIELDS) + r")>([^<]+)</\1>")
ALLOW_FILE = "resourcenames_allow.txt"


class ListError(Exception):
    pass


def read_allowed(source):
    """name -> reason from the allow list."""
    path = os.path.join(source, "tools", ALLOW_FILE)
    allowed = {}
    try:
        with open(path, encoding="utf-8") as stream:
            for number, line in enumerate(stream, 1):
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                name, colon, reason = line.partition(":")
                if not colon or not name.strip() or not reason.strip():
                    raise ListError(f"{path}:{number}: a line is '<name>: <reason>'")
                allowed[name.strip()] = reason.strip()
    except OSError as error:
        raise ListError(f"{path}: {error.strerror}") from error
    return allowed


def asked_by_code(source):
    """name -> where, for the names the game code asks for."""
    names = {}
    root = os.path.join(source, "code")
    if not os.path.isdir(root):
        raise ListError(f"{root}: no such folder")
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith((".cpp", ".h", ".inc")):
                continue
            path = os.path.join(folder, file)
            with open(path, encoding="utf-8", errors="replace") as stream:
                text = datanames.strip_cpp_comments(stream.read())
            where = os.path.relpath(path, source)
            for match in ASKED.finditer(text):
                names.setdefault(match.group(1), where)
            for table in NAME_TABLE.finditer(text):
                for literal in re.findall(r'"([^"]+)"', table.group(1)):
                    names.setdefault(literal, where)
    return names


def asked_by_banks(data):
    """name -> where, for the names the built banks give the game."""
    names = {}
    tweaks = os.path.join(data, "Tweak")
    if not os.path.isdir(tweaks):
        raise ListError(f"{tweaks}: no such folder")
    for file in sorted(os.listdir(tweaks)):
        if not file.endswith(".xml"):
            continue
        path = os.path.join(tweaks, file)
        with open(path, encoding="utf-8", errors="replace") as stream:
            text = stream.read()
        for match in BANK_FIELD.finditer(text):
            # "<resource>,<locator>,..." names the resource first.
            value = match.group(2).split(",", 1)[0].strip()
            if value:
                names.setdefault(value, f"Tweak/{file} ({match.group(1)})")
    return names


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("command", choices=("list", "allowed"))
    parser.add_argument("--source", required=True)
    parser.add_argument("--data")
    args = parser.parse_args(argv)
    try:
        allowed = read_allowed(args.source)
        if args.command == "allowed":
            for name in sorted(allowed):
                print(f"{name}\t{allowed[name]}")
            return 0
        names = asked_by_code(args.source)
        if args.data:
            for name, where in asked_by_banks(args.data).items():
                names.setdefault(name, where)
    except ListError as error:
        print(f"resourcenames: {error}", file=sys.stderr)
        return 2
    for name in sorted(names):
        if name not in allowed:
            print(f"{name}\t{names[name]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
