#!/usr/bin/env python3
"""The menu-name check: it finds the menus and items game code, level scripts and banks ask for and
fails exactly when one is no menu of the banks and no allow-list entry says why, or when an
allow-list entry is no longer needed.

Usage: menunames_test.py SOURCE_ROOT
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

CATALOGUE = '''const char* const kZNCoreMessageNames[] = {
    "FE.ChangeMenu", "ZNMsg.CreatePopUp", "ZNMsg.AddItem", "FE.NextMenu", "Awards.ShowFirst", nullptr,
};
'''

# Every way code asks for a menu, each for a held one.
CODE = '''// SetUpBroadcastText("FE.ChangeMenu", "ZNFE.OnlyInAComment");
namespace {
MessageNameHandle sChange("FE.ChangeMenu", MessageNameHandle::kStatic);
const char* const kPages[] = {"ZNFE.Page0", "ZNFE.Page1"};
} // namespace
std::string Game::WinMenu(bool last)
{
    if (last)
        return "ZNFE.WinAll";
    return "ZNFE.Win";
}
void Game::End(int kind)
{
    std::string nextMenu;
    if (ZNDataIntOr("GameOver.Flag", 0) != 0)
        ShowNextMenu("ZNFE.Award");
    nextMenu = kind == 1 ? "ZNFE.Replay" : "ZNFE.Win";
    nextMenu = Text("GameOver.NextMenuValue");
    SetUpBroadcastText("FE.ChangeMenu", "ZNFE.Main");
    ZNBroadcastMessage<TextMessage>(sChange, "ZNFE.Main");
    DataSetupPopUp("ZNFEP.Ask");
    ZNBroadcastMessage<PointerMessage>(sPopUp, reinterpret_cast<uintptr_t>("ZNFEP.Ask"));
    MessageNameHandle handle("ZNMsg.AddItem");
    ZNBroadcastMessage<TwoTextMessage>(handle, kPages[page], "Parent Item");
    (void)ZNSetDataString("ZNFE.NotAMenu", "x");
}
'''

SCRIPT = '''-- SendStringMessage("FE.ChangeMenu", "ZNFE.CommentedOut")
function Initialise()
    SendStringMessage("FE.ChangeMenu", "ZNFE.Main")
end
'''


def menu(name, tag="ZNFE_MenuDescription", actions=()):
    return ("    <XContainerResourceDetails id='%s'>\n      <Value href='%s-0'/>\n      <Name>%s</Name>\n"
            "    </XContainerResourceDetails>\n    <%s id='%s-0'>\n%s    </%s>\n"
            % (name, name, name, tag, name,
               "".join("      <Messages_Selected>%s</Messages_Selected>\n" % a for a in actions), tag))


def text_value(name, value):
    return ("    <XStringResourceDetails id='%s'>\n      <Value>%s</Value>\n      <Name>%s</Name>\n"
            "    </XStringResourceDetails>\n" % (name, value, name))


HELD = ["ZNFE.WinAll", "ZNFE.Win", "ZNFE.Award", "ZNFE.Replay", "ZNFE.Main", "ZNFEP.Ask", "ZNFE.Over",
        "ZNFE.FromMenu"]


class MenuNames(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="menunames_")
        self.source = os.path.join(self.root, "src")
        self.data = os.path.join(self.root, "Data")
        for folder in ("code/brantle/data/shared", "code/game", "Data/scripts"):
            os.makedirs(os.path.join(self.source, folder))
        os.makedirs(os.path.join(self.data, "Tweak"))
        self.write(self.source, "code/brantle/data/shared/ZNMessageCatalogue.cpp", CATALOGUE)
        self.write(self.source, "code/game/End.cpp", CODE)
        self.write(self.source, "Data/scripts/level.lua", SCRIPT)
        self.allow = os.path.join(self.root, "allow.txt")
        self.write(self.root, "allow.txt", "# none\n")

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, top, path, text):
        with open(os.path.join(top, path), "w") as stream:
            stream.write(text)

    def banks(self, held=HELD, pages=("ZNFE.Page0", "ZNFE.Page1"), extra=""):
        records = [menu(name) for name in held]
        records += [menu(name, tag="ZNFE_TitleControlDesc") for name in pages]
        records.append(menu("ZNFE.Host", actions=["FE.ChangeMenu$ZNFE.FromMenu", "ZNMsg.AddItem^ZNFE.Page1^Host"]))
        records.append(text_value("GameOver.OverMenu", "ZNFE.Over"))
        self.write(self.data, "Tweak/MenuTwk.xml", HEAD + "".join(records) + extra + TAIL)

    def run_tool(self, command="check"):
        result = subprocess.run([sys.executable, TOOL, command, "--source", self.source, "--data", self.data,
                                 "--allow", self.allow], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def test_every_request_held_passes_and_each_way_of_asking_is_found(self):
        self.banks()
        code, out = self.run_tool()
        self.assertEqual(code, 0, out)
        code, out = self.run_tool("list")
        names = {line.split()[1] for line in out.splitlines()}
        self.assertEqual(names, set(HELD) | {"ZNFE.Page0", "ZNFE.Page1"})
        for never in ("ZNFE.OnlyInAComment", "ZNFE.CommentedOut", "ZNFE.NotAMenu", "GameOver.Flag",
                      "GameOver.NextMenuValue", "FE.NextMenu"):
            self.assertNotIn(never, out)

    def test_each_missing_menu_fails_where_it_is_asked_for(self):
        for missing, where in (("ZNFE.Award", "code/game/End.cpp:16"), ("ZNFE.WinAll", "code/game/End.cpp:9"),
                               ("ZNFE.Replay", "code/game/End.cpp:17"), ("ZNFEP.Ask", "code/game/End.cpp:21"),
                               ("ZNFE.Main", "Data/scripts/level.lua:3"), ("ZNFE.Over", "GameOver.OverMenu"),
                               ("ZNFE.FromMenu", "an action of Tweak/MenuTwk.xml")):
            with self.subTest(missing=missing):
                self.banks(held=[name for name in HELD if name != missing])
                code, out = self.run_tool()
                self.assertEqual(code, 1, out)
                self.assertIn('asks for the menu "%s", which no bank holds' % missing, out)
                self.assertIn(where, out)

    def test_an_added_item_must_be_held_but_its_parent_is_no_request(self):
        self.banks(pages=("ZNFE.Page0",))
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn('asks for the item "ZNFE.Page1"', out)
        self.assertNotIn("Parent Item", out)

    def test_a_planted_request_fails_until_the_allow_list_says_why(self):
        self.banks()
        self.write(self.source, "code/game/Planted.cpp",
                   'void F()\n{\n    SetUpBroadcastText("FE.ChangeMenu", "ZNFE.Planted");\n}\n')
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn('code/game/Planted.cpp:3: asks for the menu "ZNFE.Planted", which no bank holds', out)
        self.write(self.root, "allow.txt", "ZNFE.Planted: a planted request\n")
        code, out = self.run_tool()
        self.assertEqual(code, 0, out)

    def test_an_allow_list_entry_no_request_needs_fails_and_one_without_a_reason_is_refused(self):
        self.banks()
        self.write(self.root, "allow.txt", "ZNFE.Main: held after all\n")
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn('the allow-list entry "ZNFE.Main" is not needed any more', out)
        self.write(self.root, "allow.txt", "ZNFE.Main\n")
        code, out = self.run_tool()
        self.assertEqual(code, 2)

    def test_a_damaged_bank_is_an_error_not_a_crash(self):
        self.write(self.data, "Tweak/MenuTwk.xml", "<zefArchive><zefObjects>")
        code, out = self.run_tool()
        self.assertEqual(code, 2)
        self.assertIn("is not XML", out)


if __name__ == "__main__":
    TOOL = os.path.join(sys.argv.pop(1), "tools", "menunames.py")
    unittest.main()
