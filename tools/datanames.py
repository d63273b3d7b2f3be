#!/usr/bin/env python3
"""datanames: the data values the game reads, and whether the default banks define them.

Game code reads named data values through the typed accessors of code/brantle/data/access
(ZNGetDataInt("Gravity", ...)), and level scripts through GetData, SetData and the container
functions. A name missing from the banks, or held there with another kind, makes the read fail
at run time (a level script even stops for good), so every name must have a default.

    datanames.py list  [--source ROOT]               every name read, with its kind and where
    datanames.py check [--source ROOT] --data DIR    fails when a bank under DIR lacks a name

Names are collected from the code's own text:
  - an accessor call whose first argument is a string literal (adjacent literals joined);
  - an accessor call whose first argument is a name table or a named constant of the same file
    (`kValueNames[i]` with `const char* const kValueNames[] = {"RoundTime", ...}`);
  - printf forms ("Grib.Data%.2d") stand for every name of that shape: at least one must exist;
  - level scripts (*.lua under Data/): GetData, SetData, QueryContainer, EditContainer and
    CopyContainer with literal names.
Names the code adds itself (ZNAddDataInt, ZNAddDataResource) need no default. A call whose name
the tool cannot see is listed as unresolved; "check" prints those without failing.

Level scripts may send only messages the program registers: when the source tree holds the
game's message catalogue (MESSAGE_CATALOGUE), every message a script sends by a literal name
must be one of its names.

The banks are every XML data bank under DIR (files whose root is a zefArchive holding an
XDataBank); their values are read from the archive's XResourceDetails records.

Exit status: 0 when every name is defined with a kind its readers accept, 1 when some are not,
2 on a bad command line or an unreadable folder.
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

# Accessor -> the bank kinds its reads accept. None: any kind.
CPP_ACCESSORS = {
    "ZNGetDataInt": {"int"},
    "ZNGetDataBool": {"uint"},
    "ZNGetDataFloat": {"float"},
    "ZNDataIntOr": {"int"},
    "ZNDataFloatOr": {"float"},
    "ZNGetDataVector": {"vector"},
    "ZNGetDataString": {"string"},
    "ZNGetDataContainer": {"container"},
    "ZNGetDataColour": {"colour"},
    "ZNGetDataType": None,
    "ZNGetDataResource": None,
    "ZNRegisterDataUpdateHook": None,
    "FindResourceRef": None,
    "ZNSetDataInt": {"int", "uint"},
    "ZNSetDataFloat": {"float"},
    "ZNSetDataString": {"string"},
    "ZNSetDataVector": {"vector"},
    "ZNSetDataColour": {"colour"},
}
# A handle that reads one value of any kind, named where the handle is made (ZNDataHandle.h).
CPP_HANDLE = "ZNDataHandle"
CPP_HANDLE_READS = {"GetInt": {"int"}, "IntOr": {"int"}, "GetBool": {"uint"}, "UintOr": {"uint"},
                    "GetFloat": {"float"}, "FloatOr": {"float"}, "FiniteFloatOr": {"float"}}
# Accessors that create the value: the code itself provides it.
CPP_ADDERS = {"ZNAddDataInt", "ZNAddDataResource"}

LUA_ACCESSORS = {
    "GetData": {"int", "uint", "float", "string"},
    "SetData": {"int", "uint", "float", "string"},
    "QueryContainer": {"container"},
    "EditContainer": {"container"},
    "CopyContainer": {"container"},
}

BANK_KINDS = {
    "XIntResourceDetails": "int",
    "XUintResourceDetails": "uint",
    "XFloatResourceDetails": "float",
    "XVectorResourceDetails": "vector",
    "XStringResourceDetails": "string",
    "XContainerResourceDetails": "container",
    "XColorResourceDetails": "colour",
}

LUA_SENDERS = ("SendMessage", "SendIntMessage", "SendFloatMessage", "SendStringMessage")
MESSAGE_CATALOGUE = os.path.join("code", "brantle", "data", "shared", "ZNMessageCatalogue.cpp")

CPP_SUFFIXES = (".cpp", ".h")
# Game code: the subsystems that read match data. The engine reads no game data values.
CPP_FOLDERS = ("code",)
# The accessors themselves pass names through.
CPP_SKIPPED = ("code/brantle/data/access/ZNDataValues.cpp", "code/brantle/data/access/ZNDataValues.h",
               "code/brantle/data/access/ZNDataHandle.cpp", "code/brantle/data/access/ZNDataHandle.h")
SCRIPT_FOLDER = "Data"

STRING = r'"(?:[^"\\\n]|\\.)*"'
PRINTF_FIELD = re.compile(r"%(%|[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z)?[diuxXs])")


class Read:
    """One read of a data value: the name (or printf form), the kinds it accepts, where it is."""

    def __init__(self, name, kinds, where, accessor):
        self.name = name
        self.kinds = kinds
        self.where = where
        self.accessor = accessor

    @property
    def is_form(self):
        return any(m.group(1) != "%" for m in PRINTF_FIELD.finditer(self.name))

    def pattern(self):
        """The names a printf form stands for, as a regular expression."""
        out, last = [], 0
        for m in PRINTF_FIELD.finditer(self.name):
            out.append(re.escape(self.name[last:m.start()]))
            field = m.group(1)
            out.append("%" if field == "%" else (".+" if field.endswith("s") else "-?[0-9A-Fa-f]+"))
            last = m.end()
        out.append(re.escape(self.name[last:]))
        return re.compile("".join(out) + r"\Z")


def unescape(literal):
    """The text of a C or Lua string literal (its quotes included)."""
    body = literal[1:-1]
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), body)


def strip_cpp_comments(text):
    """The text with comments blanked (line numbers kept); strings and characters untouched."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def strip_lua_comments(text):
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("--", i):
            long = re.match(r"--\[(=*)\[", text[i:])
            if long:
                close = "]" + long.group(1) + "]"
                j = text.find(close, i)
                j = n if j < 0 else j + len(close)
            else:
                j = text.find("\n", i)
                j = n if j < 0 else j
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def first_argument(text, start):
    """The first argument of the call whose '(' ends just before start, up to ',' or ')'."""
    depth, i = 0, start
    while i < len(text):
        c = text[i]
        if c == '"':
            m = re.match(STRING, text[i:])
            i += len(m.group(0)) if m else 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif c == "," and depth == 0:
            break
        i += 1
    return text[start:i].strip()


