#!/usr/bin/env python3
"""levelnames: every level the game names is a level record of the built data, and every level
record can be played.

    levelnames.py list --source <tree> --data <built Data folder>
    levelnames.py check --source <tree> --data <built Data folder>

The names come from the game code (the levels its set-ups, the lobby and the demonstration games
start: quoted "Multi.", "Dest.", "Story.", "Tutorial.", "Challenge." and "ZNFE.L." names, and the
names sent with "FE.SetLevel") and from the built banks (the menus' "FE.SetLevel$<level>" actions
and the remembered levels "ZND.Level.Current", "ZND.Level.LastPlayed*" and "Game.DefaultLevel").
A level record ("ZNFE_LevelDetails") can be played when its level script is built
("scripts/<name>.lua"), its level bank is built ("databanks/<file>.xml", unless it names no file:
the random lands) and, for a prebuilt land (theme 5) and for every story, tutorial or challenge
level (their lands are their own), its landscape is ("Maps/<file>.xan"); and when the texts it
names for its title, briefing and objectives (the prefix's ".A" and ".B") are in the language
banks. What a level's script names must be made too: every decoration it places the team or a
mission's marker at (quoted in lib_SetUpMissionTeam and lib_PlaceMissionTrigger) is a decoration
of the level's landscape, and every line it shows (lib_ShowMissionText) is a text of the banks.

"check" prints one line a problem and exits 1 when there is any; 0 when all is well; 2 for a
folder it cannot read.
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datanames  # noqa: E402

LEVEL_LITERAL = re.compile(r'"((?:Multi|Dest|Story|Tutorial|Challenge)\.[A-Za-z0-9_]+|ZNFE\.L\.[A-Za-z0-9_]+)"')
SET_LEVEL_CALL = re.compile(r'\(\s*"FE\.SetLevel"\s*,\s*"([^"]+)"\s*\)')
SET_LEVEL_ACTION = re.compile(r"FE\.SetLevel\$([^$\s<]+)")
REMEMBERED_LEVELS = re.compile(r"^(ZND\.Level\.Current|ZND\.Level\.LastPlayed(\..*)?|Game\.DefaultLevel)$")
PREBUILT_THEME = 5
# Story, tutorial, the two challenges and deathmatch: levels played on a land of their own.
OWN_LAND_TYPES = {"4", "6", "7", "8", "9"}
SCRIPT_SPAWN = re.compile(r'\b(?:lib_SetUpMissionTeam\s*\([^,()]*|lib_PlaceMissionTrigger\s*\([^,()]*),\s*"([^"]+)"(?=\s*[,)])')
SCRIPT_TEXT = re.compile(r'\blib_ShowMissionText\s*\(\s*"([^"]+)"')
LUA_COMMENT = re.compile(r"--[^\n]*")


class FolderError(Exception):
    pass


def code_names(source):
    """name -> where, of the levels the game code names."""
    names = {}
    top = os.path.join(source, "code")
    for folder, dirs, files in os.walk(top):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, file)
            with open(path, encoding="utf-8", errors="replace") as stream:
                text = datanames.strip_cpp_comments(stream.read())
            for pattern in (LEVEL_LITERAL, SET_LEVEL_CALL):
                for match in pattern.finditer(text):
                    line = text.count("\n", 0, match.start()) + 1
                    names.setdefault(match.group(1), "%s:%d" % (os.path.relpath(path, source), line))
    return names


def read_banks(data):
    """(records, texts, strings): the level records by name (their fields), every text value's name
    and the string values (name -> text) of the built banks."""
    records, texts, strings = {}, set(), {}
    for folder, dirs, files in os.walk(data):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith(".xml") or file.endswith(".xan.xml"):
                continue
            path = os.path.join(folder, file)
            try:
                root = ElementTree.parse(path).getroot()
            except ElementTree.ParseError as error:
                raise FolderError("levelnames: %s is not XML: %s" % (path, error))
            objects = root.find("zefObjects") if root.tag == "zefArchive" else None
            if objects is None or objects.find("XDataBank") is None:
                continue
            values = {}
            details = {}
            for record in objects:
                if record.tag == "XContainerResourceDetails":
                    target = record.find("Value")
                    if target is not None and record.findtext("Name"):
                        values[target.get("href")] = record.findtext("Name")
                elif record.tag == "ZNFE_LevelDetails":
                    details[record.get("id")] = {child.tag: (child.text or "") for child in record}
                elif record.tag == "XStringResourceDetails":
                    name = record.findtext("Name") or record.get("id")
                    texts.add(name)
                    strings[name] = record.findtext("Value") or ""
            for key, fields in details.items():
                if key in values:
                    records.setdefault(values[key], fields)
    return records, texts, strings


def bank_names(data, strings):
    """name -> where, of the levels the built banks name."""
    names = {}
    for name, value in sorted(strings.items()):
        if value and REMEMBERED_LEVELS.match(name):
            names.setdefault(value, "the bank value " + name)
    for folder, dirs, files in os.walk(data):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith(".xml"):
                continue
            path = os.path.join(folder, file)
            with open(path, encoding="utf-8", errors="replace") as stream:
                for match in SET_LEVEL_ACTION.finditer(stream.read()):
                    names.setdefault(match.group(1), "an action of " + os.path.relpath(path, data))
    return names


def land_decorations(data, land):
    """The decoration names of the built landscape Maps/<land>.xan.xml, or None without it."""
    path = os.path.join(data, "Maps", land + ".xan.xml")
    if not os.path.isfile(path):
        return None
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        raise FolderError("levelnames: %s is not XML: %s" % (path, error))
    return {(store.findtext("Name") or "") for store in root.iter("DetailEntityStore")}


def script_problems(data, name, script, land, texts):
    """What the level's script names that the build does not make."""
    path = os.path.join(data, "scripts", script + ".lua")
    with open(path, encoding="utf-8", errors="replace") as stream:
        text = LUA_COMMENT.sub("", stream.read())
    problems = []
    spawns = sorted(set(SCRIPT_SPAWN.findall(text)))
    decorations = land_decorations(data, land) if land and spawns else set()
    for spawn in spawns:
        if decorations is None:
            problems.append("level %s: its script places %s on a land that is not built" % (name, spawn))
            break
        if spawn not in decorations:
            problems.append("level %s: its script scripts/%s.lua places %s, a decoration Maps/%s has not"
                            % (name, script, spawn, land))
    for line in sorted(set(SCRIPT_TEXT.findall(text))):
        if line not in texts:
            problems.append("level %s: its script scripts/%s.lua shows %s, which no language bank has"
                            % (name, script, line))
    return problems


