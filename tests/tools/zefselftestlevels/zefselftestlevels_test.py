#!/usr/bin/env python3
"""The self-test's level maker: every line of the shipped list becomes a level zeflevel accepts
(its files written in the folder); a broken list is refused with where and why and writes nothing;
random damage to a good list never crashes the reader.

Usage: zefselftestlevels_test.py SOURCE_ROOT
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = None


class ZefSelfTestLevelsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, os.path.join(ROOT, "tools"))
        global zefselftestlevels, zeflevel
        import zefselftestlevels
        import zeflevel
        cls.list_path = os.path.join(ROOT, "Data", "Maps", "SelfTest", "Levels.txt")

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def run_tool(self, *args):
        return subprocess.run([sys.executable, os.path.join(ROOT, "tools", "zefselftestlevels.py")] + list(args),
                              capture_output=True, text=True)

    def test_every_shipped_level_is_a_level_of_the_standard_form(self):
        with open(self.list_path) as f:
            levels = zefselftestlevels.read(f.read())
        self.assertEqual(len(levels), 69)
        for level in levels:
            described = zeflevel.read(zefselftestlevels.description(level))
            zeflevel.landscape(described)
            self.assertEqual(described.name, level[0])
        result = self.run_tool("level", self.list_path, "Tutorial1", self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(self.folder)), ["Tutorial1.hmp", "Tutorial1.xan", "Tutorial1.xan.xml"])
        names = self.run_tool("names", self.list_path)
        self.assertEqual(names.stdout.split(), [level[0] for level in levels])
        self.assertEqual(self.run_tool("theme", self.list_path, "DoomCanyon").stdout.strip(), "WILDWEST")

    def test_a_broken_list_is_refused_with_where_and_why_and_writes_nothing(self):
        cases = [
            ("A CAMELOT hill 6\n", "line 1"),
            ("A CAMELOT hill 6 200 9\n", "line 1"),
            ("A/B CAMELOT hill 6 200\n", "no level name"),
            ("A MOON hill 6 200\n", "theme"),
            ("A CAMELOT cube 6 200\n", "shape"),
            ("A CAMELOT hill 3 200\n", "height"),
            ("A CAMELOT hill 13 200\n", "height"),
            ("A CAMELOT hill -6 200\n", "height"),
            ("A CAMELOT hill 6 159\n", "distance"),
            ("A CAMELOT hill 6 1e9\n", "distance"),
            ("A CAMELOT hill 6 200\nA ARABIAN flat 4 160\n", "twice"),
            ("# only a comment\n", "no level"),
            ("", "no level"),
        ]
        for text, why in cases:
            with self.subTest(text=text):
                with self.assertRaises(zefselftestlevels.ListError) as refused:
                    zefselftestlevels.read(text)
                self.assertIn(why, str(refused.exception))
        path = os.path.join(self.folder, "list.txt")
        with open(path, "w") as f:
            f.write("A MOON hill 6 200\n")
        result = self.run_tool("level", path, "A", self.folder)
        self.assertEqual(result.returncode, 2)
        self.assertIn("line 1", result.stderr)
        self.assertEqual(os.listdir(self.folder), ["list.txt"])
        self.assertEqual(self.run_tool("level", self.list_path, "NoSuchLevel", self.folder).returncode, 2)
        self.assertEqual(self.run_tool("level", self.list_path).returncode, 1)
        self.assertEqual(self.run_tool("theme", os.path.join(self.folder, "missing.txt"), "A").returncode, 2)

    def test_random_damage_never_crashes_the_reader(self):
        with open(self.list_path) as f:
            good = f.read().splitlines()
        rng = random.Random(88)
        for _ in range(300):
            damaged = list(good)
            for _ in range(rng.randint(1, 4)):
                i = rng.randrange(len(damaged))
                words = damaged[i].split(" ")
                j = rng.randrange(len(words))
                words[j] = rng.choice(["", "-1", "1e9", "nan", "x", "hill", "CAMELOT", "#", "\x00", words[j] * 3])
                damaged[i] = " ".join(words)
            try:
                for level in zefselftestlevels.read("\n".join(damaged)):
                    zeflevel.landscape(zeflevel.read(zefselftestlevels.description(level)))
            except zefselftestlevels.ListError:
                pass


if __name__ == "__main__":
    ROOT = sys.argv.pop(1)
    unittest.main()
