#!/usr/bin/env python3
"""The built game program holds every class the engine's and the game's sources register.

Classes queue themselves for registration from static objects that nothing names, so a program
that dropped an object file would silently lose its classes. This reads the class objects the
program holds (`nm`) and compares them with the classes the sources implement.

Usage: class_table_test.py SOURCE_ROOT PROGRAM RUNTIME_ONLY_PROGRAM
"""
import os
import re
import subprocess
import sys
import unittest

# Engine classes, and the game records that declare their fields in one table.
IMPLEMENT = re.compile(r"^\s*(?:ZEF_IMPLEMENT_[A-Z_]*|ZN_IMPLEMENT_RECORD)\(\s*(\w+)", re.M)


def registered_in_sources(root):
    names = set()
    for top in ("engine", "code"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith(".cpp"):
                    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                        names.update(IMPLEMENT.findall(f.read()))
    return names


def held_by_program(program):
    out = subprocess.run(["nm", "-C", "--defined-only", program], check=True, capture_output=True, text=True).stdout
    return {m.group(1) for m in re.finditer(r" (\w+)::sClass$", out, re.M)}


class ClassTableTest(unittest.TestCase):
    root = None
    program = None
    runtime_program = None

    def test_program_holds_every_registered_class(self):
        sources = registered_in_sources(self.root)
        self.assertGreater(len(sources), 200, "the scan found the registration macros")
        missing = sorted(sources - held_by_program(self.program))
        self.assertEqual(missing, [], "classes registered by the sources but left out of the program")

    def test_a_program_without_the_scene_library_misses_its_classes(self):
        # The comparison notices left-out classes: a runtime-only program lacks the scene's.
        missing = registered_in_sources(self.root) - held_by_program(self.runtime_program)
        self.assertIn("XAlphaTest", missing)
        self.assertNotIn("XContainer", missing)


if __name__ == "__main__":
    ClassTableTest.root, ClassTableTest.program, ClassTableTest.runtime_program = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1], verbosity=2)
