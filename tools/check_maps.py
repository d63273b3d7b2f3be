#!/usr/bin/env python3
"""Checks that the project's maps name only things that exist, so they cannot go stale quietly.

The maps are README.md, ARCHITECTURE.md and NAMING.md at the top of the tree and every README.md
under engine/ and code/ (one per library folder). Every code span (`...`) in them is read:

- A path (it holds a "/" or ends in a file extension) must name a file or folder of the tree:
  from the root, from the map's own folder, from code/brantle/, engine/ or tools/, or as the
  end of a path anywhere in the tree ("flow/FrontEndService.*", "LandCarving.cpp"). "*" and
  "<placeholder>" match anything; "name.*" and a path without an extension match any extension.
  Paths under build/ are made by the build and are not checked.
- A name (a class, function, constant, macro, CMake function, target or preset, CTest test, Lua or
  Python function; "A::B" and "F(args)" too) must have a definition-like match in the sources:
  a class, struct, enum or namespace; a function, constant or variable declared with its type;
  an enumerator; a #define; a Lua "function", Python "def" or "class"; a CMake function, target,
  preset or test; or it is the name of a file or folder of the tree (one concept a file).
- A phrase (a command line, an expression, a span with blanks) is checked only for the tree
  paths in it (words starting with engine/, code/, tools/, ...) and for the function it starts
  with when it starts with a call ("ZefLoadObject(path, &root)").
- Texts in double quotes (message, data and file names of the built data) are not code spans
  and are not checked. Words in backticks that are not code are on ALLOWED, each with why.

A claim that the system does not do something holds only while something checks it: every bullet
of a map's "What it does not do" section names, in a code span, the test or check that keeps it true
(a GoogleTest "Suite.Case", a CTest test or a tools/check_*.py script). A bullet that names none, or
names a test that is gone, is reported.

A code span may not break across lines. Prints "map:line: `span`: why" for each name that is
missing and exits 1 when there is any.

Usage: check_maps.py [ROOT] [--map FILE ...]   (ROOT defaults to the tree holding this script;
       --map adds a map to check, a path from ROOT or absolute)
"""
import argparse
import fnmatch
import os
import re
import sys

# Words in backticks that are not names of this tree, and why they may stand.
ALLOWED = {
    # Naming prefixes and patterns (NAMING.md): a part of a name, not a name.
    "X": "a naming prefix",
    "Zef": "a naming prefix",
    "ZEF_": "a naming prefix",
    "Plat": "a naming prefix",
    "ZN": "a naming prefix",
    "ZNFE_": "a naming prefix",
    "m_": "a naming prefix",
    "p": "a naming prefix",
    "k": "a naming prefix",
    "S_": "a naming prefix",
    "E_": "a naming prefix",
    "s_": "a naming prefix",
    "g_": "a naming prefix",
    "t_": "a naming prefix",
    "m_PascalCase": "a naming pattern",
    "m_camelCase": "a naming pattern",
    # Outside code the tree calls or leaves out, but does not define.
    "main": "the C++ program entry",
    "new": "the C++ keyword",
    "_exit": "the C library",
    "dlopen": "the C library's dynamic loader",
    "glTexImage2D": "OpenGL",
    "alGetProcAddress": "OpenAL",
    "lua_pcall": "Lua 5.1's C interface",
    "io": "a Lua standard library left out of level scripts",
    "os": "a Lua standard library left out of level scripts",
    "debug": "a Lua standard library left out of level scripts",
    "print": "a Lua base function",
    "pcall": "a Lua base function",
    "collectgarbage": "a Lua base function",
    "EXPECT_EQ": "GoogleTest",
    # Programs and options named in commands.
    "ctest": "CMake's test runner",
    "clang-format-14": "a Debian program",
    "GL": "an option of zef_test (cmake/ZefBuild.cmake)",
    "X11": "an option of zef_test (cmake/ZefBuild.cmake)",
    "zefconvert": "the program built from tools/zefconvert",
    "zeffont": "the program built from tools/zeffont",
    "zefmodel": "the program built from tools/zefmodel",
    "databanks": "the program built from tools/databanks",
}

# Folders at the top of the tree whose paths a phrase may hold and that are checked there.
TREE_TOPS = ("engine/", "code/", "tools/", "tests/", "bench/", "Data/", "cmake/", ".ci/")
# Extensions that make a word without "/" a file name.
FILE_EXTENSIONS = ("h", "hpp", "inl", "cpp", "c", "py", "lua", "md", "txt", "cmake", "json", "sh", "xml", "cfg",
                   "tga", "ttf", "zef", "xan", "hmp", "xts", "wav", "conf")
