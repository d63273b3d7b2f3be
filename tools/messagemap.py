#!/usr/bin/env python3
"""messagemap: every registered message name, who sends it and who handles it.

Messages travel by name (engine/kernel/tasks/MessageRegistrationService.h). The names are
registered from the game's catalogue (code/brantle/data/shared/ZNMessageCatalogue.cpp); code
sends and hears them through MessageNameHandle objects, ZNRegisterInterest and tables of names;
level scripts send them with SendMessage and its typed forms and handle the level-script events
as global functions; the menus' data banks post them as action strings ("FE.ChangeMenu$ZNFE.X");
peers and the platform reach the game through code that sends them (the input translation, the
fixed key mappings, the network's message execution), which the map marks as arriving from outside.
A level script may also send any rule message: the names in the tables of the services that carry
them out (the rule service, the match timers, the Grib manager) are mapped as offered to the level
script, less the names the untrusted-script deny list refuses outright and the player input those
tables hear; the check counts an offer as no sender (a name only offered needs an allow-list entry).

    messagemap.py map   [--source ROOT] [--markdown] [--output FILE]   the map, as text or markdown
    messagemap.py check [--source ROOT]                                 fails on a broken pairing

The check fails on a name that is handled but sent from nowhere (and does not arrive from
outside: menu data, the stock level scripts, peers, the platform) or only offered to level scripts by
the rule interface (no shipped script sends it), on a name that is sent but handled nowhere, and on a
name the code sends or handles that the program never registers. Each class has an allow-list in
tools/messagemap_allow.txt ("never-sent", "never-handled", "unregistered" entries) in which every
entry says why; an entry whose name is now sent or handled fails too, so the lists only shrink.
Names the catalogue keeps but nothing uses are listed by "map", not failed.

How the code is read. Every string literal that is a message name (or an action string whose
name is one) is a mention. A mention bound to an identifier (a handle, a named constant, a table
of names, a local variable, the return of a function) stands for that identifier's uses. Each use
is judged by the calls around it: an interest, a comparison of ids, ZefIsMessage or Equals makes
a handler; a broadcast, a post, a relay, a new message record or an input mapping makes a
sender; failing those, a table is judged by its name (kHandledNames, kInterestNames). A mention
the tool cannot judge is printed as "not judged" and counts as neither.

Exit status: 0 when the map holds no broken pairing, 1 when it does, 2 on a bad command line or
an unreadable tree.
"""
import argparse
import bisect
import os
import re
import sys

CATALOGUE = os.path.join("code", "brantle", "data", "shared", "ZNMessageCatalogue.cpp")
# The registered lists; the level script's events and timers are registered through these too.
REGISTERED_LISTS = ("kZNCoreMessageNames", "kZNFrontEndMessageNames", "kZNLobbyMessageNames",
                    "kZNNetworkMessageNames", "kZNOnlineLinkMessageNames")
SCRIPT_EVENTS = "kZNLevelScriptEvents"
SCRIPT_TIMERS = "kZNLevelScriptTimers"

CPP_FOLDERS = ("code", "engine")
CPP_SUFFIXES = (".cpp", ".h")
DATA_FOLDER = "Data"
LUA_SENDERS = ("SendMessage", "SendIntMessage", "SendFloatMessage", "SendStringMessage")
ACTION_SEPARATORS = "$#%^"

# Senders in these files carry something from outside the program into it.
OUTSIDE_CODE = (
    ("code/brantle/flow/InputTranslationService.cpp", "platform (input devices)"),
    ("code/brantle/flow/ControlGroupBuilders.cpp", "platform (fixed key mappings)"),
    ("code/brantle/net/NetMessageExecution.cpp",
     "peer (network message; its senders: code/brantle/net/NetMessageSenders.cpp)"),
    ("code/brantle/net/ReplayMessageStoreService.cpp", "peer (lock-step replay)"),
    ("code/brantle/net/", "peer or lobby (network)"),
    ("engine/platform/", "platform"),
    ("code/brantle/flow/ZNApplication", "platform (application window)"),
)

# The level script may send any message these tables carry out (its rule messages), except the
# ones the untrusted-script deny list refuses outright. Player input a table also hears is the
# platform's, not the script's.
SCRIPT_INTERFACE = (
    ("code/brantle/rules/GameLogicService.cpp", "kHandlers", "level script (rule message)"),
    ("code/brantle/rules/GameLogicEndOfGame.cpp", "kEndingNames", "level script (end of game)"),
    ("code/brantle/rules/TimerLogicEntity.cpp", "sHandled", "level script (timer message)"),
    ("code/brantle/grib/ZNGribManagerService.cpp", "kHandledNames", "level script (Grib manager message)"),
)
SCRIPT_DENIED = ("code/brantle/flow/FlowGameStartup.cpp", "kScriptDeniedMessages")
PLAYER_INPUT_PREFIX = "Input."
# How the tool marks a send the level-script interface offers (as opposed to a stock script's own).
SCRIPT_OFFER = "level script ("

# Calls whose name tells what a name given to them is for. Checked from the innermost call out.
HANDLE_CALLS = re.compile(r"Interest|IsMessage$|MessageIs|^Equals$|^Matches$|^Heard|^Handles?[A-Z]?|WhichInterest"
                          r"|^IsEvent|^Is[A-Z]\w*Message$")
SEND_CALLS = re.compile(r"Send|Broadcast|Post|Relay|NewMessage|Forward|^Record\w*Message$|^Mapped$|Mappings?$"
                        r"|^(Task|Int|Float|Pointer|Vector|TwoInt|TwoFloat|TwoText)Message$|^FixedMouseButton$"
                        r"|^FixedPadButton$|^MouseMovement$|^Comment$|^Notify|^Emit|SetActions$|^AppendWeaponMessage$")