def literals(expression):
    """The joined text of adjacent string literals that make up the whole expression, or None."""
    parts = re.findall(STRING, expression)
    if not parts or re.sub(STRING, "", expression).strip():
        return None
    return "".join(unescape(p) for p in parts)


def table_of(text, identifier):
    """The literals of a name table or named constant defined in the text, or None."""
    ident = re.escape(identifier)
    array = re.search(r"\b" + ident + r"\s*\[[^\]]*\]\s*=\s*\{", text)
    if array:
        depth, i = 1, array.end()
        while i < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        return [unescape(s) for s in re.findall(STRING, text[array.end():i - 1])]
    scalar = re.search(r"\b" + ident + r"\s*(?:=|\{)\s*((?:" + STRING + r"\s*)+)[;}]", text)
    if scalar:
        return ["".join(unescape(s) for s in re.findall(STRING, scalar.group(1)))]
    return None


def formatted_into(text, buffer):
    """The printf forms the text writes into a name buffer (ZNFormatString, snprintf)."""
    forms = []
    call = r"\b(?:ZNFormatString|std::snprintf|snprintf)\s*\(\s*" + re.escape(buffer) + r"\s*,[^,]*,\s*"
    for m in re.finditer(call, text):
        argument = first_argument(text, m.end())
        form = literals(argument)
        if form is not None:
            forms.append(form)
        else:
            # A form held by an object of the file: the forms its initialisers are given.
            forms.extend(f for f in (unescape(f) for f in re.findall(r"\w\s*\{\s*(" + STRING + r")", text))
                         if "%" in f and not re.search(r"\s", f))
    return forms


def names_behind(text, identifier):
    """The names an identifier stands for: a name table, a named constant or a formatted buffer."""
    return table_of(text, identifier) or formatted_into(text, identifier) or None