SKIPPED_DIRS = {".git", "build", "__pycache__"}
SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".cpp", ".cc", ".c", ".py", ".lua", ".cmake", ".txt", ".sh")
KEYWORDS = {"return", "else", "new", "delete", "throw", "case", "goto", "co_return", "sizeof", "if", "while",
            "for", "switch", "do", "using", "typedef", "operator", "template", "public", "private", "protected"}

SPAN = re.compile(r"`([^`]*)`")
NAME = re.compile(r"^~?[A-Za-z_]\w*(?:::~?[A-Za-z_]\w*)*$")
LEADING_CALL = re.compile(r"^(~?[A-Za-z_]\w*(?:::~?[A-Za-z_]\w*)*)(?:<[^()]*>)?\(")
TEMPLATE_ARGS = re.compile(r"<[^<>]*>")

# Definition-like matches in the sources.
CPP_DEFINITIONS = [
    re.compile(r"\b(?:class|struct|union|namespace|enum(?:\s+class|\s+struct)?)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)"),
    re.compile(r"^\s*#\s*define\s+(\w+)", re.M),
    re.compile(r"\busing\s+(\w+)\s*="),
    re.compile(r"\btypedef\b[^;{]*?\b(\w+)\s*(?:\[[^\]]*\]\s*)?;"),
    # A function or variable after its type: "void X::Update(", "constexpr int kTickMs = 20;", "T m_Name;".
    re.compile(r"^[ \t]*(?:template\s*<[^>]*>\s*)?(?!(?:return|else|new|delete|throw|case|goto|co_return)\b)"
               r"(?:[\w:<>,\*&\[\]]+[ \t]+)+[\*&]*(?:\w+::)*(~?\w+)[ \t]*"
               r"(?:\(|=|\{|\[|;|:[^:])", re.M),
    # A pointer to a function: "void (*UpdateCameraSharedState)();".
    re.compile(r"\(\s*\*\s*(\w+)\s*\)\s*\("),
    # Ranked macro records: ZEF_DECLARE_CLASS(Name, ...), ZN_IMPLEMENT_RECORD(Name, ...), ZEF_ACTION_METHODS(Name...
    re.compile(r"\b[A-Z][A-Z0-9_]*(?:CLASS|RECORD|INTERFACE|MESSAGE|METHODS|UNIT)\w*\s*\(\s*(\w+)"),
    # GoogleTest suites and tests.
    re.compile(r"\bTEST(?:_F|_P)?\s*\(\s*(\w+)\s*,\s*(\w+)"),
]
ENUM_BODY = re.compile(r"\benum\b(?:\s+class|\s+struct)?\s*(?:\[\[[^\]]*\]\]\s*)?\w*\s*(?::\s*[\w:]+\s*)?\{([^{}]*)\}")
SCRIPT_DEFINITIONS = [
    re.compile(r"^\s*(?:async\s+)?(?:def|class)\s+(\w+)", re.M),  # Python
    re.compile(r"^[A-Za-z_]\w*\s*=", re.M),  # Python module constants
    re.compile(r"\bfunction\s+([\w.:]+)\s*\("),  # Lua
]
PRESET_DEFINITIONS = [re.compile(r'"name"\s*:\s*"([\w-]+)"')]
CMAKE_DEFINITIONS = [
    re.compile(r"\b(?:function|macro)\s*\(\s*(\w+)", re.I),
    re.compile(r"\b(?:set|option)\s*\(\s*(\w+)", re.I),
    re.compile(r"\b(?:zef_library|zef_program|zef_test|zef_bench|add_library|add_executable|add_custom_target)"
               r"\s*\(\s*([\w-]+)", re.I),
    re.compile(r"\badd_test\s*\(\s*NAME\s+([\w-]+)", re.I),
]


GTEST = re.compile(r"\bTEST(?:_F|_P)?\s*\(\s*(\w+)\s*,\s*(\w+)")
CTEST_NAME = re.compile(r"\badd_test\s*\(\s*NAME\s+([\w-]+)", re.I)


