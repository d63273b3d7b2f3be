#!/usr/bin/env python3
"""The message cast check: the tree passes, and planted old ways of reading a record are named by file and line."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_message_casts  # noqa: E402

SCRIPT = os.path.join(ROOT, "tools", "check_message_casts.py")

RECORDS_HEADER = """#pragma once
class TaskMessage
{
public:
    explicit TaskMessage(unsigned short id) : m_Id(id) {}
    virtual ~TaskMessage() = default;
    unsigned short m_Id;
};
class IntMessage : public TaskMessage
{
public:
    IntMessage(unsigned short id, int value) : TaskMessage(id), m_Value(value) {}
    int GetValue() const { return m_Value; }
    int m_Value;
};
class PointerMessage : public TaskMessage
{
public:
    PointerMessage(unsigned short id, unsigned long value) : TaskMessage(id), m_Value(value) {}
    unsigned long GetValue() const { return m_Value; }
    unsigned long m_Value;
};
// Derived from a record, named otherwise: a record all the same.
class SearchRequest : public PointerMessage
{
public:
    SearchRequest(unsigned short id) : PointerMessage(id, 0) {}
    const SearchRequest* Self() const { return static_cast<const SearchRequest*>(this); }
    bool Same(const TaskMessage* other) const;
};
"""

# A record's own definition may cast to itself: not reported.
OWN_DEFINITION = """#include "engine/kernel/tasks/TaskMessage.h"

bool SearchRequest::Same(const TaskMessage* other) const
{
    return dynamic_cast<const SearchRequest*>(other) == this;
}
"""

ACCESSOR = """#include "engine/kernel/tasks/TaskMessage.h"

const char* ZefMessageText(const TaskMessage* message)
{
    return reinterpret_cast<const char*>(static_cast<const PointerMessage*>(message)->GetValue());
}
"""

# Each old form on a line of its own; the line numbers are what the check must name.
HANDLER_LINES = [
    ('#include "engine/kernel/tasks/TaskMessage.h"', False),
    ("", False),
    ("void Handle(TaskMessage* message, void* raw)", False),
    ("{", False),
    ("    int a = static_cast<IntMessage*>(message)->GetValue();", True),
    ("    const auto* b = dynamic_cast<const PointerMessage*>(message);", True),
    ('    const char* c = reinterpret_cast<const char*>(b->GetValue());', True),
    ("    const IntMessage& d = static_cast<const IntMessage&>(*message);", True),
    ("    int e = ((IntMessage*)message)->m_Value;", True),
    ("    SearchRequest* f = reinterpret_cast<SearchRequest *>(raw);", True),
    ("    TaskMessage* g = (TaskMessage*) raw;", True),
    ("    // static_cast<IntMessage*>(message) in a comment", False),
    ('    const char* h = "dynamic_cast<IntMessage*>(message)";', False),
    ("    int i = ZefMessageInt(message, 0);", False),
    ("}", False),
    ("", False),
    ("void Declared(TaskMessage*) override;", False),
    ("int Sized() { return sizeof(IntMessage*); }", False),
]


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def run(root, *folders):
    return subprocess.run([sys.executable, SCRIPT, root, *folders], capture_output=True, text=True)


class MessageCastCheckTest(unittest.TestCase):
    def test_the_tree_passes(self):
        result = run(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_planted_old_forms_are_named_by_file_and_line(self):
        with tempfile.TemporaryDirectory() as tmp:
            write(tmp, "engine/kernel/tasks/TaskMessage.h", RECORDS_HEADER)
            write(tmp, "engine/kernel/tasks/SearchRequest.cpp", OWN_DEFINITION)
            write(tmp, "engine/kernel/tasks/MessagePayload.cpp", ACCESSOR)
            write(tmp, "code/brantle/hud/Handler.cpp", "\n".join(line for line, _ in HANDLER_LINES) + "\n")
            write(tmp, "tools/brantlematch/Observer.cpp", HANDLER_LINES[0][0] + "\nint X(TaskMessage* m)\n{\n"
                  "    return static_cast<IntMessage*>(m)->GetValue();\n}\n")
            result = run(tmp)
            self.assertEqual(result.returncode, 1, result.stdout)
            reported = [":".join(line.split(":")[:2]) for line in result.stdout.splitlines()]
            expected = [f"code/brantle/hud/Handler.cpp:{n}" for n, (_, bad) in enumerate(HANDLER_LINES, 1) if bad]
            expected.append("tools/brantlematch/Observer.cpp:4")
            self.assertEqual(sorted(reported), sorted(expected), result.stdout)
            self.assertIn("read the record through engine/kernel/tasks/MessagePayload.h", result.stdout)

            # Given folders, only they are checked; the record names still come from the whole tree.
            only = run(tmp, "tools")
            self.assertEqual(only.returncode, 1)
            self.assertEqual([":".join(line.split(":")[:2]) for line in only.stdout.splitlines()],
                             ["tools/brantlematch/Observer.cpp:4"])
            self.assertEqual(run(tmp, "engine").returncode, 0)
            self.assertEqual(run(tmp, "engine", "code/brantle/nowhere").returncode, 2)

    def test_record_types_are_collected_from_names_and_bases(self):
        code = check_message_casts.strip_comments_and_strings(RECORDS_HEADER + "struct StoredMessage;\n"
                                                              "enum class MenuMessage : int { A };\n"
                                                              "class Unrelated : public Other {};\n")
        records = check_message_casts.record_types([code])
        self.assertTrue({"TaskMessage", "IntMessage", "PointerMessage", "SearchRequest", "StoredMessage"} <= records)
        self.assertNotIn("MenuMessage", records)
        self.assertNotIn("Unrelated", records)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
