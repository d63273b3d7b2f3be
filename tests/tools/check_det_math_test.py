#!/usr/bin/env python3
"""The deterministic-maths check: the tree passes, and planted C library calls in game code are caught."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_det_math  # noqa: E402

SCRIPT = os.path.join(ROOT, "tools", "check_det_math.py")


class DetMathCheckTest(unittest.TestCase):
    def test_the_tree_passes(self):
        result = subprocess.run([sys.executable, SCRIPT, ROOT], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_calls_found_and_passed(self):
        cases = [
            # (source line, the calls reported)
            ("float a = std::sin(x);", ["sin"]),
            ("b = sinf(z) + ::powf(2, 3);", ["sinf", "powf"]),
            ("r = std :: exp (3);", ["exp"]),
            ("q = __builtin_atan2f(1, 2);", ["__builtin_atan2f"]),
            ("x = ZefDetSin(a) + ZefDetPow(b, c) + std::sqrt(d) + std::fabs(e);", []),
            ("x = v.sin(1) + p->cos(2) + XMath::pow(1, 2) + mysin(3) + std::isinf(y);", []),
            ("// std::cos(y) in a comment", []),
            ('log("exp(1) failed"); /* pow(2, 3) */', ["log"]),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual([name for _, name in check_det_math.find_calls(line)], expected)

    def test_planted_call_in_game_logic_and_cameras_fails_but_other_presentation_may(self):
        with tempfile.TemporaryDirectory() as tmp:
            planted = [("code/brantle/land", "Planted.cpp"), ("code/brantle/camera", "Planted.cpp"),
                       ("code/brantle/graphics", "Planted.cpp"),
                       ("code/brantle/graphics", "PlantedCamera.cpp"), ("code/brantle/graphics", "FlyCam.h"),
                       ("code/brantle/graphics/sub", "PlantedCamera.cpp"), ("code/brantle/hud", "HudCamera.cpp")]
            for folder, name in planted:
                os.makedirs(os.path.join(tmp, folder), exist_ok=True)
                with open(os.path.join(tmp, folder, name), "w") as f:
                    f.write("#include <cmath>\n\nfloat F(float x)\n{\n    return std::atan2(x, 1.0f);\n}\n")
            result = subprocess.run([sys.executable, SCRIPT, tmp], capture_output=True, text=True)
            self.assertEqual(result.returncode, 1)
            reported = sorted(line.split(":")[0] for line in result.stdout.splitlines())
            # The logical cameras' library is game logic; the graphics folder's camera files are
            # checked too.
            self.assertEqual(reported, ["code/brantle/camera/Planted.cpp", "code/brantle/graphics/FlyCam.h",
                                        "code/brantle/graphics/PlantedCamera.cpp", "code/brantle/land/Planted.cpp"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
