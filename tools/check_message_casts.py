#!/usr/bin/env python3
"""Checks that message handlers read what a message carries through the one checked accessor
(engine/kernel/tasks/MessagePayload.h: ZefMessageAs, ZefMessageIs, ZefMessageText, ZefMessageInt,
ZefMessageFloat) and never cast a record themselves. A message name says nothing about the record
behind it: a level script or a peer can send any name as a plain, number, float or text record, and
a cast reads a number as an address or reads past the record's end.

Reported: any static_cast, reinterpret_cast, dynamic_cast or C-style cast to a message record type
(pointer or reference), and any reinterpret_cast of a GetValue() to a char pointer (a text read
straight out of a pointer record). The record types are the classes and structs named *Message and
every class derived from TaskMessage, directly or not, collected from the sources of engine/, code/
and tools/. Allowed: the accessor's own files (engine/kernel/tasks/MessagePayload.*) and a record's
own definition (its class body and its out-of-line members). Comments and string literals are
ignored. Prints file:line for each cast found and exits 1 when there is any.

Usage: check_message_casts.py [ROOT [FOLDER ...]]
  ROOT defaults to the source tree holding this script; FOLDERs (relative to ROOT, files or
  folders) default to engine, code and tools.
"""
import os
import re
import sys

DEFAULT_FOLDERS = ["engine", "code", "tools"]
ACCESSOR = re.compile(r"^engine/kernel/tasks/MessagePayload\.[^/]+$")
SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".inl")
ROOT_RECORD = "TaskMessage"

CLASS_HEAD = re.compile(r"(?<![\w])(enum\s+)?(?:class|struct)\s+(\w+)\s*(?:final\s*)?(:[^{;()]*)?([{;])")
NAMED_CAST = re.compile(r"\b(static_cast|reinterpret_cast|dynamic_cast)\s*<\s*((?:const\s+|volatile\s+)*)(?:::\s*)?"
                        r"(\w+)\s*(?:const\s*)?([*&])")
# (IntMessage*)x, (const PointerMessage *) (m) ... but not a parameter list "f(TaskMessage*) const".
C_CAST = re.compile(r"\(\s*(?:const\s+)?(?:::\s*)?(\w+)\s*(?:const\s*)?\*+\s*\)\s*(?=[\w(&*])")
NOT_AN_OPERAND = {"const", "override", "final", "noexcept", "volatile", "throw", "requires", "try", "mutable"}
TEXT_CAST = re.compile(r"\breinterpret_cast\s*<\s*(?:const\s+)?(?:unsigned\s+|signed\s+)?char\s*(?:const\s*)?\*\s*>\s*\(")


# Comments, raw strings, string and character literals (not a digit separator: 1'000) and
# preprocessor lines (continuations included), in the order they can start.
BLANKED = re.compile(r"//[^\n]*|/\*.*?(?:\*/|\Z)|\bR\"([^()\\ ]{0,16})\(.*?(?:\)\1\"|\Z)|\"(?:\\.|[^\"\\\n])*\"?"
                     r"|(?<!\w)'(?:\\.|[^'\\\n])*'?|^[ \t]*#(?:\\\n|[^\n])*", re.S | re.M)


def strip_comments_and_strings(text):
    """Blanks out comments, string and character literals and preprocessor lines, keeping line breaks."""
    return BLANKED.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def matching_brace(code, open_at):
    """The index just past the brace that closes the one at open_at (or the end of the text)."""
    depth = 0
    for i in range(open_at, len(code)):
        if code[i] == "{":
            depth += 1
        elif code[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(code)


def base_names(base_clause):
    """The class names of a base clause ": public A, private ns::B<int>"."""
    names = []
    clause = re.sub(r"<[^<>]*>", "", base_clause.lstrip(":"))
    for part in clause.split(","):
        words = re.findall(r"\w+", part.split("::")[-1])
        words = [w for w in words if w not in ("public", "private", "protected", "virtual")]
        if words:
            names.append(words[-1])
    return names


def class_definitions(code):
    """(name, bases, start of the body, end of the body) of every class and struct defined in the code."""
    found = []
    for m in CLASS_HEAD.finditer(code):
        if m.group(1) or m.group(4) != "{":
            continue  # an enum class, or a declaration without a body
        bases = base_names(m.group(3)) if m.group(3) else []
        found.append((m.group(2), bases, m.end() - 1, matching_brace(code, m.end() - 1)))
    return found


def source_files(root, folders):
    for folder in folders:
        path = os.path.join(root, folder)
        if os.path.isfile(path):
            if path.endswith(SOURCE_EXTENSIONS):
                yield path
            continue
        for here, dirs, files in os.walk(path):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_EXTENSIONS):
                    yield os.path.join(here, name)