# A message record declared with its id: "SomeMessage name(" before the '('.
RECORD_DECLARATION = re.compile(r"\b(\w*Message)\s+\w+\s*$")
# Any record declared with its arguments: "SomeRecord name(".
BUILT_RECORD = re.compile(r"(?<![\w:.>])([A-Z]\w*)\s+(\w+)\s*$")
# Arguments that name something other than a message: the input mapping a control looks up.
KEY_ARGUMENTS = {"Mapped": 2, "Control": 2}
# A statement that stores what follows its last plain '=' (T x = ..., x->y = ..., a[i] = ...).
ASSIGNMENT = re.compile(r"((?:\w+\s*(?:\.|->)\s*)*\w+)\s*(?:\[[^\]]*\]\s*)?(?<![=!<>])=(?!=)[^;]*$")
# Tables whose uses the tool cannot follow are judged by their names.
HANDLE_TABLE = re.compile(r"Interest|Handler|Handled|Heard|Hears|Listen")
SEND_TABLE = re.compile(r"Sent|Send|Post|Broadcast|Actions")
# Tables that only list names (what a level script may not send, what stays on this machine).
NAMES_ONLY_TABLE = re.compile(r"Denied|LocalOnly")
# Calls that only carry a name along: judged by what is around them.
NEUTRAL_CALLS = {"std::string", "string", "c_str", "XString", "GetName", "GetId", "static_cast", "const_cast",
                 "reinterpret_cast", "size_t", "uint16_t", "int16_t", "int32_t", "uint32_t", "ZNFindMessageId"}

# The allow-lists: a small data file next to the tool, one entry a line, "class NAME: why".
ALLOW_FILE = "messagemap_allow.txt"
ALLOW_CLASSES = ("never-sent", "never-handled", "unregistered")


def read_allow_lists(path):
    """{class: {name: why}} from the allow-list file; MapError on an entry without a reason."""
    lists = {kind: {} for kind in ALLOW_CLASSES}
    if not os.path.isfile(path):
        return lists
    for number, line in enumerate(read_text(path).splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = re.match(r"(\S+)\s+([^\s:]+):\s*(\S.*)$", line)
        if not m or m.group(1) not in lists:
            raise MapError("messagemap: %s:%d: not \"never-sent|never-handled|unregistered NAME: why\""
                           % (path, number))
        lists[m.group(1)][m.group(2)] = m.group(3)
    return lists


def allow_entry(entries, name):
    """The entry of an allow-list that covers NAME: the name itself, or a pattern whose '*' stands
    for any run of characters (a family of names that share one reason); None when none does."""
    if name in entries:
        return name
    for pattern in entries:
        if "*" in pattern and re.fullmatch(".*".join(re.escape(part) for part in pattern.split("*")), name):
            return pattern
    return None


class Mention:
    """One place a message name is sent or handled (or only named)."""

    def __init__(self, name, role, where, how):
        self.name = name
        self.role = role  # "send", "handle" or None
        self.where = where  # file:line
        self.how = how  # a few words: the call or the source kind

    def __repr__(self):
        return "%s %s %s (%s)" % (self.name, self.role, self.where, self.how)


# ---- C++ text ------------------------------------------------------------------------------------

STRING = r'"(?:[^"\\\n]|\\.)*"'
TOKEN = re.compile(STRING + r"|'(?:[^'\\\n]|\\.)*'|//[^\n]*|/\*.*?\*/", re.S)


def unescape(literal):
    body = literal[1:-1]
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), body)


def mask_cpp(text):
    """(masked, literals): comments blanked and literal contents hidden, line numbers kept;
    literals = [(start, text)] of every string literal (adjacent ones not joined)."""
    out, literals, last = [], [], 0
    for m in TOKEN.finditer(text):
        out.append(text[last:m.start()])
        token = m.group(0)
        if token.startswith("/"):
            out.append(re.sub(r"[^\n]", " ", token))
        else:
            if token.startswith('"'):
                literals.append((m.start(), unescape(token)))
            out.append(token[0] + re.sub(r"[^\n]", "_", token[1:-1]) + token[-1])
        last = m.end()
    out.append(text[last:])
    return "".join(out), literals


BLOCK_WORDS = {"else", "do", "try", "const", "override", "noexcept", "final", "namespace"}


TYPE_HEAD = re.compile(r"\b(struct|class|enum|union|namespace)\b")


def since_last(text, stops):
    """The text after the last of the stop characters."""
    return text[max(text.rfind(c) for c in stops) + 1:]


def is_block_brace(code, i):
    """Whether the '{' at i opens a block of statements rather than an initialiser."""
    before = code[max(0, i - 200):i].rstrip()
    if before.endswith(":") and re.search(r"\bfor\s*\(", since_last(before, ";{}")):
        return False  # a range-for over a braced list
    if not before or before[-1] in ");}:":
        return True
    word = re.search(r"(\w+)$", before[-30:])
    if word and word.group(1) in BLOCK_WORDS:
        return True
    return bool(TYPE_HEAD.search(since_last(before, ";{}()=")))


def is_type_or_namespace_brace(code, i):
    """Whether the block brace at i opens a namespace, a class or an enum (not a function's body)."""
    before = code[max(0, i - 200):i]
    return bool(re.search(r"\b(struct|class|enum|union|namespace)\b[^;{}()=]*$|\bextern\s*\"[^\"]*\"\s*$", before))


class Frame:
    def __init__(self, kind, name, pos):
        self.kind = kind  # "call" or "init"
        self.name = name
        self.pos = pos


HANDLE_DECLARATION = re.compile(r"\bMessageNameHandle\b\s*[&*]?\s*(?:const\s+)?(\w+)\s*([({;,=\[])")
SIGNIFICANT = re.compile(r"[()\[\]{};]")
OPENERS = {"(": ")", "[": "]", "{": "}"}


