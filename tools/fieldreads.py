#!/usr/bin/env python3
"""fieldreads: every field a record of the data layer registers is read by the game outside it.

The data layer (code/brantle/data) declares its records' fields in field-list macros
(`#define ZN_FOO_FIELDS(FIELD, ARRAY) FIELD(0, Name, ...) ARRAY(1, List, ...)`, the per-team
lists with `T##n##_Name`) that `ZN_DECLARE_RECORD(Class, Parent, guid, ZN_FOO_FIELDS)` turns into
members `m_Name` with the accessors `GetName` and `SetName`. A field the banks fill that nothing
reads is data the game ignores: a modder's change to it does nothing.

    fieldreads.py list  [--source ROOT]    every registered field and how it is read (or "unread")
    fieldreads.py check [--source ROOT]    fails on an unread field no allow-list entry explains

A field counts as read when, in the game code outside the data layer (code/, C++):
  - its member is used other than as the target of a plain assignment (`x.m_Name`, `p->m_Name`,
    `&Class::m_Name`; `x.m_Name = ...` alone is a write), or its accessor `GetName(` is called;
  - its name is quoted ("Name": looked up by name);
  - a level script (Data/**/*.lua) names it after a dot (`QueryContainer(...).Name`);
  - a function of the data layer whose body uses the member is called outside the data layer
    (the record's own getters, `GameInitData::GetTeamCustomWeapon`), also when it uses it through a
    table of member pointers of that class (`WeaponInventory::GetAmount` by id, `ToString` in text
    order) or through a helper of its own file that does (`SchemeData::GetWeaponSettings`).
Fields the game does not read yet are listed in tools/fieldreads_allow.txt, one a line,
"Class.Field: why"; an entry whose field is now read, or that names no field, fails the check too.

Exit status: 0 when every field is read or listed, 1 when not, 2 on a bad command line or tree.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import messagemap  # noqa: E402

DATA_LAYER = os.path.join("code", "brantle", "data")
ALLOW_FILE = "fieldreads_allow.txt"
FIELD_MACRO = re.compile(r"#define\s+(\w+_FIELDS)\s*\(([^)]*)\)((?:[^\n]*\\\n)*[^\n]*)")
FIELD_ENTRY = re.compile(r"\b(?:FIELD|ARRAY)\(\s*[^,()]+,\s*([\w#]+)")
DECLARE = re.compile(r"ZN_DECLARE_RECORD\(\s*(\w+)\s*,\s*\w+\s*,\s*\"[^\"]*\"\s*,\s*(\w+)\s*\)")
MEMBER_READ = re.compile(r"(?:\.|->|::)\s*m_(\w+)\b(?!\s*=[^=])")
ACCESSOR_READ = re.compile(r"\bGet(\w+)\s*\(")
CALL = re.compile(r"\b(\w+)\s*\(")
FUNCTION_BODY = re.compile(r"\b(\w+)\s*\([^;{}()]*(?:\([^()]*\)[^;{}()]*)*\)\s*(?:const\s*)?(?:override\s*)?"
                           r"(?:noexcept\s*)?\{")
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof"}


class TreeError(Exception):
    pass


def source_files(top, suffixes):
    for folder, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(suffixes):
                yield os.path.join(folder, name)


def registered_fields(source):
    """{(class, field): header} of every field a record of the data layer registers."""
    bodies, declared = {}, []
    for path in source_files(os.path.join(source, DATA_LAYER), (".h",)):
        text = messagemap.read_text(path)
        for m in FIELD_MACRO.finditer(text):
            params = [p.strip() for p in m.group(2).split(",")]
            bodies[m.group(1)] = (params, m.group(3), os.path.relpath(path, source))
        declared += DECLARE.findall(text)

    def names_of(macro, slot, depth=0):
        """The field names a list macro declares; a per-team list's pasted names for the slot."""
        params, body, _ = bodies.get(macro, ([], "", ""))
        names = []
        for entry in FIELD_ENTRY.findall(body):
            names.append(entry.replace("##n##", slot) if "##" in entry else entry)
        # Lists built of other lists: "ZN_TEAM_FIELDS(FIELD, 1, 6)" with the slot among its arguments.
        for call in re.finditer(r"\b(\w+_FIELDS)\(([^()]*)\)", body):
            inner = call.group(1)
            if inner not in bodies or inner == macro or depth > 4:
                continue
            inner_params = bodies[inner][0]
            arguments = [a.strip() for a in call.group(2).split(",")]
            inner_slot = arguments[inner_params.index("n")] if "n" in inner_params and len(arguments) == len(
                inner_params) else slot
            names += names_of(inner, inner_slot, depth + 1)
        return names

    fields = {}
    for cls, macro in declared:
        for name in names_of(macro, ""):
            fields[(cls, name)] = bodies.get(macro, ([], "", ""))[2]
    return fields