def problems_of(source, data):
    records, texts, strings = read_banks(data)
    problems = []
    named = code_names(source)
    for name, where in bank_names(data, strings).items():
        named.setdefault(name, where)
    for name, where in sorted(named.items()):
        if name not in records:
            problems.append("%s: the level %s is no level record of the built data" % (where, name))
    for name, fields in sorted(records.items()):
        script = fields.get("Level_ScriptName", "")
        land = fields.get("Level_FileName", "")
        if not script or not os.path.isfile(os.path.join(data, "scripts", script + ".lua")):
            problems.append("level %s: no level script scripts/%s.lua" % (name, script))
        else:
            problems.extend(script_problems(data, name, script, land, texts))
        if land and not os.path.isfile(os.path.join(data, "databanks", land + ".xml")):
            problems.append("level %s: no level bank databanks/%s.xml" % (name, land))
        theme = fields.get("Theme_Type", "")
        own_land = theme == str(PREBUILT_THEME) or fields.get("Level_Type", "") in OWN_LAND_TYPES
        if land and own_land and not os.path.isfile(os.path.join(data, "Maps", land + ".xan")):
            problems.append("level %s: no landscape Maps/%s.xan" % (name, land))
        for field in ("Frontend_Name", "Frontend_Briefing"):
            text = fields.get(field, "")
            if text and text not in texts:
                problems.append("level %s: its %s names the text %s, which no language bank has" % (name, field, text))
        objectives = fields.get("Objectives", "")
        for suffix in (".A", ".B") if objectives else ():
            if objectives + suffix not in texts:
                problems.append("level %s: its objective %s is in no language bank" % (name, objectives + suffix))
    return named, problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=("list", "check"))
    parser.add_argument("--source", required=True)
    parser.add_argument("--data", required=True)
    args = parser.parse_args(argv)
    if not os.path.isdir(os.path.join(args.source, "code")) or not os.path.isdir(args.data):
        print("levelnames: no source tree at %s or no data folder at %s" % (args.source, args.data))
        return 2
    try:
        named, problems = problems_of(args.source, args.data)
    except FolderError as error:
        print(error)
        return 2
    if args.command == "list":
        for name, where in sorted(named.items()):
            print("%s\t%s" % (name, where))
        return 0
    for problem in problems:
        print(problem)
    if not problems:
        print("levelnames: %d level names, every one a level that can be played" % len(named))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