class Source:
    """A C++ file, masked, with its brackets matched once so that walking out of a statement
    skips whole bracketed parts."""

    def __init__(self, path, text):
        self.path = path
        self.text = text
        self._code = None

    def _prepare(self):
        self._code, self._literals = mask_cpp(self.text)
        code = self._code
        self.lines = [m.start() for m in re.finditer("\n", code)]
        self.sig = [m.start() for m in SIGNIFICANT.finditer(code)]
        self.match = {}
        stack = []
        for p in self.sig:
            c = code[p]
            if c in OPENERS:
                stack.append(p)
            elif c in ")]}":
                if stack and OPENERS[code[stack[-1]]] == c:
                    q = stack.pop()
                    self.match[p] = q
                    self.match[q] = p
        # The identifiers this file declares as message name handles (several to a declaration).
        self.handles = set()
        for m in HANDLE_DECLARATION.finditer(code):
            self.handles.add(m.group(1))
            if m.group(2) in "({":
                i = self.close_of(m.end() - 1) + 1
                while True:
                    more = re.match(r"\s*,\s*(\w+)\s*[({]", code[i:i + 200])
                    if not more:
                        break
                    self.handles.add(more.group(1))
                    i = self.close_of(i + more.end() - 1) + 1

    @property
    def code(self):
        if self._code is None:
            self._prepare()
        return self._code

    @property
    def literals(self):
        if self._code is None:
            self._prepare()
        return self._literals

    def code_handles(self):
        if self._code is None:
            self._prepare()
        return self.handles

    def line(self, pos):
        if self._code is None:
            self._prepare()
        return bisect.bisect_left(self.lines, pos) + 1

    def where(self, pos):
        return "%s:%d" % (self.path, self.line(pos))

    def close_of(self, opener):
        """The position of the bracket that closes the one at opener (the end for none)."""
        return self.match.get(opener, len(self.code) - 1)

    def frames_at(self, pos):
        """The calls and initialisers around pos, innermost first, and where the statement starts."""
        code = self.code
        frames = []
        k = bisect.bisect_left(self.sig, pos) - 1
        while k >= 0:
            i = self.sig[k]
            c = code[i]
            if c in ")]}":
                opener = self.match.get(i)
                if opener is None or (c == "}" and is_block_brace(code, opener)):
                    return frames, i + 1
                k = bisect.bisect_left(self.sig, opener) - 1
                continue
            if c == ";":
                return frames, i + 1
            if c == "(":
                frames.append(Frame("call", called_name(code, i), i))
            elif c == "{":
                if is_block_brace(code, i):
                    return frames, i + 1
                m = re.search(r"(\w+)\s*(?:\[[^\]]*\]\s*)*=?\s*$", code[max(0, i - 200):i])
                frames.append(Frame("init", m.group(1) if m else "", i))
            k -= 1
        return frames, 0

    def statement_end(self, pos):
        code = self.code
        k = bisect.bisect_left(self.sig, pos)
        while k < len(self.sig):
            i = self.sig[k]
            c = code[i]
            if c in OPENERS:
                if c == "{" and is_block_brace(code, i):
                    return i
                closer = self.match.get(i)
                if closer is None:
                    return len(code)
                k = bisect.bisect_left(self.sig, closer) + 1
                continue
            return i  # ';' or the closer of the container
        return len(code)

    def block_start(self, pos):
        """The '{' of the innermost block of statements that holds pos, or -1 at file level."""
        code = self.code
        k = bisect.bisect_left(self.sig, pos) - 1
        while k >= 0:
            i = self.sig[k]
            c = code[i]
            if c in ")]}" and i in self.match:
                k = bisect.bisect_left(self.sig, self.match[i]) - 1
                continue
            if c == "{" and is_block_brace(code, i):
                return i
            k -= 1
        return -1

    def function_body(self, pos):
        """The end of the function body that holds pos, or None at file level."""
        block, end = self.block_start(pos), None
        while block >= 0 and not is_type_or_namespace_brace(self.code, block):
            end = self.close_of(block)
            block = self.block_start(block)
        return end

    def function_of(self, pos):
        """The name of the function whose body holds pos, or None."""
        i = self.block_start(pos)
        while i >= 0:
            head = self.code[max(0, i - 300):i]
            m = re.search(r"(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?$", head)
            if m and m.group(1) not in ("if", "for", "while", "switch", "catch"):
                return m.group(1)
            i = self.block_start(i)
        return None

    def argument_index(self, call, pos):
        """Which argument (from 0) of the call whose '(' is at call holds pos."""
        index, depth = 0, 0
        for c in self.code[call + 1:pos]:
            if c in "([{":
                depth += 1
            elif c in ")]}":
                depth -= 1
            elif c == "," and depth == 0:
                index += 1
        return index

    def body_after(self, pos):
        """The end of the statement or block that follows pos (a loop's body after its ')')."""
        code = self.code
        i = pos
        while i < len(code) and code[i] in " \t\n":
            i += 1
        if i < len(code) and code[i] == ")":
            i += 1
        while i < len(code) and code[i] in " \t\n":
            i += 1
        if i < len(code) and code[i] == "{":
            return self.close_of(i)
        return self.statement_end(i)


CALLED = re.compile(r"((?:\w+\s*(?:::|\.|->)\s*)*\w+)$")


def called_name(code, i):
    """The name called by the '(' at i: an identifier, perhaps qualified, template arguments dropped."""
    stripped = code[max(0, i - 200):i].rstrip()
    while stripped.endswith(">"):
        level, j = 0, len(stripped) - 1
        while j >= 0:
            level += {">": 1, "<": -1}.get(stripped[j], 0)
            if level == 0:
                break
            j -= 1
        stripped = stripped[:j].rstrip()
    # Only the run of name characters at the end can hold the name: search that alone.
    k = len(stripped)
    while k > 0 and k > len(stripped) - 120 and (stripped[k - 1].isalnum() or stripped[k - 1] in "_:.>- \t\n"):
        k -= 1
    m = CALLED.search(stripped[k:])
    return re.sub(r"\s+", "", m.group(1)) if m else ""


# A function that returns a name and has more callers than this is not followed.
MOST_CALLERS = 40
INCLUDE = re.compile(r'#include\s*"([^"]+)"')
ACCESS_TAIL = re.compile(r"(?:\s*\[[^\]]*\]|\s*(?:\.|->)\s*\w+\b(?!\s*\())*")
CLOSING = re.compile(r"\s*\)")
CANDIDATE = re.compile(r'"([A-Za-z]\w*[.][^"\\\n]*)"')


