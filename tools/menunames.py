#!/usr/bin/env python3
"""menunames: every menu the game can ask for is a menu of the built banks.

The front end builds a menu from the data value of its name: a menu description
("ZNFE_MenuDescription"), or, for an item a menu adds to itself ("ZNMsg.AddItem"), an item
descriptor ("ZNFE_*Desc"). A name no bank holds builds nothing: the player is left on an empty
screen. So every name a request can carry must be held.

    menunames.py list  --source <tree> --data <built Data folder>
    menunames.py check --source <tree> --data <built Data folder>

Requests are read from the game code (code/, C++), the level scripts (Data/**/*.lua) and the
built banks:
  - a statement that sends "FE.ChangeMenu", "ZNMsg.CreatePopUp" or "FE.NextMenu" (as a literal, or
    through a handle made for it in the same file) asks for the other names quoted in it; one that
    sends "ZNMsg.AddItem" asks for the first (the item; the one after it is the parent's item name);
  - a call of a function named Show...Menu or ...PopUp (not a Kill, Hide or Remove one) asks for the
    names quoted in its statement;
  - a name returned by a function whose name holds "Menu", or stored into a variable or member
    whose name holds "Menu", is asked for;
  - the names of a table (`kPages[] = {...}`) are asked for when a request statement of its file
    uses the table;
  - in the banks, the action strings "FE.ChangeMenu$X", "ZNMsg.CreatePopUp$X" and
    "ZNMsg.AddItem^X^Parent", and the string values whose names end in "Menu".
A quoted name is a dotted name ("ZNFE.WinAward") that is not a message of the catalogue.

Names the game asks for that no bank is meant to hold are listed in tools/menunames_allow.txt,
one a line, "NAME: why"; an entry no request needs any more fails the check too.

Exit status: 0 when every request is held, 1 when some is not, 2 on a bad command line or an
unreadable folder.
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import messagemap  # noqa: E402

REQUEST_MESSAGES = {"FE.ChangeMenu", "ZNMsg.CreatePopUp", "FE.NextMenu"}
ADD_ITEM = "ZNMsg.AddItem"
REQUEST_CALL = re.compile(r"\b(\w*(?:Show\w*Menu|PopUp))\s*\(")
NOT_REQUEST_CALL = re.compile(r"Kill|Hide|Remove|Close")
MENU_NAME = re.compile(r"^[A-Za-z]\w*(?:\.\w+)+$")
HANDLE_BINDING = re.compile(r"\bMessageNameHandle\s+(\w+)\s*\(\s*\"([^\"]*)\"")
TABLE_HEAD = re.compile(r"\b(\w+)\s*(?:\[[^\]]*\]\s*)+=\s*\{")
FUNCTION_HEAD = re.compile(r"^[A-Za-z_][\w:<>,*& ]*?\b(\w+)\s*\([^;]*$", re.M)
ACTION = re.compile(r"(FE\.ChangeMenu|ZNMsg\.CreatePopUp|ZNMsg\.AddItem)[$#%^]([^$#%^<\s]+)")
ALLOW_FILE = "menunames_allow.txt"


class FolderError(Exception):
    pass


def message_names(source):
    lists = messagemap.catalogue(source) or {}
    return {name for names in lists.values() for name in names}


def innermost_call(code, start, pos):
    """The name of the call whose brackets hold pos within the statement from start; "" for none."""
    depth = 0
    for i in range(pos - 1, start - 1, -1):
        if code[i] in ")]}":
            depth += 1
        elif code[i] in "([{":
            if depth == 0:
                name = messagemap.called_name(code, i) if code[i] == "(" else ""
                if name.split("::")[-1] not in messagemap.NEUTRAL_CALLS:
                    return name
            else:
                depth -= 1
    return ""


def candidates(code, literals, start, end, messages):
    """The quoted dotted names between start and end, in order, that are no message and are not
    given to some other call (a data value read in the same statement)."""
    found = []
    for pos, text in literals:
        if start <= pos < end and MENU_NAME.match(text) and text not in messages | REQUEST_MESSAGES:
            call = innermost_call(code, start, pos).split("::")[-1].split(".")[-1].split(">")[-1]
            if not call or REQUEST_CALL.match(call + "(") or messagemap.SEND_CALLS.search(call):
                found.append((pos, text))
    return found


def statement_bounds(code, pos):
    start = max(code.rfind(";", 0, pos), code.rfind("{", 0, pos), code.rfind("}", 0, pos)) + 1
    end = code.find(";", pos)
    return start, len(code) if end < 0 else end


def cpp_requests(path, text, messages, requests):
    """Adds (name, kind, where) of the requests of one C++ file; kind is "menu" or "item"."""
    code, literals = messagemap.mask_cpp(text)
    by_pos = dict(literals)
    handles = {m.group(1): by_pos.get(m.start(2) - 1, "") for m in HANDLE_BINDING.finditer(code)}
    tables = {}
    for m in TABLE_HEAD.finditer(code):
        close = m.end() - 1 + len(messagemap.balanced(code, m.end() - 1))
        tables[m.group(1)] = (m.end(), close)

    def where(pos):
        return "%s:%d" % (path, code.count("\n", 0, pos) + 1)

    def kind_of(start, end):
        """"menu", "item" or None: what the statement between start and end asks for."""
        sent = {text for pos, text in literals if start <= pos < end}
        for word in re.findall(r"\b\w+\b", code[start:end]):
            if word in handles:
                sent.add(handles[word])
        if ADD_ITEM in sent:
            return "item"
        if sent & REQUEST_MESSAGES:
            return "menu"
        for call in REQUEST_CALL.finditer(code[start:end]):
            if not NOT_REQUEST_CALL.search(call.group(1)):
                return "menu"
        return None

    seen = set()
    for pos, text in literals:
        if pos in seen or not MENU_NAME.match(text) or text in messages:
            continue
        table = next((name for name, (first, last) in tables.items() if first <= pos < last), None)
        if table is not None:
            continue  # judged by the table's uses below
        start, end = statement_bounds(code, pos)
        kind = kind_of(start, end)
        if kind is None:
            # A name returned by a menu-choosing function, or stored into a menu variable.
            before = code[start:pos]
            head = [m.group(1) for m in FUNCTION_HEAD.finditer(code, 0, start)]
            if re.search(r"\breturn\s*$", before) and head and "Menu" in head[-1]:
                requests.append((text, "menu", where(pos)))
            elif re.search(r"\w*[Mm]enu\w*\s*=\s*(?:[^;?()]*\?\s*(?:\"_*\"\s*:\s*)?)?$", before):
                requests.append((text, "menu", where(pos)))
            continue
        found = candidates(code, literals, start, end, messages)
        if kind == "item":
            found = found[:1]
        for at, name in found:
            seen.add(at)
            requests.append((name, kind, where(at)))
    for table, (first, last) in tables.items():
        for use in re.finditer(r"\b%s\b" % re.escape(table), code):
            if first <= use.start() < last or use.start() < first:
                continue
            start, end = statement_bounds(code, use.start())
            kind = kind_of(start, end)
            if kind is None:
                continue
            for at, name in candidates(code, literals, first, last, messages):
                requests.append((name, kind, where(at)))
            break


def lua_requests(path, text, messages, requests):
    for number, line in enumerate(messagemap.strip_lua_comments(text).splitlines(), 1):
        quoted = re.findall(r"\"([^\"]*)\"", line)
        if not set(quoted) & (REQUEST_MESSAGES | {ADD_ITEM}):
            continue
        names = [name for name in quoted if MENU_NAME.match(name) and name not in messages]
        kind = "item" if ADD_ITEM in quoted else "menu"
        for name in names[:1] if kind == "item" else names:
            requests.append((name, kind, "%s:%d" % (path, number)))


def read_banks(data):
    """(menus, items, strings): the names of the menu descriptions, of every item descriptor
    (menus too) and the string values (name -> text) of the built banks."""
    menus, items, strings = set(), set(), {}
    for folder, dirs, files in os.walk(data):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith(".xml") or file.endswith(".xan.xml"):
                continue
            path = os.path.join(folder, file)
            try:
                root = ElementTree.parse(path).getroot()
            except ElementTree.ParseError as error:
                raise FolderError("menunames: %s is not XML: %s" % (path, error))
            objects = root.find("zefObjects") if root.tag == "zefArchive" else None
            if objects is None or objects.find("XDataBank") is None:
                continue
            names, classes = {}, {}
            for record in objects:
                if record.tag == "XContainerResourceDetails":
                    target = record.find("Value")
                    if target is not None and record.findtext("Name"):
                        names[target.get("href")] = record.findtext("Name")
                elif record.tag == "XStringResourceDetails":
                    strings[record.findtext("Name") or record.get("id")] = record.findtext("Value") or ""
                elif record.get("id"):
                    classes[record.get("id")] = record.tag
            for key, name in names.items():
                tag = classes.get(key, "")
                if tag == "ZNFE_MenuDescription":
                    menus.add(name)
                if tag.startswith("ZNFE_") and tag.endswith(("Desc", "Description")):
                    items.add(name)
    return menus, items, strings


def bank_requests(data, strings, requests):
    for name, value in sorted(strings.items()):
        if name.endswith("Menu") and MENU_NAME.match(value):
            requests.append((value, "menu", "the bank value " + name))
    for folder, dirs, files in os.walk(data):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith(".xml") or file.endswith(".xan.xml"):
                continue
            path = os.path.join(folder, file)
            with open(path, encoding="utf-8", errors="replace") as stream:
                for m in ACTION.finditer(stream.read()):
                    kind = "item" if m.group(1) == ADD_ITEM else "menu"
                    requests.append((m.group(2), kind, "an action of " + os.path.relpath(path, data)))


def all_requests(source, data):
    messages = message_names(source)
    requests = []
    for top, suffixes, reader in (("code", (".cpp", ".h"), cpp_requests), ("Data", (".lua",), lua_requests)):
        for folder, dirs, files in os.walk(os.path.join(source, top)):
            dirs.sort()
            for file in sorted(files):
                if file.endswith(suffixes):
                    path = os.path.join(folder, file)
                    reader(os.path.relpath(path, source), messagemap.read_text(path), messages, requests)
    menus, items, strings = read_banks(data)
    bank_requests(data, strings, requests)
    return requests, menus, items


def read_allow_list(path):
    allowed = {}
    if not os.path.isfile(path):
        return allowed
    for number, line in enumerate(messagemap.read_text(path).splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = re.match(r"([^\s:]+):\s*(\S.*)$", line)
        if not m:
            raise FolderError("menunames: %s:%d: not \"NAME: why\"" % (path, number))
        allowed[m.group(1)] = m.group(2)
    return allowed


def problems_of(source, data, allow_path):
    requests, menus, items = all_requests(source, data)
    allowed = read_allow_list(allow_path)
    problems, used = [], set()
    for name, kind, where in requests:
        if name in (menus if kind == "menu" else items):
            continue
        if name in allowed:
            used.add(name)
            continue
        problems.append("%s: asks for the %s \"%s\", which no bank holds" % (where, kind, name))
    for name in sorted(set(allowed) - used):
        problems.append("%s: the allow-list entry \"%s\" is not needed any more" % (allow_path, name))
    return sorted(set(problems)), requests


def main(argv):
    parser = argparse.ArgumentParser(description="Every menu the game asks for is in the built banks.")
    parser.add_argument("command", choices=("list", "check"))
    parser.add_argument("--source", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--data", required=True)
    parser.add_argument("--allow", help="the allow-list (default: menunames_allow.txt beside the tool)")
    args = parser.parse_args(argv)
    if not os.path.isdir(args.data) or not os.path.isdir(args.source):
        print("menunames: no such folder: %s" % (args.data if not os.path.isdir(args.data) else args.source),
              file=sys.stderr)
        return 2
    allow = args.allow or os.path.join(os.path.dirname(os.path.abspath(__file__)), ALLOW_FILE)
    try:
        problems, requests = problems_of(args.source, args.data, allow)
    except (FolderError, messagemap.MapError, OSError) as error:
        print(error, file=sys.stderr)
        return 2
    if args.command == "list":
        for name, kind, where in sorted(set(requests)):
            print("%s %s  %s" % (kind, name, where))
        return 0
    for problem in problems:
        print(problem)
    print("menunames: %d requests, %d problems" % (len(requests), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
