#!/usr/bin/env python3
"""The format check: the tree passes, and a source laid out otherwise than clang-format 14 makes it
is named."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "tools", "check_format.sh")


def run(*args):
    return subprocess.run([CHECK, *args], capture_output=True, text=True)


class FormatCheckTest(unittest.TestCase):
    def test_the_tree_passes(self):
        result = run()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_source_laid_out_otherwise_is_named(self):
        with tempfile.TemporaryDirectory() as tmp:
            files = {
                "engine/runtime/base/Tidy.h": "#pragma once\nint Tidy(int a, int b);\n",
                "code/brantle/grib/Untidy.cpp": "int Untidy(int a,int b){return a+b;}\n",
                "tests/engine/Spaced.h": "#pragma once\nint  Spaced();\n",
                "Data/Elsewhere.cpp": "int Elsewhere(int a,int b){return a+b;}\n",  # not a source folder
            }
            for path, text in files.items():
                os.makedirs(os.path.join(tmp, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(tmp, path), "w") as f:
                    f.write(text)
            result = run(tmp)
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            lines = result.stdout.splitlines()
            self.assertIn("code/brantle/grib/Untidy.cpp:1: differs from what clang-format 14 makes of it", lines)
            self.assertIn("tests/engine/Spaced.h:2: differs from what clang-format 14 makes of it", lines)
            self.assertEqual(lines[-1], "2 file(s) are not formatted: run tools/format.sh")


if __name__ == "__main__":
    # Further arguments name the cases to run (the build registers the tree's own check apart).
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