class CppScanner:
    """Follows every mention of a message name to the places that send or handle it."""

    def __init__(self, sources, names):
        self.sources = sources
        self.by_path = {s.path: s for s in sources}
        self.names = names
        self.mentions = []
        self.unclassified = []
        self._words = None
        self.prefixes = {}
        for name in names:
            self.prefixes.setdefault(name.split(".")[0], []).append(name)
        self._followed = {}

    def including(self, header):
        """The sources that include the header (an index made on first use)."""
        if self._words is None:
            self._words = {}
            for source in self.sources:
                for found in INCLUDE.findall(source.text):
                    self._words.setdefault(found, []).append(source)
        return self._words.get(header, [])

    def name_of(self, text):
        """(name, is_action) of a literal that names a message, or None."""
        if text in self.names:
            return text, False
        cut = re.split("[" + re.escape(ACTION_SEPARATORS) + "]", text, maxsplit=1)
        if len(cut) == 2 and cut[0] in self.names:
            return cut[0], True
        return None

    def scan(self):
        for source in self.sources:
            if not self.may_mention(source):
                continue
            for start, text in source.literals:
                found = self.name_of(text)
                if found is None:
                    found = self.handle_name(source, start, text)
                if found is None:
                    self.composed(source, start, text)
                    continue
                name, is_action = found
                if is_action:
                    self.mentions.append(Mention(name, "send", source.where(start), "action string"))
                    continue
                roles = self.judge(source, start, len(text) + 2, depth=0, seen=set())
                if not roles:
                    self.unclassified.append(Mention(name, None, source.where(start), "not judged"))
                for role, where, how in roles:
                    self.mentions.append(Mention(name, role, where, how))
        return self.mentions

    def composed(self, source, start, text):
        """A name made of two literals of one call: Control(..., "Camera.RotateLeft", "Pressed", ...)
        or a loop's names with a call's suffixes."""
        if "." not in text or not any(n.startswith(text) for n in self.prefixes.get(text.split(".")[0], ())):
            return
        frames, _ = source.frames_at(start)
        if not frames:
            return
        call = next((f for f in frames if f.kind == "call" and f.name != "for"), None)
        loop = next((f for f in frames if f.kind == "call" and f.name == "for"), None)
        if call is None and loop is not None:
            # for (const char* name : {"Camera.RotateLeft", ...}) Control(..., name, "Pressed", ...)
            close = source.close_of(loop.pos)
            end = source.body_after(close)
            region = (close, end)
        elif call is not None:
            region = (call.pos, source.close_of(call.pos))
        else:
            return
        for other_start, suffix in source.literals:
            if region[0] < other_start < region[1] and text + suffix in self.names:
                name = text + suffix
                for role, where, how in self.judge(source, other_start, len(suffix) + 2, 0, set()):
                    self.mentions.append(Mention(name, role, source.where(start), how + " (composed)"))

    def may_mention(self, source):
        """A cheap look at the raw text: whether the file can hold a mention at all."""
        if any(word in source.text for word in ("MessageNameHandle", "ZNRegisterInterest", "ZNFindMessageId")):
            return True
        return any(self.name_of(m.group(1)) for m in CANDIDATE.finditer(source.text))

    def handle_name(self, source, start, text):
        """A literal given to a handle or an interest is a message name even when unregistered."""
        if not re.match(r"^[A-Za-z][\w.]*\.[\w.]+$", text):
            return None
        frames, _ = source.frames_at(start)
        if frames and frames[0].kind == "call":
            call = frames[0].name.split("::")[-1].split(".")[-1]
            if call in ("ZNRegisterInterest", "ZNFindMessageId", "MessageNameHandle") or \
                    self.is_handle(source, call):
                return text, False
        return None

    def is_handle(self, source, identifier):
        if identifier in source.code_handles():
            return True
        other = self.by_path.get(os.path.splitext(source.path)[0] + ".h")
        return bool(other and identifier in other.code_handles())

    # A use at [pos, pos + length): what it does with the name.
    def judge(self, source, pos, length, depth, seen):
        code = source.code
        frames, stmt_start = source.frames_at(pos)
        stmt_end = source.statement_end(pos + length)
        statement = code[stmt_start:stmt_end]
        where = source.where(pos)
        for n, frame in enumerate(frames):
            if frame.kind == "init" and n + 1 < len(frames) and frames[n + 1].kind == "call" and \
                    frames[n + 1].name == "for":
                # for (const T& each : {T{"Name", ...}, ...}): the loop variable's uses in the body.
                loop = re.search(r"(?:(\w+)|\[\s*(\w+)[^\]]*\])\s*:\s*$", code[frames[n + 1].pos + 1:frame.pos])
                if loop:
                    close = source.close_of(frames[n + 1].pos)
                    return self.follow(source, loop.group(1) or loop.group(2), close, depth, seen,
                                       scope=(close, source.body_after(close)))
            if frame.kind == "call":
                call = frame.name.split("::")[-1].split(".")[-1].split(">")[-1]
                if call == "MessageNameHandle" and re.search(r"[{(,=]\s*(?:\w+\s*::\s*)?MessageNameHandle\s*$",
                                                             code[max(0, frame.pos - 80):frame.pos]):
                    continue  # a handle made in place (a table's element): judged by what holds it
                if call == "MessageNameHandle" or (frame is frames[0] and self.is_handle(source, call)):
                    # MessageNameHandle x("Name") or a member m_X("Name"): the handle's uses.
                    ident = call if call != "MessageNameHandle" else self.declared_before(code, frame.pos)
                    return self.follow(source, ident, frame.pos, depth, seen)
                if call == "Init":
                    # handles[i].Init(name): the handles' uses.
                    owner = re.search(r"(\w+)\s*(?:\[[^\]]*\]\s*)?(?:\.|->)\s*Init\s*$",
                                      code[max(0, frame.pos - 100):frame.pos])
                    if owner:
                        return self.follow(source, owner.group(1), frame.pos, depth, seen)
                if call in KEY_ARGUMENTS and source.argument_index(frame.pos, pos) == KEY_ARGUMENTS[call]:
                    return [(None, where, "the input mapping's name, a key in the data")]
                if HANDLE_CALLS.search(call):
                    return [("handle", where, call)]
                if call.endswith("MessageId") and frame is frames[0]:
                    # GetLandMessageId(handle, &id): what is done with the id.
                    out = re.search(r",\s*&\s*(\w+)\s*$", code[frame.pos + 1:source.close_of(frame.pos)])
                    if out:
                        return self.follow(source, out.group(1), source.close_of(frame.pos), depth, seen)
                record = RECORD_DECLARATION.search(code[max(0, frame.pos - 120):frame.pos])
                if record:
                    # DamageImpulseMessage blow(id, ...): a message record built with the name's id.
                    return [("send", where, record.group(1))]
                built = BUILT_RECORD.search(code[max(0, frame.pos - 120):frame.pos])
                if built:
                    # DetailObjectSearch search(id, ...); ...SendMessage(&search): a record of another
                    # name, judged by the call it is handed to next.
                    after = code[source.close_of(frame.pos):source.close_of(frame.pos) + 300]
                    handed = re.search(r"([\w:]+)\s*\(\s*&\s*" + built.group(2) + r"\b", after)
                    if handed and SEND_CALLS.search(handed.group(1).split("::")[-1]):
                        return [("send", where, built.group(1))]
                if SEND_CALLS.search(call):
                    return [("send", where, call)]
                if call in ("for", "if", "while", "switch"):
                    # if (const int16_t id = handle.GetId(true); id != -1) { ...uses of id... }
                    stored = ASSIGNMENT.match(code[frame.pos + 1:pos])
                    if stored:
                        close = source.close_of(frame.pos)
                        return self.follow(source, stored.group(1).split(".")[-1].split(">")[-1], pos, depth, seen,
                                           scope=(pos, source.body_after(close)))
                    break
                if frame is frames[0]:
                    # A function of this file given the name: what it does with its parameter.
                    roles = self.follow_argument(source, call, source.argument_index(frame.pos, pos), depth, seen)
                    if roles:
                        return roles
                continue
            # An initialiser: the table (or the object) it builds.
            inner_of_table = n + 1 < len(frames) and frames[n + 1].kind == "init"
            if frame.name and frame.name not in ("return",) and not inner_of_table:
                outer = [f for f in frames if f.kind == "call" and f.pos < frame.pos]
                if not outer or outer[0].name in ("for", "if", "while", "switch"):
                    return self.follow_table(source, frame.name, frame.pos, depth, seen)
        prefix = code[stmt_start:pos]
        suffix = code[pos + length:stmt_end]
        if re.search(r"\bcase\s+[^:]*$", prefix):
            return [("handle", where, "case")]
        # A use followed by .Equals( or compared with an id.
        if re.match(r"\s*(?:\.|->)\s*Equals\s*\(", suffix):
            return [("handle", where, "Equals")]
        compared_after = re.match(r"\s*(?:(?:\.|->)\s*\w+\s*(?:\([^()]*\))?\s*)*(==|!=)", suffix)
        against_none = (re.search(r"-\s*1\s*(==|!=)\s*$", prefix) or
                        (compared_after and re.match(r"\s*-\s*1\b", suffix[compared_after.end():])))
        if (re.search(r"(==|!=)\s*$", prefix) or compared_after) and not against_none:
            # (an id checked against -1 only asks whether the name is registered)
            if re.search(r"GetId|[Ii]d\b|message|Message", statement):
                return [("handle", where, "id comparison")]
            # A literal compared with a text is a dispatch on the name; a followed name only when
            # the statement says it compares names.
            if depth == 0 or re.search(r"strcmp|\bname\s*[!=]=|[!=]=\s*name\b", statement):
                return [("handle", where, "name comparison")]
        # A use read through the handle: x.GetId(...) or x.GetName() inside a call judged above.
        if re.search(r"\breturn\b", prefix):
            function = source.function_of(pos)
            if function:
                return self.follow_function(source, function, depth, seen)
        assigned = ASSIGNMENT.search(prefix)
        if assigned:
            target = re.split(r"\.|->", re.sub(r"\s+", "", assigned.group(1)))[-1]
            declared = re.search(r"[\w>*&]\s+" + re.escape(assigned.group(1)) + r"\s*(?:\[[^\]]*\]\s*)?=", prefix)
            outer = None if declared else source.function_body(pos)
            # A variable set in a branch (case X: cue = &handle;) is used after the branch.
            return self.follow(source, target, pos, depth, seen, scope=(pos, outer) if outer else None)
        loop = re.search(r"\bfor\s*\(\s*[^;:()]*?(\w+)\s*:\s*$", prefix)
        if loop:
            return self.follow(source, loop.group(1), pos, depth, seen, scope=(pos, source.body_after(pos + length)))
        # A name a message handler mentions is a name it handles (a dispatch on the interest).
        if re.match(r"Handle\w*Message$|HandleNamed$", source.function_of(pos) or ""):
            return [("handle", where, "in " + source.function_of(pos))]
        return []

    @staticmethod
    def declared_before(code, pos):
        m = re.search(r"(\w+)\s*$", code[max(0, pos - 200):pos])
        return m.group(1) if m else ""

    def follow_argument(self, source, function, index, depth, seen):
        """What a function defined in this file does with its parameter at the index."""
        if depth > 4 or not re.match(r"\w+$", function) or function in NEUTRAL_CALLS:
            return []
        code = source.code
        roles = []
        for m in re.finditer(r"(?<![\w.>])(?:\w+\s*::\s*)?" + re.escape(function) + r"\s*\(", code):
            close = source.close_of(m.end() - 1)
            body = re.match(r"\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?\{", code[close + 1:close + 80])
            if not body:
                continue
            parameters = split_arguments(code[m.end():close])
            if index >= len(parameters):
                continue
            name = re.search(r"(\w+)\s*(?:=[^,]*)?$", parameters[index].strip())
            if not name:
                continue
            start = close + 1 + body.end() - 1
            roles.extend(self.follow(source, name.group(1), start, depth + 1, seen,
                                     scope=(start, source.close_of(start))))
        return roles

    def follow_table(self, source, ident, bound_at, depth, seen):
        """A table of names: what its uses do, or failing that what its name says it holds."""
        roles = self.follow(source, ident, bound_at, depth, seen)
        if roles:
            return roles
        where = source.where(bound_at)
        if NAMES_ONLY_TABLE.search(ident):
            return [(None, where, "table " + ident)]
        if HANDLE_TABLE.search(ident):
            return [("handle", where, "table " + ident)]
        if SEND_TABLE.search(ident):
            return [("send", where, "table " + ident)]
        return []

    def follow(self, source, ident, bound_at, depth, seen, scope=None):
        """What the uses of an identifier do: in its block for a local, in the file (and for a
        name a header declares, in every file that includes it) otherwise."""
        if not ident or depth > 4 or (source.path, ident, bound_at) in seen:
            return []
        key = (source.path, ident, bound_at, scope)
        if key not in self._followed:
            self._followed[key] = self._follow(source, ident, bound_at, depth, seen, scope)
        return self._followed[key]

    def _follow(self, source, ident, bound_at, depth, seen, scope):
        seen = seen | {(source.path, ident, bound_at)}
        code = source.code
        places = []
        if scope is None:
            block = source.block_start(bound_at)
            if block >= 0 and not is_type_or_namespace_brace(source.code, block):
                scope = (bound_at, source.close_of(block))
        if scope is not None:
            places.append((source, scope))
        else:
            places.append((source, (0, len(code))))
            places.extend((other, (0, len(other.code))) for other in self.sharing(source, ident))
        roles = []
        pattern = re.compile(r"(?<![\w.>])" + re.escape(ident) + r"\b(?!\s*::)")
        for where_source, (first, last) in places:
            for m in pattern.finditer(where_source.code, first, last):
                if where_source is source and m.start() <= bound_at <= m.end():
                    continue
                if where_source is source and scope is None and self.is_definition(where_source.code, m):
                    continue
                # A table's element or a member: judge the whole access.
                end = m.end()
                tail = ACCESS_TAIL.match(where_source.code, end)
                end = tail.end() if tail else end
                # A range-for over the table binds its element to the loop variable.
                head = where_source.code[max(0, m.start() - 200):m.start()]
                loop = re.search(r"\bfor\s*\(\s*[^;:()]*?(\w+)\s*:\s*(?:&\s*)?$", head)
                if loop and CLOSING.match(where_source.code, end):
                    body = (end, where_source.body_after(end))
                    roles.extend(self.follow(where_source, loop.group(1), end, depth + 1, seen, scope=body))
                    continue
                roles.extend(self.judge(where_source, m.start(), end - m.start(), depth + 1, seen))
        return roles

    @staticmethod
    def is_definition(code, m):
        """Whether this mention declares the identifier rather than uses it."""
        before = code[max(0, m.start() - 120):m.start()]
        after = code[m.end():m.end() + 3]
        return bool(re.search(r"\b(extern|MessageNameHandle|char|auto|XString|string)\b[\w\s*&]*$", before)
                    and not re.search(r"[(,]\s*$", before)) or bool(
            re.search(r"\bconst\s*$", before) and re.match(r"\s*\[", after))

    def sharing(self, source, ident):
        """The other files that may use a name this file's header declares (or an extern)."""
        word = re.compile(r"\b" + re.escape(ident) + r"\b")
        stem = os.path.splitext(source.path)[0]
        header = source if source.path.endswith(".h") else self.by_path.get(stem + ".h")
        if header is None or (header is not source and not word.search(header.text)):
            if not re.search(r"\bextern\b[^;]*\b" + re.escape(ident) + r"\b", source.text):
                return []
            header = source
        candidates = self.including(header.path) + [header]
        return [other for other in candidates
                if other is not source and ident in other.text and word.search(other.text)]

    def follow_function(self, source, function, depth, seen):
        """What the callers of a function that returns a name do with it."""
        if depth > 4 or ("function", function) in seen:
            return []
        key = ("function", function)
        if key not in self._followed:
            self._followed[key] = self._follow_function(function, depth, seen | {key})
        return self._followed[key]

    def _follow_function(self, function, depth, seen):
        roles = []
        pattern = re.compile(r"(?<![\w.>])" + re.escape(function) + r"\s*\(")
        calls = [(other, m) for other in self.sources if function in other.text for m in pattern.finditer(other.code)]
        if len(calls) > MOST_CALLERS:
            return roles  # a general function, not one that hands out a message name
        for other, m in calls:
            if re.search(r"\b(const\s+)?char\s*\*\s*(const\s*)?$|\w\s+$", other.code[max(0, m.start() - 40):m.start()]):
                continue  # the declaration or definition
            end = other.close_of(m.end() - 1) + 1
            roles.extend(self.judge(other, m.start(), end - m.start(), depth + 1, seen))
        return roles