def read_code(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return strip_comments_and_strings(f.read())


def record_types(codes):
    """The message record class names: those named *Message and those derived from TaskMessage."""
    bases_of = {}
    named = set()
    for code in codes:
        for name, bases, _, _ in class_definitions(code):
            bases_of.setdefault(name, set()).update(bases)
        for m in CLASS_HEAD.finditer(code):
            if not m.group(1) and m.group(2).endswith("Message"):
                named.add(m.group(2))
    records = set(named) | {ROOT_RECORD}
    records |= {name for name in bases_of if derives(name, bases_of)}
    return records


def derives(name, bases_of, seen=None):
    """Whether the class derives from TaskMessage, directly or not."""
    seen = set() if seen is None else seen
    if name in seen:
        return False
    seen.add(name)
    for base in bases_of.get(name, ()):
        if base == ROOT_RECORD or derives(base, bases_of, seen):
            return True
    return False


def own_definition_spans(code, records):
    """The spans of the code that define a record: class bodies and out-of-line member bodies."""
    spans = []
    for name, _, start, end in class_definitions(code):
        if name in records:
            spans.append((start, end))
    member = re.compile(r"\b(?:" + "|".join(sorted(map(re.escape, records))) + r")\s*::\s*~?\w+\s*\(")
    for m in member.finditer(code):
        body = code.find("{", m.end())
        stop = code.find(";", m.end())
        if body >= 0 and (stop < 0 or body < stop):
            spans.append((m.start(), matching_brace(code, body)))
    return spans


def balanced_argument(code, open_at):
    """The text inside the parenthesis that opens at open_at."""
    depth = 0
    for i in range(open_at, len(code)):
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
            if depth == 0:
                return code[open_at + 1:i]
    return code[open_at + 1:]


def find_casts(code, records):
    """(offset, what) of every cast to a message record in the (stripped) code, own definitions aside."""
    found = []
    for m in NAMED_CAST.finditer(code):
        if m.group(3) in records:
            found.append((m.start(), f"{m.group(1)} to {m.group(3)}{m.group(4)}"))
    for m in C_CAST.finditer(code):
        if m.group(1) not in records:
            continue
        following = re.match(r"\w+", code[m.end():])
        if following is not None and following.group(0) in NOT_AN_OPERAND:
            continue
        before = code[:m.start()].rstrip()
        if re.search(r"\b(operator\s*\S*|sizeof|alignof|decltype|typeid)$", before):
            continue
        found.append((m.start(), f"C-style cast to {m.group(1)}*"))
    for m in TEXT_CAST.finditer(code):
        if re.search(r"\bGetValue\s*\(\s*\)|\bm_Value\b", balanced_argument(code, m.end() - 1)):
            found.append((m.start(), "text read straight out of a record's value"))
    spans = own_definition_spans(code, records) if found else []
    return sorted((offset, what) for offset, what in found
                  if not any(start <= offset < end for start, end in spans))


def main(argv):
    root = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folders = argv[2:] if len(argv) > 2 else DEFAULT_FOLDERS
    for folder in folders:
        if not os.path.exists(os.path.join(root, folder)):
            print(f"{folder}: no such file or folder under {root}")
            return 2
    everything = {path: read_code(path) for path in source_files(root, DEFAULT_FOLDERS)}
    records = record_types(everything.values())
    problems = 0
    for path in source_files(root, folders):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        if ACCESSOR.match(rel):
            continue
        code = everything.get(path)
        if code is None:
            code = read_code(path)
        for offset, what in find_casts(code, records):
            line = code.count("\n", 0, offset) + 1
            print(f"{rel}:{line}: {what}; read the record through engine/kernel/tasks/MessagePayload.h")
            problems += 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
