#!/usr/bin/env python3
"""The data-name check: it finds the names game code and level scripts read, in each form the
code uses, and fails exactly when a bank lacks one or holds it with a kind its reader refuses.

Usage: datanames_test.py SOURCE_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

TOOL = None

BANK_HEAD = "<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n    <XDataBank id='-0'>\n      <Section>6</Section>\n"
BANK_TAIL = "  </zefObjects>\n</zefArchive>\n"


def bank(values):
    """An XML bank holding (class, name) values."""
    text = BANK_HEAD + "    </XDataBank>\n"
    for cls, name in values:
        text += "    <%s id='%s'>\n      <Value>0</Value>\n      <Name>%s</Name>\n      <Flags>0</Flags>\n    </%s>\n" % (
            cls, name, name, cls)
    return text + BANK_TAIL


CODE = textwrap.dedent('''\
    // ZNGetDataInt("InAComment", &x) is not a read.
    const char* const kTable[] = {"Table.One", "Table.Two"};
    constexpr const char* kSingle = "Single.Name";
    static ZNDataHandle sLevel("Handle.Level");
    void F()
    {
        const float level = sLevel.FiniteFloatOr(0.0f);
        ZNGetDataFloat("Gravity", &g);
        ZNGetDataInt("Split" ".Literal", &i);
        for (int i = 0; i < 2; ++i) ZNGetDataResource(kTable[i], &r);
        ZNGetDataString(kSingle, &t);
        char name[32];
        ZNFormatString(name, sizeof(name), "Slot%.2d.Data", i);
        ZNGetDataContainer(name, &c);
        ZNAddDataInt("Made.Here", 1, 0, 0);
        ZNGetDataInt("Made.Here", &i);
        ZNGetDataBool(someName, &u);
    }
    ''')

SCRIPT = textwrap.dedent('''\
    -- GetData("Commented.Out")
    function Initialise()
        SetData("Script.Value", 3)
        local c = QueryContainer('Script.Record')
        CopyContainer("Script.Record", "Script.Copy")
        SendMessage("Rules.Known")
        SendIntMessage('Rules.Unknown', 3)
    end
    ''')

GOOD = [("XFloatResourceDetails", "Gravity"), ("XIntResourceDetails", "Split.Literal"),
        ("XUintResourceDetails", "Table.One"), ("XIntResourceDetails", "Table.Two"),
        ("XStringResourceDetails", "Single.Name"), ("XContainerResourceDetails", "Slot00.Data"),
        ("XIntResourceDetails", "Script.Value"), ("XContainerResourceDetails", "Script.Record"),
        ("XContainerResourceDetails", "Script.Copy"), ("XFloatResourceDetails", "Handle.Level")]


class DataNamesTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="datanames_")
        os.makedirs(os.path.join(self.root, "code", "brantle", "demo"))
        os.makedirs(os.path.join(self.root, "Data", "scripts"))
        os.makedirs(os.path.join(self.root, "built", "Tweak"))
        self.write("code/brantle/demo/Demo.cpp", CODE)
        self.write("Data/scripts/level.lua", SCRIPT)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def write(self, path, text):
        with open(os.path.join(self.root, path), "w") as f:
            f.write(text)

    def run_tool(self, *args):
        return subprocess.run([sys.executable, TOOL] + list(args) + ["--source", self.root],
                              capture_output=True, text=True)

    def check(self, values):
        self.write("built/Tweak/Demo.xml", bank(values))
        return self.run_tool("check", "--data", os.path.join(self.root, "built"))

    def test_lists_every_form_of_read(self):
        out = self.run_tool("list").stdout
        for name in ("Gravity", "Split.Literal", "Table.One", "Table.Two", "Single.Name", "Slot%.2d.Data",
                     "Script.Value", "Script.Record", "Script.Copy", "Handle.Level"):
            self.assertIn(name, out)
        self.assertNotIn("InAComment", out)
        self.assertNotIn("Commented.Out", out)
        self.assertIn("unresolved", out)  # someName

    def test_passes_when_every_name_has_a_default_of_its_kind(self):
        result = self.check(GOOD)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("note:", result.stdout)

    def test_fails_on_a_missing_name(self):
        result = self.check([v for v in GOOD if v[1] != "Gravity"])
        self.assertEqual(result.returncode, 1)
        self.assertIn('no default for "Gravity"', result.stdout)

    def test_fails_on_a_value_of_another_kind(self):
        values = [("XIntResourceDetails", "Gravity") if v[1] == "Gravity" else v for v in GOOD]
        result = self.check(values)
        self.assertEqual(result.returncode, 1)
        self.assertIn('"Gravity" is a int', result.stdout)

    def test_a_handle_is_checked_by_the_reads_made_through_it(self):
        values = [("XIntResourceDetails", "Handle.Level") if v[1] == "Handle.Level" else v for v in GOOD]
        result = self.check(values)
        self.assertEqual(result.returncode, 1)
        self.assertIn('"Handle.Level" is a int', result.stdout)
        result = self.check([v for v in GOOD if v[1] != "Handle.Level"])
        self.assertEqual(result.returncode, 1)
        self.assertIn('no default for "Handle.Level"', result.stdout)

    def test_fails_when_no_name_has_a_form(self):
        result = self.check([v for v in GOOD if v[1] != "Slot00.Data"])
        self.assertEqual(result.returncode, 1)
        self.assertIn('"Slot%.2d.Data"', result.stdout)

    def test_fails_on_a_script_name_the_banks_lack(self):
        result = self.check([v for v in GOOD if v[1] != "Script.Copy"])
        self.assertEqual(result.returncode, 1)
        self.assertIn("level.lua", result.stdout)

    def test_checks_the_scripts_messages_against_the_catalogue_when_there_is_one(self):
        result = self.check(GOOD)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("no message catalogue", result.stdout)
        os.makedirs(os.path.join(self.root, "code", "brantle", "data", "shared"))
        self.write("code/brantle/data/shared/ZNMessageCatalogue.cpp",
                   'const char* const kNames[] = {"Rules.Known", nullptr};\n')
        result = self.check(GOOD)
        self.assertEqual(result.returncode, 1)
        self.assertIn('sends "Rules.Unknown"', result.stdout)
        self.assertNotIn('"Rules.Known"', result.stdout)

    def test_refuses_broken_banks_and_command_lines(self):
        self.write("built/Tweak/Broken.xml", "<zefArchive><zefObjects>")
        result = self.run_tool("check", "--data", os.path.join(self.root, "built"))
        self.assertEqual(result.returncode, 2)
        self.assertIn("not XML", result.stderr)
        self.assertEqual(self.run_tool("check").returncode, 2)
        self.assertEqual(self.run_tool("check", "--data", os.path.join(self.root, "nothing")).returncode, 2)


if __name__ == "__main__":
    TOOL = os.path.join(sys.argv.pop(1), "tools", "datanames.py")
    unittest.main()