def split_arguments(text):
    """The arguments of a call or the parameters of a definition, split at the top-level commas."""
    parts, depth, last = [], 0, 0
    for i, c in enumerate(text):
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[last:i])
            last = i + 1
    parts.append(text[last:])
    return parts


def balanced(code, start):
    """The text from the bracket at start to its match."""
    depth = 0
    for i in range(start, len(code)):
        depth += {"(": 1, "[": 1, "{": 1, ")": -1, "]": -1, "}": -1}.get(code[i], 0)
        if depth == 0:
            return code[start:i + 1]
    return code[start:]


# ---- the catalogue ---------------------------------------------------------------------------------

def catalogue(root):
    """{list name: [names]} of the catalogue's arrays, or None when the tree has no catalogue."""
    path = os.path.join(root, CATALOGUE)
    if not os.path.isfile(path):
        return None
    code, literals = mask_cpp(read_text(path))
    lists = {}
    for m in re.finditer(r"\b(k\w+)\s*\[[^\]]*\]\s*=\s*\{", code):
        end = m.end() - 1 + len(balanced(code, m.end() - 1))
        lists[m.group(1)] = [text for start, text in literals if m.end() <= start < end]
    return lists


def table_names(root, path, table):
    """[(name, line)] of the string literals in the array TABLE of the C++ file PATH ([] when absent)."""
    full = os.path.join(root, path)
    if not os.path.isfile(full):
        return []
    text = read_text(full)
    code, literals = mask_cpp(text)
    m = re.search(r"\b" + re.escape(table) + r"\s*\[[^\]]*\]\s*=\s*\{", code)
    if not m:
        return []
    end = m.end() - 1 + len(balanced(code, m.end() - 1))
    return [(name, code.count("\n", 0, start) + 1) for start, name in literals if m.end() <= start < end]