class Tree:
    """The files and folders of the tree and the names its sources define, read once."""

    def __init__(self, root):
        self.root = root
        self.paths = set()  # files and folders, from the root, "/" separated
        self.sources = []
        for folder, dirs, names in os.walk(root):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build"))
            rel = os.path.relpath(folder, root).replace(os.sep, "/")
            if rel != ".":
                self.paths.add(rel)
            for name in sorted(names):
                path = name if rel == "." else rel + "/" + name
                self.paths.add(path)
                if name.endswith(SOURCE_SUFFIXES) or name in ("CMakeLists.txt", "CMakePresets.json"):
                    self.sources.append(path)
        self.sorted_paths = sorted(self.paths)
        # One concept a file: a file's or folder's own name stands for its concept ("LandLighting").
        self.stems = {os.path.splitext(p.rsplit("/", 1)[-1])[0] for p in self.paths}
        self._defined = None

    def defined(self):
        """Each defined name and the sources that define it."""
        if self._defined is None:
            names = {}
            for path in self.sources:
                for name in definitions(path, self.text(path)):
                    names.setdefault(name, []).append(path)
            self._defined = names
        return self._defined

    def gtests(self):
        """Every GoogleTest "Suite.Case" of the sources."""
        if not hasattr(self, "_gtests"):
            self._gtests = set()
            for path in self.sources:
                if path.endswith((".cpp", ".cc", ".h")) and "TEST" in self.text(path):
                    for m in GTEST.finditer(self.text(path)):
                        self._gtests.add(m.group(1) + "." + m.group(2))
        return self._gtests

    def ctests(self):
        """Every CTest test a CMake file adds by name."""
        if not hasattr(self, "_ctests"):
            self._ctests = set()
            for path in self.sources:
                if path.endswith(("CMakeLists.txt", ".cmake")):
                    self._ctests.update(CTEST_NAME.findall(self.text(path)))
        return self._ctests

    def text(self, path):
        with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
            return f.read()

    def knows(self, name):
        return name in ALLOWED or name in self.stems or name in self.defined()

    def knows_member(self, owner, member):
        """Whether member belongs to owner ("XLuaContext::CallGlobal"): defined in a source that defines owner or
        is named after it, or written "owner::member" in a source that defines either."""
        members = set(self.defined().get(member, []))
        owners = set(self.defined().get(owner, []))
        owners.update(p for p in self.sources if os.path.splitext(p.rsplit("/", 1)[-1])[0] == owner)
        if members & owners:
            return True
        qualified = re.compile(r"\b" + re.escape(owner) + r"\s*::\s*~?" + re.escape(member) + r"\b")
        return any(qualified.search(self.text(path)) for path in sorted(members | owners))


def definitions(path, text):
    """The names a source file defines, by its kind."""
    found = set()
    if path.endswith("CMakePresets.json"):
        patterns = PRESET_DEFINITIONS
    elif path.endswith((".cmake", "CMakeLists.txt")):
        patterns = CMAKE_DEFINITIONS
    elif path.endswith((".py", ".lua", ".sh")):
        patterns = SCRIPT_DEFINITIONS
    elif path.endswith(".txt"):
        return found
    else:
        patterns = CPP_DEFINITIONS
        # Comments name things without defining them.
        text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
        text = re.sub(r"//[^\n]*", "", text)
        for body in ENUM_BODY.finditer(text):
            for item in body.group(1).split(","):
                m = re.match(r"\s*(\w+)", item)
                if m:
                    found.add(m.group(1))
    for pattern in patterns:
        for m in pattern.finditer(text):
            groups = [g for g in m.groups() if g] or [m.group(0).split("=")[0].strip()]
            for g in groups:
                found.update(part for part in re.split(r"[.:]", g) if part)
    return found - KEYWORDS


def has_extension(word):
    base = word.rsplit("/", 1)[-1]
    return "." in base.strip(".") and base.rsplit(".", 1)[1] in FILE_EXTENSIONS + ("*",)


def is_path(span):
    return ("/" in span or has_extension(span)) and " " not in span and "(" not in span


def path_pattern(span):
    """The glob a path span stands for: placeholders and "*" match anything."""
    pattern = re.sub(r"<[^<>/]*>", "*", span.rstrip("/"))
    pattern = pattern.replace("[", "[[]")
    return pattern


def path_exists(tree, map_dir, span):
    pattern = path_pattern(span)
    if pattern.startswith("./"):
        pattern = pattern[2:]
    patterns = [pattern]
    if not has_extension(pattern) and not pattern.endswith("*"):
        patterns.append(pattern + ".*")
    for p in patterns:
        candidates = [p, f"{map_dir}/{p}" if map_dir else p, "code/brantle/" + p, "engine/" + p, "tools/" + p]
        for c in candidates:
            c = os.path.normpath(c).replace(os.sep, "/")
            if "*" in c or "?" in c or "[" in c:
                if any(fnmatch.fnmatchcase(path, c) for path in tree.sorted_paths):
                    return True
            elif c in tree.paths:
                return True
        if any(fnmatch.fnmatchcase(path, "*/" + p) for path in tree.sorted_paths):
            return True
    return False


def name_parts(span):
    """The parts of a name span: "A::B::C" without "F(...)" and "<T>"."""
    bare = TEMPLATE_ARGS.sub("", span)
    bare = re.sub(r"\(.*\)$", "", bare).lstrip("~")
    return [p.lstrip("~") for p in bare.split("::")]