def scan_cpp(path, text, reads, added, unresolved):
    code = strip_cpp_comments(text)
    names = "|".join(sorted(set(CPP_ACCESSORS) | CPP_ADDERS, key=len, reverse=True))
    # A handle names its value where it is made: "static ZNDataHandle sWater("Water.Level");".
    for m in re.finditer(r"\b" + CPP_HANDLE + r"\s+([A-Za-z_]\w*)\s*\(\s*(" + STRING + r")\s*\)", code):
        where = "%s:%d" % (path, code.count("\n", 0, m.start()) + 1)
        # Each read of the handle names the kinds it takes, as the accessor of the same form.
        used = re.findall(r"\b" + re.escape(m.group(1)) + r"\.(\w+)\s*\(", code)
        kinds = [CPP_HANDLE_READS[read] for read in used if read in CPP_HANDLE_READS]
        for kind in kinds or [None]:
            reads.append(Read(literals(m.group(2)), kind, where, CPP_HANDLE))
    for m in re.finditer(r"\b(" + names + r")\s*\(", code):
        accessor = m.group(1)
        where = "%s:%d" % (path, code.count("\n", 0, m.start()) + 1)
        argument = first_argument(code, m.end())
        found = literals(argument)
        if found is not None:
            found = [found]
        else:
            ident = re.match(r"[A-Za-z_]\w*", argument)
            found = names_behind(code, ident.group(0)) if ident else None
        if not found:
            # The declaration of an accessor itself, or a name the tool cannot see.
            if not re.match(r"(const\s+)?char\b|const\s+XString|XString\b", argument):
                unresolved.append("%s %s(%s)" % (where, accessor, argument))
            continue
        for name in found:
            if accessor in CPP_ADDERS:
                added.add(name)
            else:
                reads.append(Read(name, CPP_ACCESSORS[accessor], where, accessor))


LUA_STRING = r"\"(?:[^\"\\\n]|\\.)*\"|'(?:[^'\\\n]|\\.)*'"


def scan_lua_sends(path, text, sends):
    """(message, where) of every literal send of the script."""
    code = strip_lua_comments(text)
    for m in re.finditer(r"(?<![\w.:])(" + "|".join(LUA_SENDERS) + r")\s*\(\s*(" + LUA_STRING + r")", code):
        sends.append((unescape(m.group(2)), "%s:%d" % (path, code.count("\n", 0, m.start()) + 1)))


def catalogue_names(root):
    """The message names of the game's catalogue, or None when the tree has none."""
    path = os.path.join(root, MESSAGE_CATALOGUE)
    if not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8", errors="replace") as f:
        return {unescape(s) for s in re.findall(STRING, strip_cpp_comments(f.read()))}


def scan_lua(path, text, reads, unresolved):
    code = strip_lua_comments(text)
    lua_string = LUA_STRING
    for m in re.finditer(r"(?<![\w.:])(" + "|".join(LUA_ACCESSORS) + r")\s*\(", code):
        accessor = m.group(1)
        where = "%s:%d" % (path, code.count("\n", 0, m.start()) + 1)
        rest = code[m.end():]
        argument = re.match(r"\s*(" + lua_string + r")\s*([,)])", rest)
        if argument is None:
            # A function of the script's own that takes a name: its callers are not checked.
            if not re.match(r"\s*[A-Za-z_]\w*\s*[,)]", rest) or accessor in ("GetData", "SetData"):
                unresolved.append("%s %s(%s" % (where, accessor, rest[:40].split("\n")[0]))
            continue
        names = [unescape(argument.group(1))]
        if accessor == "CopyContainer" and argument.group(2) == ",":
            second = re.match(r"\s*(" + lua_string + r")", rest[argument.end():])
            if second:
                names.append(unescape(second.group(1)))
        for name in names:
            reads.append(Read(name, LUA_ACCESSORS[accessor], where, accessor))


