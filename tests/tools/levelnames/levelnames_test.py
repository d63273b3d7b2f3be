#!/usr/bin/env python3
"""The level-name check: it finds the levels game code and menus name and fails exactly when one is
no level record, or a level record lacks its script, level bank, land or texts, or its script
places something at a decoration its land has not or shows a line no language bank has.

Usage: levelnames_test.py SOURCE_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None

HEAD = "<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n    <XDataBank id='-0'>\n      <Section>6</Section>\n    </XDataBank>\n"
TAIL = "  </zefObjects>\n</zefArchive>\n"


def text_value(name, value):
    return ("    <XStringResourceDetails id='%s'>\n      <Value>%s</Value>\n      <Name>%s</Name>\n"
            "    </XStringResourceDetails>\n" % (name, value, name))


def level(name, script, land, theme=5, title="", kind=0, objectives=""):
    return ("    <XContainerResourceDetails id='%s'>\n      <Value href='%s-0'/>\n      <Name>%s</Name>\n"
            "    </XContainerResourceDetails>\n    <ZNFE_LevelDetails id='%s-0'>\n"
            "      <Frontend_Name>%s</Frontend_Name>\n      <Level_ScriptName>%s</Level_ScriptName>\n"
            "      <Level_FileName>%s</Level_FileName>\n      <Theme_Type>%d</Theme_Type>\n"
            "      <Level_Type>%d</Level_Type>\n      <Objectives>%s</Objectives>\n"
            "    </ZNFE_LevelDetails>\n" % (name, name, name, name, title, script, land, theme, kind, objectives))


def landscape(*decorations):
    return ("<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n" + "".join(
        "    <DetailEntityStore id='id-%d'>\n      <Name>%s</Name>\n    </DetailEntityStore>\n" % (i, name)
        for i, name in enumerate(decorations)) + TAIL)


MISSION_SCRIPT = """-- lib_ShowMissionText("Only.In.A.Comment")
function Initialise()
    lib_SetUpMissionTeam(1, "Start")
    lib_PlaceMissionTrigger(1, "Marker", 24, 0)
    lib_PlaceMissionTrigger(2, "Marker" .. 2, 24, 0)
    lib_ShowMissionText("Mission.Obj.A")