def script_interface(root, names):
    """Mentions of the messages a level script may send through the rule interface."""
    deny_list = table_names(root, *SCRIPT_DENIED)
    denied = {entry for entry, _ in deny_list if "," not in entry}
    mentions = []
    # A deny rule on an argument ("Camera.Disable,Track") lets the script send the name with any other.
    for entry, line in deny_list:
        name = entry.split(",", 1)[0]
        if "," in entry and name in names and name not in denied:
            mentions.append(Mention(name, "send", "%s:%d" % (SCRIPT_DENIED[0], line),
                                    "level script (sent with an argument the deny list checks)"))
    for path, table, kind in SCRIPT_INTERFACE:
        for name, line in table_names(root, path, table):
            if name in names and name not in denied and not name.startswith(PLAYER_INPUT_PREFIX):
                mentions.append(Mention(name, "send", "%s:%d" % (path, line), kind))
    return mentions


# ---- scripts and data ------------------------------------------------------------------------------

LUA_STRING = r"\"(?:[^\"\\\n]|\\.)*\"|'(?:[^'\\\n]|\\.)*'"


def strip_lua_comments(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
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


def scan_lua(path, text, events):
    """Mentions of a level script: its literal sends and its event handlers."""
    code = strip_lua_comments(text)
    mentions = []
    for m in re.finditer(r"(?<![\w.:])(" + "|".join(LUA_SENDERS) + r")\s*\(\s*(" + LUA_STRING + r")", code):
        mentions.append(Mention(unescape(m.group(2)), "send", "%s:%d" % (path, code.count("\n", 0, m.start()) + 1),
                                "level script " + m.group(1)))
    by_function = {event.replace(".", "_"): event for event in events}
    for m in re.finditer(r"(?m)^[ \t]*function\s+(\w+)\s*\(", code):
        event = by_function.get(m.group(1))
        if event:
            mentions.append(Mention(event, "handle", "%s:%d" % (path, code.count("\n", 0, m.start()) + 1),
                                    "level script function " + m.group(1)))
    return mentions


def scan_xml(path, text, names):
    """Mentions of a data bank: the menus' action strings. (An input mapping's <Message> names the
    mapping that code looks up; the messages it sends are the code's.)"""
    mentions = []
    line, counted = 1, 0
    for m in re.finditer(r"<(Messages_\w+)>([^<]*)</\1>", text):
        line += text.count("\n", counted, m.start())
        counted = m.start()
        value = m.group(2).strip()
        value = value.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')
        name = re.split("[" + re.escape(ACTION_SEPARATORS) + "]", value, maxsplit=1)[0]
        if not name:
            continue
        how = "menu data " + m.group(1)
        mentions.append(Mention(name, "send", "%s:%d" % (path, line), how))
    return mentions


# ---- the map ---------------------------------------------------------------------------------------

LIST_INTEREST = re.compile(r"\bZNRegisterInterest\s*\([^;]*?\b(" + "|".join(REGISTERED_LISTS) + r")\s*\[")


class MessageMap:
    def __init__(self, root, allow_path=None):
        self.root = root
        self.allowed = read_allow_lists(allow_path or os.path.join(root, "tools", ALLOW_FILE))
        lists = catalogue(root)
        if lists is None:
            raise MapError("messagemap: %s holds no message catalogue (%s)" % (root, CATALOGUE))
        self.registered = []
        for key in REGISTERED_LISTS:
            self.registered.extend(lists.get(key, []))
        self.events = lists.get(SCRIPT_EVENTS, [])
        self.timers = lists.get(SCRIPT_TIMERS, [])
        names = set(self.registered) | set(self.events) | set(self.timers)
        sources = []
        for top in CPP_FOLDERS:
            for folder, dirs, files in os.walk(os.path.join(root, top)):
                dirs.sort()
                for name in sorted(files):
                    path = os.path.join(folder, name)
                    relative = os.path.relpath(path, root).replace(os.sep, "/")
                    if name.endswith(CPP_SUFFIXES) and relative != CATALOGUE.replace(os.sep, "/"):
                        sources.append(Source(relative, read_text(path)))
        scanner = CppScanner(sources, names)
        self.mentions = scanner.scan()
        self.unclassified = scanner.unclassified
        for folder, dirs, files in os.walk(os.path.join(root, DATA_FOLDER)):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                if name.endswith(".lua"):
                    self.mentions.extend(scan_lua(relative, read_text(path), self.events))
                elif name.endswith(".xml"):
                    self.mentions.extend(scan_xml(relative, read_text(path), names))
        self.mentions.extend(script_interface(root, names))
        # A catalogue list whose names a service hears one by one: "ZNRegisterInterest(this, list[k], ...)".
        for source in sources:
            for m in LIST_INTEREST.finditer(source.text):
                line = source.text.count("\n", 0, m.start()) + 1
                for name in lists.get(m.group(1), []):
                    self.mentions.append(Mention(name, "handle", "%s:%d" % (source.path, line),
                                                 "interest in each name of " + m.group(1)))
        # The script service hears every event for the level scripts and sends the timers itself.
        for event in self.events:
            self.mentions.append(Mention(event, "handle", CATALOGUE.replace(os.sep, "/"),
                                         "level-script event (XScriptService calls its function)"))
        for timer in self.timers:
            self.mentions.append(Mention(timer, "send", CATALOGUE.replace(os.sep, "/"),
                                         "level-script timer (StartTimer)"))
            self.mentions.append(Mention(timer, "handle", CATALOGUE.replace(os.sep, "/"),
                                         "level-script timer (XScriptService)"))

    def entries(self):
        """name -> {"send", "handle", "named" (listed only), "unjudged": [Mention]}"""
        table = {}
        for name in list(self.registered) + [m.name for m in self.mentions + self.unclassified]:
            table.setdefault(name, {"send": [], "handle": [], "named": [], "unjudged": []})
        seen = set()
        for mention in self.mentions:
            key = (mention.name, mention.role, mention.where, mention.how)
            if key in seen:
                continue
            seen.add(key)
            table[mention.name][mention.role or "named"].append(mention)
        for mention in self.unclassified:
            table[mention.name]["unjudged"].append(mention)
        return table

    @staticmethod
    def outside(mention):
        """How a sender brings the message in from outside the program, or None."""
        if mention.how.startswith("menu data"):
            return "menu data"
        if mention.how.startswith("level script ("):
            return mention.how
        if mention.how.startswith("level script"):
            return "level script"
        if mention.how == "input mapping data":
            return "platform (input mapping data)"
        for prefix, kind in OUTSIDE_CODE:
            if mention.where.startswith(prefix):
                return kind
        return None

    def problems(self):
        table = self.entries()
        registered = set(self.registered)
        never_sent = self.allowed["never-sent"]
        never_handled = self.allowed["never-handled"]
        unregistered = self.allowed["unregistered"]
        found = []
        needed = set()  # (class, entry) pairs some name still needs
        for name, entry in sorted(table.items()):
            # A name only the level-script interface offers has no sender the game ships: no code,
            # no menu and no stock script sends it.
            offered = bool(entry["send"]) and all(m.how.startswith(SCRIPT_OFFER) for m in entry["send"])
            if entry["handle"] and (not entry["send"] or offered):
                key = allow_entry(never_sent, name)
                if key is None:
                    what = "only offered to level scripts (no code, menu or stock script sends it)" if offered \
                        else "sent from nowhere"
                    found.append("%s: \"%s\" is handled but %s" % (entry["handle"][0].where, name, what))
                needed.add(("never-sent", key))
            if entry["send"] and not entry["handle"]:
                key = allow_entry(never_handled, name)
                if key is None:
                    found.append("%s: \"%s\" is sent but handled nowhere" % (entry["send"][0].where, name))
                needed.add(("never-handled", key))
            used = entry["send"] + entry["handle"]
            code_uses = [m for m in used if not m.where.startswith(CATALOGUE.replace(os.sep, "/"))]
            if code_uses and name not in registered and name not in unregistered:
                found.append("%s: \"%s\" is used but the program does not register it" % (code_uses[0].where, name))
        for kind, role, other in (("never-sent", "send", "handle"), ("never-handled", "handle", "send")):
            for name, why in sorted(self.allowed[kind].items()):
                if (kind, name) in needed:
                    continue
                entry = table.get(name, {})
                if "*" in name:
                    state = "matches no name that needs it"
                elif entry.get(role):
                    state = "is %s now" % ("sent" if role == "send" else "handled")
                else:
                    state = "is %s nowhere now" % ("handled" if other == "handle" else "sent")
                found.append("allow-list: \"%s\" %s; drop its %s entry (%s)" % (name, state, kind, why))
        return found

    def render(self, markdown):
        table = self.entries()
        out = []
        if markdown:
            out.append("# Message map")
            out.append("")
            out.append("Made by `tools/messagemap.py map --markdown`; do not edit by hand.")
            out.append("")
            out.append("Names arriving from peers come in net messages; who may send each net message, and when, is "
                       "the table in `code/brantle/net/NetMessageSenders.cpp`.")
            out.append("")
        unused = []
        for name in sorted(table):
            entry = table[name]
            if not entry["send"] and not entry["handle"]:
                unused.append(name)
                continue
            outside = sorted({kind for kind in (self.outside(m) for m in entry["send"]) if kind})
            notes = []
            for kind, title in (("never-sent", "never sent: "), ("never-handled", "never handled: ")):
                key = allow_entry(self.allowed[kind], name)
                if key is not None:
                    notes.append(title + self.allowed[kind][key])
            if markdown:
                out.append("## %s" % name)
                out.append("")
                for role, title in (("send", "sent by"), ("handle", "handled by")):
                    if not entry[role]:
                        out.append("- %s: nothing" % title)
                    for mention in entry[role]:
                        out.append("- %s: `%s` (%s)" % (title, mention.where, mention.how))
                if outside:
                    out.append("- arrives from outside: %s" % ", ".join(outside))
                for note in notes:
                    out.append("- %s" % note)
                out.append("")
            else:
                out.append(name)
                for role, title in (("send", "sent by   "), ("handle", "handled by")):
                    if not entry[role]:
                        out.append("  %s nothing" % title)
                    for mention in entry[role]:
                        out.append("  %s %s (%s)" % (title, mention.where, mention.how))
                if outside:
                    out.append("  outside    %s" % ", ".join(outside))
                for note in notes:
                    out.append("  note       %s" % note)
        if markdown:
            out.append("## Registered, neither sent nor handled")
            out.append("")
            out.extend("- %s" % name for name in unused)
            out.append("")
            if self.unclassified:
                out.append("## Mentions the tool could not judge")
                out.append("")
                out.extend("- `%s` %s" % (m.where, m.name) for m in self.unclassified)
                out.append("")
        else:
            out.append("")
            out.append("registered, neither sent nor handled:")
            out.extend("  " + name for name in unused)
            for mention in self.unclassified:
                out.append("unclassified %s %s" % (mention.where, mention.name))
        return "\n".join(out) + "\n"


class MapError(Exception):
    pass


def read_text(path):
    """A source or data file's text; MapError when it cannot be read."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError as error:
        raise MapError("messagemap: cannot read %s: %s" % (path, error))


def main(argv):
    parser = argparse.ArgumentParser(description="Who sends and who handles every message name.")
    parser.add_argument("command", choices=("map", "check"))
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="the source tree (default: the one holding this tool)")
    parser.add_argument("--markdown", action="store_true", help="map: write markdown instead of text")
    parser.add_argument("--output", help="map: write the map to this file instead of printing it")
    parser.add_argument("--allow", help="the allow-list file (default: tools/%s of the source tree)" % ALLOW_FILE)
    args = parser.parse_args(argv)
    if not os.path.isdir(os.path.join(args.source, "code")):
        print("messagemap: %s holds no code folder" % args.source, file=sys.stderr)
        return 2
    try:
        messages = MessageMap(args.source, args.allow)
    except MapError as error:
        print(error, file=sys.stderr)
        return 2
    if args.command == "map":
        text = messages.render(args.markdown)
        if args.output:
            # Whole or nothing: a half-written map is never left behind.
            temporary = args.output + ".tmp"
            try:
                with open(temporary, "w", encoding="utf-8") as f:
                    f.write(text)
                os.replace(temporary, args.output)
            except OSError as error:
                print("messagemap: cannot write %s: %s" % (args.output, error), file=sys.stderr)
                return 2
        else:
            sys.stdout.write(text)
        return 0
    problems = messages.problems()
    for mention in messages.unclassified:
        print("note: not judged: %s \"%s\"" % (mention.where, mention.name))
    for line in problems:
        print(line)
    table = messages.entries()
    print("messagemap: %d names, %d sent, %d handled, %d problems" %
          (len(table), sum(1 for e in table.values() if e["send"]),
           sum(1 for e in table.values() if e["handle"]), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