def list_macros(source):
    """{macro: (parameter, body)} of the data layer's one-parameter list macros
    ("#define ZN_INVENTORY_IDS(ID) ID(kWeaponBazooka, Bazooka) ..."), for the tables built from them."""
    lists = {}
    for path in source_files(os.path.join(source, DATA_LAYER), (".h", ".cpp")):
        code, _ = messagemap.mask_cpp(messagemap.read_text(path))
        for m in re.finditer(r"#define\s+(\w+)\((\w+)\)((?:[^\n]*\\\n)*[^\n]*)", code):
            lists[m.group(1)] = (m.group(2), m.group(3))
    return lists


def expanded_members(text, lists):
    """The (class, member) pairs a table's initialiser names: "&C::m_Name" written out, and "&C::m_##Name" of a local
    entry macro run over a list macro ("#define F(id, Name) ... m_##Name" with "ZN_INVENTORY_IDS(F)")."""
    members = set(re.findall(r"&\s*(\w+)::m_(\w+)\b(?!\s*##)", text))
    for m in re.finditer(r"#define\s+(\w+)\(([^)]*)\)([^\n]*)", text):
        params = [p.strip() for p in m.group(2).split(",")]
        # "m_##Name", or "m_Allow##Name" with a prefix.
        for cls, prefix, pasted in re.findall(r"&\s*(\w+)::m_(\w*)##(\w+)\b", m.group(3)):
            if pasted not in params:
                continue
            slot = params.index(pasted)
            calls = []
            for run in re.finditer(r"\b(\w+)\(\s*%s\s*\)" % re.escape(m.group(1)), text):
                if run.group(1) in lists:
                    entry, body = lists[run.group(1)]
                    calls += re.findall(r"\b%s\(([^()]*)\)" % re.escape(entry), body)
            # The entry macro run by hand for an id the list leaves out ("F(kUtilityArmour, Armour)").
            calls += re.findall(r"(?<!define )\b%s\(([^()]*)\)" % re.escape(m.group(1)), text[m.end():])
            for call in calls:
                arguments = [a.strip() for a in call.split(",")]
                if slot < len(arguments) and re.fullmatch(r"\w+", arguments[slot]):
                    members.add((cls, prefix + arguments[slot]))
    return members


def member_tables(code, lists=None):
    """{table: {(class, member)}} of the data layer's tables of member pointers. A function that uses
    the table reads every member in it, of that class only. Three shapes: a per-slot table made by a one-argument macro that pastes
    the argument into member names ("kName[] = ZN_SLOT_MEMBERS(Name)" of "&C::m_T1_##Name, ..."); an
    initialiser that names the members ("kOrder[] = {&C::m_A, &C::m_B}", "{{id, &C::m_A}, ...}"); and
    one filled by an entry macro run over a list macro of the data layer (`expanded_members`)."""
    lists = lists or {}
    pasting = {}
    for m in re.finditer(r"#define\s+(\w+)\((\w+)\)((?:[^\n]*\\\n)*[^\n]*)", code):
        prefixes = re.findall(r"&\s*(\w+)::m_(\w*)##%s\b" % re.escape(m.group(2)), m.group(3))
        if prefixes:
            pasting[m.group(1)] = prefixes
    tables = {}
    for m in re.finditer(r"\b(\w+)\s*(?:\[[^\]]*\]\s*)+=\s*(\w+)\((\w+)\)", code):
        if m.group(2) in pasting:
            tables[m.group(1)] = {(cls, prefix + m.group(3)) for cls, prefix in pasting[m.group(2)]}
    for m in re.finditer(r"\b(\w+)\s*(?:\[[^\]]*\]\s*)*=\s*(?:\[\]\s*(?:\(\)\s*)?)?\{", code):
        members = expanded_members(messagemap.balanced(code, m.end() - 1), lists)
        if members:
            tables[m.group(1)] = tables.get(m.group(1), set()) | members
    # A table of such tables ("kGribNames[] = {kW1Name, ...}") reads them all.
    for m in re.finditer(r"\b(\w+)\s*(?:\[[^\]]*\]\s*)+=\s*\{", code):
        inner = set(re.findall(r"\b\w+\b", messagemap.balanced(code, m.end() - 1))) & set(tables)
        inner.discard(m.group(1))
        if inner:
            tables[m.group(1)] = tables.get(m.group(1), set()).union(*(tables[name] for name in inner))
    return tables