end
"""


class LevelNames(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="levelnames_")
        self.source = os.path.join(self.root, "src")
        self.data = os.path.join(self.root, "Data")
        os.makedirs(os.path.join(self.source, "code"))
        for folder in ("Tweak", "scripts", "databanks", "Maps", "Language"):
            os.makedirs(os.path.join(self.data, folder))
        self.write(self.source, "code/Lobby.cpp",
                   '// "Multi.InAComment" is not named.\n'
                   'const char* kFirst = "Multi.Harbour";\n'
                   'void F() { Broadcast("FE.SetLevel", "Test"); }\n')
        self.write(self.data, "Language/Eng.xml", HEAD + text_value("FETXT.Harbour", "Harbour") + TAIL)
        self.write(self.data, "Tweak/MenuTwk.xml", HEAD + TAIL.replace("  </zefObjects>",
                   "    <Item id='i'><Messages_Selected>FE.SetLevel$Dest.Keep</Messages_Selected></Item>\n  </zefObjects>"))
        for name in ("stdvs", "destruct"):
            self.write(self.data, "scripts/%s.lua" % name, "")
        for name in ("Harbour", "Keep"):
            self.write(self.data, "databanks/%s.xml" % name, HEAD + TAIL)
            self.write(self.data, "Maps/%s.xan" % name, "")

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, top, path, text):
        with open(os.path.join(top, path), "w") as stream:
            stream.write(text)

    def levels(self, records):
        self.write(self.data, "Tweak/Tweak.xml", HEAD + "".join(records) + TAIL)

    def run_tool(self, command="check"):
        result = subprocess.run([sys.executable, TOOL, command, "--source", self.source, "--data", self.data],
                                capture_output=True, text=True)
        return result.returncode, result.stdout

    def all_levels(self):
        return [level("Multi.Harbour", "stdvs", "Harbour", title="FETXT.Harbour"),
                level("Dest.Keep", "destruct", "Keep"), level("Test", "stdvs", "")]

    def test_every_named_level_playable_passes_and_is_listed(self):
        self.levels(self.all_levels())
        code, out = self.run_tool()
        self.assertEqual(code, 0, out)
        code, out = self.run_tool("list")
        names = sorted(line.split("\t")[0] for line in out.splitlines())
        self.assertEqual(names, ["Dest.Keep", "Multi.Harbour", "Test"])

    def test_a_level_the_code_names_without_a_record_fails(self):
        self.levels(self.all_levels()[1:])
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("code/Lobby.cpp:2: the level Multi.Harbour is no level record", out)

    def test_a_level_a_menu_starts_without_a_record_fails(self):
        self.levels([self.all_levels()[0], self.all_levels()[2]])
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("the level Dest.Keep is no level record", out)

    def test_a_record_without_its_files_or_texts_fails(self):
        os.remove(os.path.join(self.data, "Maps", "Harbour.xan"))
        os.remove(os.path.join(self.data, "scripts", "destruct.lua"))
        self.levels(self.all_levels() + [level("Tutorial.Lost", "stdvs", "Nowhere", theme=0, title="FETXT.Gone")])
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("level Multi.Harbour: no landscape Maps/Harbour.xan", out)
        self.assertIn("level Dest.Keep: no level script scripts/destruct.lua", out)
        self.assertIn("level Tutorial.Lost: no level bank databanks/Nowhere.xml", out)
        self.assertIn("level Tutorial.Lost: its Frontend_Name names the text FETXT.Gone", out)

    def mission(self):
        """A tutorial on a land of its own whose script places its team and marker and shows a line."""
        self.write(self.data, "scripts/mission.lua", MISSION_SCRIPT)
        self.write(self.data, "databanks/Range.xml", HEAD + TAIL)
        self.write(self.data, "Maps/Range.xan", "")
        self.write(self.data, "Maps/Range.xan.xml", landscape("Start", "Marker", "Tree"))
        self.write(self.data, "Language/Eng.xml", HEAD + text_value("FETXT.Harbour", "Harbour") +
                   text_value("Mission.Obj.A", "Go") + text_value("Mission.Obj.B", "On") + TAIL)
        return level("Tutorial.Range", "mission", "Range", theme=0, kind=6, objectives="Mission.Obj")

    def test_a_mission_whose_script_names_what_the_build_made_passes(self):
        self.levels(self.all_levels() + [self.mission()])
        code, out = self.run_tool()
        self.assertEqual(code, 0, out)

    def test_a_mission_script_naming_a_missing_decoration_or_line_fails(self):
        record = self.mission()
        self.write(self.data, "Maps/Range.xan.xml", landscape("Start", "Tree"))
        self.write(self.data, "Language/Eng.xml", HEAD + text_value("FETXT.Harbour", "Harbour") + TAIL)
        self.levels(self.all_levels() + [record])
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("level Tutorial.Range: its script scripts/mission.lua places Marker, a decoration Maps/Range "
                      "has not", out)
        self.assertIn("its script scripts/mission.lua shows Mission.Obj.A, which no language bank has", out)
        self.assertIn("level Tutorial.Range: its objective Mission.Obj.B is in no language bank", out)
        self.assertNotIn("Only.In.A.Comment", out)
        self.assertNotIn("places Start", out)

    def test_a_mission_without_its_own_land_fails_whatever_its_theme(self):
        record = self.mission()
        os.remove(os.path.join(self.data, "Maps", "Range.xan"))
        os.remove(os.path.join(self.data, "Maps", "Range.xan.xml"))
        self.levels(self.all_levels() + [record])
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("level Tutorial.Range: no landscape Maps/Range.xan", out)
        self.assertIn("level Tutorial.Range: its script places Marker on a land that is not built", out)

    def test_a_damaged_bank_is_an_error_not_a_crash(self):
        self.write(self.data, "Tweak/Tweak.xml", "<zefArchive><zefObjects>")
        code, out = self.run_tool()
        self.assertEqual(code, 2)
        self.assertIn("is not XML", out)


if __name__ == "__main__":
    TOOL = os.path.join(sys.argv.pop(1), "tools", "levelnames.py")
    unittest.main()