def missing_names(tree, span):
    """What a name span names that the tree lacks: its first part, its last part, and the last part as a member
    of the one before it ("A::B": B defined in a source that names A)."""
    parts = name_parts(span)
    missing = [n for n in dict.fromkeys([parts[0], parts[-1]]) if not tree.knows(n)]
    member = parts[-1]
    if not missing and len(parts) > 1 and member not in ALLOWED and member not in tree.stems:
        if not tree.knows_member(parts[-2], member):
            missing.append(f"{parts[-2]}::{member}")
    return missing


def check_span(tree, map_dir, span):
    """Returns why the span names nothing of the tree, or None."""
    span = span.strip()
    if not span or span in ALLOWED:
        return None
    if span.startswith(("build/", "-", "$")) or re.match(r"^/[A-Z]", span):
        return None  # build output, switches, the environment
    if is_path(span):
        return None if path_exists(tree, map_dir, span) else "no such file or folder"
    bare = TEMPLATE_ARGS.sub("", span)
    if NAME.match(bare) or NAME.match(re.sub(r"\(.*\)$", "", bare)):
        missing = missing_names(tree, span)
        return f"{', '.join(missing)} is defined nowhere" if missing else None
    # A phrase: the tree paths in it, and the function it starts with.
    for word in re.split(r"[\s\"'(),;=|]+", span):
        word = word.rstrip(".:")
        if word.startswith(TREE_TOPS) and not path_exists(tree, map_dir, word):
            return f"{word}: no such file or folder"
    call = LEADING_CALL.match(span)
    if call and call.group(1) not in ALLOWED:
        missing = missing_names(tree, call.group(1))
        if missing:
            return f"{', '.join(missing)} is defined nowhere"
    return None


def map_files(root):
    found = [name for name in ("README.md", "ARCHITECTURE.md", "NAMING.md") if os.path.isfile(os.path.join(root, name))]
    for top in ("engine", "code"):
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs.sort()
            if "README.md" in names:
                found.append(os.path.relpath(os.path.join(folder, "README.md"), root).replace(os.sep, "/"))
    return found


CLAIM_SECTION = re.compile(r"^#+\s+What (?:it|this \w+) does not do\s*$")
TEST_SPAN = re.compile(r"^(\w+)\.(\w+)$")


def keeping_test(tree, span):
    """Whether a span names a test or check of the tree: None when it names none, else whether it exists."""
    m = TEST_SPAN.match(span)
    if m and m.group(2) not in FILE_EXTENSIONS:
        return m.group(0) in tree.gtests()
    if re.match(r"^(?:tools/)?check_\w+\.py$", span):
        return path_exists(tree, "", span)
    if re.match(r"^[A-Z]\w*Check$", span) or span in tree.ctests():
        return span in tree.ctests()
    return None


def claim_problems(tree, path, lines):
    """The bullets of the map's "does not do" section that name no test, or a test that is gone."""
    problems = []
    inside = False
    bullets = []
    for number, line in enumerate(lines, 1):
        if line.startswith("#"):
            inside = bool(CLAIM_SECTION.match(line))
            continue
        if not inside:
            continue
        if line.startswith("- "):
            bullets.append([number, line])
        elif line.strip() and bullets:
            bullets[-1][1] += " " + line.strip()
    for number, text in bullets:
        named = [(span, keeping_test(tree, span)) for span in SPAN.findall(text)]
        named = [(span, found) for span, found in named if found is not None]
        for span, found in named:
            if not found:
                problems.append(f"{path}:{number}: `{span}`: the test that keeps this claim true is gone")
        if not named:
            problems.append(f"{path}:{number}: a \"does not\" claim names no test or check that keeps it true")
    return problems


def check_map(tree, path):
    """Returns the problems of one map as "path:line: `span`: why" lines."""
    problems = []
    map_dir = os.path.dirname(path)
    with open(os.path.join(tree.root, path), encoding="utf-8") as f:
        lines = f.read().split("\n")
    fenced = False
    for number, line in enumerate(lines, 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        if line.count("`") % 2:
            problems.append(f"{path}:{number}: a code span breaks across lines")
            continue
        for m in SPAN.finditer(line):
            why = check_span(tree, map_dir, m.group(1))
            if why:
                problems.append(f"{path}:{number}: `{m.group(1)}`: {why}")
    problems.extend(claim_problems(tree, path, lines))
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description="Checks the names the maps give against the tree.")
    parser.add_argument("root", nargs="?", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--map", action="append", default=[], help="one more map to check")
    args = parser.parse_args(argv[1:])
    root = os.path.abspath(args.root)
    tree = Tree(root)
    maps = map_files(root) + [os.path.relpath(os.path.abspath(os.path.join(root, m)), root) for m in args.map]
    problems = []
    for path in maps:
        problems.extend(check_map(tree, path))
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} name(s) in the maps are not in the tree")
        return 1
    print(f"maps: every path and name in {len(maps)} map(s) is in the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
