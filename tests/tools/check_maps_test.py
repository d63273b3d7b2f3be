#!/usr/bin/env python3
"""The maps check: the tree's maps pass, and a planted stale path or missing class is named with its line."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_maps  # noqa: E402

SCRIPT = os.path.join(ROOT, "tools", "check_maps.py")

# A small tree: one library with a class, a function, a constant and an enumeration.
PLANTED_SOURCES = {
    "engine/kernel/tasks/TaskManager.h": (
        "#pragma once\n"
        "/* class CommentedOut is only mentioned here */\n"
        "enum class ZefTaskBand : int { Service, LogicEntity };\n"
        "class TaskManager\n{\npublic:\n    static constexpr int kTickMs = 20;\n"
        "    int Update(int* time);\n    void (*OnTick)();\n};\n"
        "// Named in a comment only: GoneHelper(\n"),
    "engine/kernel/tasks/TaskManager.cpp": "int TaskManager::Update(int* time)\n{\n    return Helper(time);\n}\n",
    "engine/kernel/tasks/Crate.h": "class Crate\n{\n    void Explode();\n};\n",
    "engine/kernel/CMakeLists.txt": "zef_library(zef_kernel SOURCES tasks/TaskManager.cpp)\n",
    "tools/maker.py": "def make_level(text):\n    return text\n",
    "Data/scripts/stdlib.lua": "function lib_StartTurn()\nend\n",
}


def plant(root, files):
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)


def run(root, *extra):
    return subprocess.run([sys.executable, SCRIPT, root, *extra], capture_output=True, text=True)


class MapsCheckTest(unittest.TestCase):
    def test_the_tree_passes(self):
        result = run(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_planted_stale_path_and_missing_class_are_named_with_their_lines(self):
        with tempfile.TemporaryDirectory() as tmp:
            plant(tmp, PLANTED_SOURCES)
            plant(tmp, {
                "README.md": "# Planted\n\n`engine/kernel/tasks/TaskManager.h` holds `TaskManager`.\n"
                             "The old `engine/kernel/oldtasks/Scheduler.h` and `TaskScheduler` are gone.\n",
                "engine/kernel/README.md": "`tasks/` and `tasks/TaskManager.*`; `ZefTaskBand::LogicEntity`.\n"
                                           "`CommentedOut` and `GoneHelper()` are named in comments only.\n",
            })
            result = run(tmp)
            self.assertEqual(result.returncode, 1, result.stdout)
            reported = sorted(line.split(": ")[0] + " " + line.split("`")[1]
                              for line in result.stdout.splitlines() if "`" in line)
            self.assertEqual(reported, ["README.md:4 TaskScheduler", "README.md:4 engine/kernel/oldtasks/Scheduler.h",
                                        "engine/kernel/README.md:2 CommentedOut", "engine/kernel/README.md:2 GoneHelper()"])

    def test_a_map_added_to_the_real_tree_is_checked(self):
        with tempfile.TemporaryDirectory() as tmp:
            planted = os.path.join(tmp, "PLANTED.md")
            with open(planted, "w") as f:
                f.write("`engine/runtime/text/XString.h` and `XString`\n`engine/runtime/text/Gone.h`\n`XNoSuchClass`\n")
            result = run(ROOT, "--map", planted)
            self.assertEqual(result.returncode, 1, result.stdout)
            lines = [line for line in result.stdout.splitlines() if "PLANTED.md" in line]
            self.assertEqual(len(lines), 2, result.stdout)
            self.assertIn("PLANTED.md:2: `engine/runtime/text/Gone.h`", lines[0])
            self.assertIn("PLANTED.md:3: `XNoSuchClass`", lines[1])

    def test_spans_found_and_passed(self):
        with tempfile.TemporaryDirectory() as tmp:
            plant(tmp, PLANTED_SOURCES)
            tree = check_maps.Tree(tmp)
            cases = [
                # (span, the map's folder, missing)
                ("TaskManager::Update", "", False),
                ("TaskManager::Update(&time)", "", False),
                ("TaskManager::kTickMs", "", False),
                ("TaskManager::OnTick", "", False),
                ("TaskManager::Gone", "", True),
                ("Crate::Explode", "", False),
                ("TaskManager::Explode", "", True),  # defined, but not a member of TaskManager
                ("ZefTaskBand::LogicEntity", "", False),
                ("make_level", "", False),
                ("lib_StartTurn", "", False),
                ("zef_kernel", "", False),
                ("tasks/TaskManager.h", "engine/kernel", False),
                ("kernel/tasks/", "", False),
                ("TaskManager.cpp", "", False),
                ("tasks/<file>.h", "engine/kernel", False),
                ("tasks/Nothing.h", "engine/kernel", True),
                ("build/test/Data", "", False),
                ("/HTTP", "", False),
                ("--compress", "", False),
                ("python3 tools/maker.py list", "", False),
                ("python3 tools/gone.py list", "", True),
                ("TaskManager::Update(time) -> Helper", "", False),
                ("Gone(1, 2)", "", True),
                ("EXPECT_EQ(Call(), S_OK)", "", False),
            ]
            for span, folder, missing in cases:
                with self.subTest(span=span):
                    self.assertEqual(check_maps.check_span(tree, folder, span) is not None, missing)

    def test_a_does_not_claim_without_its_test_is_named(self):
        with tempfile.TemporaryDirectory() as tmp:
            plant(tmp, PLANTED_SOURCES)
            plant(tmp, {
                "tests/engine/kernel/tasks/TaskManagerTest.cpp": "TEST(TaskManagerTest, KeepsTheTick)\n{\n}\n",
                "tests/CMakeLists.txt": "add_test(NAME MapsCheck COMMAND python3 check.py)\n",
                "tools/check_ticks.py": "def main():\n    return 0\n",
                "README.md": "# Planted\n\n## What it does not do\n\n"
                             "- No ticks faster than 20 ms (`TaskManagerTest.KeepsTheTick`).\n"
                             "- No second clock; the reason runs on\n  over two lines (`MapsCheck`, `tools/check_ticks.py`).\n"
                             "- No network: its test was removed (`TaskManagerTest.SendsNothing`).\n"
                             "- No sound, and nothing says why.\n\n"
                             "## Other\n\n- Not a claim (`TaskManager`).\n",
            })
            result = run(tmp)
            self.assertEqual(result.returncode, 1, result.stdout)
            lines = [line for line in result.stdout.splitlines() if line.startswith("README.md")]
            self.assertEqual(lines, [
                "README.md:8: `TaskManagerTest.SendsNothing`: the test that keeps this claim true is gone",
                "README.md:9: a \"does not\" claim names no test or check that keeps it true",
            ], result.stdout)

    def test_a_span_broken_across_lines_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            plant(tmp, PLANTED_SOURCES)
            plant(tmp, {"NAMING.md": "A `TaskManager\nUpdate` span.\n\n```\n`not a span` in a fence\n```\n"})
            result = run(tmp)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout.splitlines()[:2], ["NAMING.md:1: a code span breaks across lines",
                                                              "NAMING.md:2: a code span breaks across lines"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
