#!/usr/bin/env python3
"""The resource-name list: it finds the names the code asks for (calls and name tables) and the
names the banks give, leaves out the allow list's names, refuses an allow line without a reason,
and reports a missing tree as an error.

Usage: resourcenames_test.py SOURCE_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None


class ResourceNames(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="resourcenames_")
        self.source = os.path.join(self.root, "src")
        self.data = os.path.join(self.root, "Data")
        os.makedirs(os.path.join(self.source, "code", "hud"))
        os.makedirs(os.path.join(self.source, "tools"))
        os.makedirs(os.path.join(self.data, "Tweak"))
        with open(os.path.join(self.source, "code", "hud", "Panel.cpp"), "w") as stream:
            stream.write('// CreateInstance("InAComment") asks for nothing.\n'
                         'void F() { m->CreateInstance("HUD.Back", &i, 31, false); FindResource("HUD.Icon"); }\n'
                         'void G() { m_Pointer = WindMeterInstance("HUD.Pointer", 8, 1); }\n'
                         'const char* const kHealthIconNames[2] = {"HUD.Vital", "HUD.Allowed"};\n'
                         'void H() { ZNGetDataResource("Data.Value"); }\n')
        with open(os.path.join(self.data, "Tweak", "WeapTwk.xml"), "w") as stream:
            stream.write("<a><WeaponGraphicsResourceID>Gun.Weapon,WeaponLocator,</WeaponGraphicsResourceID>"
                         "<MeshID>Hat.Top</MeshID><MeshID></MeshID><Other>Not.A.Resource</Other></a>\n")
        self.allow("# why each name has no row\nHUD.Allowed: the panel draws it only in a build for tests\n")

    def tearDown(self):
        shutil.rmtree(self.root)

    def allow(self, text):
        with open(os.path.join(self.source, "tools", "resourcenames_allow.txt"), "w") as stream:
            stream.write(text)

    def run_tool(self, *args):
        result = subprocess.run([sys.executable, TOOL, *args, "--source", self.source], capture_output=True,
                                text=True)
        return result.returncode, result.stdout + result.stderr

    def test_the_code_and_the_banks_names_are_listed_less_the_allowed(self):
        code, out = self.run_tool("list", "--data", self.data)
        self.assertEqual(code, 0, out)
        names = [line.split("\t")[0] for line in out.splitlines()]
        self.assertEqual(names, ["Gun.Weapon", "HUD.Back", "HUD.Icon", "HUD.Pointer", "HUD.Vital", "Hat.Top"])
        self.assertIn("HUD.Back\tcode/hud/Panel.cpp", out)
        self.assertIn("Hat.Top\tTweak/WeapTwk.xml (MeshID)", out)
        code, out = self.run_tool("allowed")
        self.assertEqual((code, out), (0, "HUD.Allowed\tthe panel draws it only in a build for tests\n"))

    def test_an_allow_line_without_a_reason_or_a_missing_tree_is_an_error(self):
        for text in ("HUD.Allowed\n", "HUD.Allowed:   \n", ": a reason without a name\n"):
            self.allow(text)
            code, out = self.run_tool("list")
            self.assertEqual(code, 2, text)
            self.assertIn("a line is '<name>: <reason>'", out)
        self.allow("")
        code, out = self.run_tool("list", "--data", os.path.join(self.root, "nowhere"))
        self.assertEqual(code, 2, out)
        shutil.rmtree(os.path.join(self.source, "code"))
        code, out = self.run_tool("list")
        self.assertEqual(code, 2, out)


if __name__ == "__main__":
    ROOT = sys.argv.pop(1)
    TOOL = os.path.join(ROOT, "tools", "resourcenames.py")
    unittest.main()