def reads(source):
    """(members, quoted, script words, called functions) seen outside the data layer, and
    {member: functions of the data layer whose bodies use it}."""
    members, quoted, calls, script = set(), set(), set(), set()
    used_by = {}
    data_layer = os.path.join(source, DATA_LAYER) + os.sep
    lists = list_macros(source)
    for path in source_files(os.path.join(source, "code"), (".cpp", ".h")):
        code, literals = messagemap.mask_cpp(messagemap.read_text(path))
        if path.startswith(data_layer):
            tables = member_tables(code, lists)
            uses, helpers = {}, {}
            for m in FUNCTION_BODY.finditer(code):
                if m.group(1) in NOT_FUNCTIONS:
                    continue
                body = messagemap.balanced(code, m.end() - 1)
                # A member named in the body may be of any class; one through a table is of its class.
                used = {(None, member) for member in re.findall(r"\bm_(\w+)", body)}
                for word in set(re.findall(r"\b\w+\b", body)) & set(tables):
                    used |= tables[word]
                uses.setdefault(m.group(1), set()).update(used)
                helpers.setdefault(m.group(1), set()).update(CALL.findall(body))
            # A function reads what the helpers of its own file that it calls read ("FieldOf(id)").
            changed = True
            while changed:
                changed = False
                for name, called in helpers.items():
                    for helper in called & set(uses):
                        if helper != name and not uses[helper] <= uses[name]:
                            uses[name] |= uses[helper]
                            changed = True
            for name, used in uses.items():
                for cls, member in used:
                    used_by.setdefault(member, set()).add((name, cls))
            continue
        members.update(MEMBER_READ.findall(code))
        members.update(ACCESSOR_READ.findall(code))
        quoted.update(text for _, text in literals)
        calls.update(CALL.findall(code))
    for path in source_files(os.path.join(source, "Data"), (".lua",)):
        script.update(re.findall(r"\.(\w+)", messagemap.strip_lua_comments(messagemap.read_text(path))))
    return members, quoted, script, calls, used_by


def how_read(cls, field, members, quoted, script, calls, used_by):
    if field in members:
        return "member"
    if field in quoted:
        return "by name"
    if field in script:
        return "level script"
    through = sorted(name for name, owner in used_by.get(field, set()) if name in calls and owner in (None, cls))
    if through:
        return "through " + through[0]
    return None


def read_allow_list(path):
    allowed = {}
    if not os.path.isfile(path):
        return allowed
    for number, line in enumerate(messagemap.read_text(path).splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = re.match(r"(\w+)\.(\w+):\s*(\S.*)$", line)
        if not m:
            raise TreeError("fieldreads: %s:%d: not \"Class.Field: why\"" % (path, number))
        allowed[(m.group(1), m.group(2))] = m.group(3)
    return allowed


def main(argv):
    parser = argparse.ArgumentParser(description="Every record field of the data layer is read by the game.")
    parser.add_argument("command", choices=("list", "check"))
    parser.add_argument("--source", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--allow", help="the allow-list (default: fieldreads_allow.txt beside the tool)")
    args = parser.parse_args(argv)
    if not os.path.isdir(os.path.join(args.source, DATA_LAYER)):
        print("fieldreads: no data layer under %s" % args.source, file=sys.stderr)
        return 2
    allow = args.allow or os.path.join(os.path.dirname(os.path.abspath(__file__)), ALLOW_FILE)
    try:
        fields = registered_fields(args.source)
        seen = reads(args.source)
        allowed = read_allow_list(allow)
    except (TreeError, messagemap.MapError, OSError) as error:
        print(error, file=sys.stderr)
        return 2
    problems, unread = [], 0
    for (cls, field), header in sorted(fields.items()):
        how = how_read(cls, field, *seen)
        if args.command == "list":
            print("%s.%s  %s" % (cls, field, how or "unread"))
            continue
        if how is None:
            unread += 1
            if (cls, field) not in allowed:
                problems.append("%s: %s.%s is read by nothing outside the data layer" % (header, cls, field))
        elif (cls, field) in allowed:
            problems.append("%s: the allow-list entry %s.%s is not needed any more (read %s)" % (allow, cls, field, how))
    for cls, field in sorted(set(allowed) - set(fields)):
        problems.append("%s: the allow-list entry %s.%s names no registered field" % (allow, cls, field))
    if args.command == "list":
        return 0
    for problem in problems:
        print(problem)
    print("fieldreads: %d fields, %d read by nothing (listed), %d problems" % (len(fields), unread, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