def collect(root, sends=None):
    reads, added, unresolved = [], set(), []
    for top in CPP_FOLDERS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(folder, name)
                if name.endswith(CPP_SUFFIXES) and os.path.relpath(path, root) not in CPP_SKIPPED:
                    with open(path, encoding="utf-8", errors="replace") as f:
                        scan_cpp(os.path.relpath(path, root), f.read(), reads, added, unresolved)
    for folder, dirs, files in os.walk(os.path.join(root, SCRIPT_FOLDER)):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(".lua"):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                scan_lua(os.path.relpath(path, root), text, reads, unresolved)
                if sends is not None:
                    scan_lua_sends(os.path.relpath(path, root), text, sends)
    return reads, added, unresolved


class BankError(Exception):
    pass


def bank_values(folder):
    """name -> (kind, bank file) of every value of every XML bank under the folder."""
    values = {}
    for top, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(".xml"):
                continue
            path = os.path.join(top, name)
            try:
                root = ElementTree.parse(path).getroot()
            except ElementTree.ParseError as error:
                raise BankError("datanames: %s is not XML: %s" % (path, error))
            objects = root.find("zefObjects") if root.tag == "zefArchive" else None
            if objects is None or objects.find("XDataBank") is None:
                continue
            for record in objects:
                kind = BANK_KINDS.get(record.tag)
                if kind is None:
                    continue
                value_name = record.findtext("Name")
                if value_name is not None:
                    values.setdefault(value_name, (kind, os.path.relpath(path, folder)))
    return values


def problems_of(reads, added, values):
    problems = []
    for read in reads:
        if read.name in added:
            continue
        if read.is_form:
            pattern = read.pattern()
            matches = [n for n in values if pattern.match(n)]
            if not matches:
                problems.append("%s: no value of the form \"%s\" (%s)" % (read.where, read.name, read.accessor))
            elif read.kinds is not None:
                wrong = [n for n in matches if values[n][0] not in read.kinds]
                if wrong:
                    problems.append("%s: \"%s\" is a %s in %s; %s reads %s" %
                                    (read.where, wrong[0], values[wrong[0]][0], values[wrong[0]][1],
                                     read.accessor, "/".join(sorted(read.kinds))))
            continue
        if read.name not in values:
            problems.append("%s: no default for \"%s\" (%s)" % (read.where, read.name, read.accessor))
        elif read.kinds is not None and values[read.name][0] not in read.kinds:
            kind, bank = values[read.name]
            problems.append("%s: \"%s\" is a %s in %s; %s reads %s" %
                            (read.where, read.name, kind, bank, read.accessor, "/".join(sorted(read.kinds))))
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description="The data values the game reads, and their defaults.")
    parser.add_argument("command", choices=("list", "check"))
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="the source tree (default: the one holding this tool)")
    parser.add_argument("--data", help="the data folder whose banks hold the defaults (check)")
    args = parser.parse_args(argv)
    if not os.path.isdir(os.path.join(args.source, "code")):
        print("datanames: %s holds no code folder" % args.source, file=sys.stderr)
        return 2
    sends = []
    reads, added, unresolved = collect(args.source, sends)
    if args.command == "list":
        seen = set()
        for read in sorted(reads, key=lambda r: (r.name, r.where)):
            kinds = "any" if read.kinds is None else "/".join(sorted(read.kinds))
            print("%-10s %-48s %s" % (kinds, read.name, read.where))
            seen.add(read.name)
        for line in unresolved:
            print("unresolved %s" % line)
        print("%d names read, %d unresolved reads" % (len(seen), len(unresolved)), file=sys.stderr)
        return 0
    if not args.data or not os.path.isdir(args.data):
        print("datanames: check needs --data with the data folder", file=sys.stderr)
        return 2
    try:
        values = bank_values(args.data)
    except BankError as error:
        print(error, file=sys.stderr)
        return 2
    problems = problems_of(reads, added, values)
    catalogue = catalogue_names(args.source)
    if catalogue is None:
        print("note: no message catalogue in the tree; the scripts' messages are not checked")
    else:
        for message, where in sends:
            if message not in catalogue:
                problems.append("%s: the script sends \"%s\", which the game does not register" % (where, message))
    for line in unresolved:
        print("note: name not visible to the check: %s" % line)
    for line in problems:
        print(line)
    names = {r.name for r in reads}
    print("datanames: %d names read, %d values in the banks, %d problems" % (len(names), len(values), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
