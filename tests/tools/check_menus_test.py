#!/usr/bin/env python3
"""The menu check (tools/check_menus.py): the tree's menu banks lay out inside the window at 800x600
and 1280x1024 with no two boxes covering each other and every frame on the screen holding its items,
and every control is reached with the arrows from the menu's default item; planted menus with a box
past the edge, two boxes on each other, an arrow trap, an unreachable Back, a broken navigation name,
a doubled auto-sized frame, a frame too small for its items, an oversized bubble and a damaged bank
are named.

Usage: check_menus_test.py ROOT [TestCase.test_name...]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_menus  # noqa: E402

SCRIPT = os.path.join(ROOT, "tools", "check_menus.py")
BANKS = [os.path.join(ROOT, "Data", "Tweak", name)
         for name in ("MenuTwk.xml", "MenuTwkXPCCommon.xml", "MenuTwkXInGame.xml")]


def item(tag, ident, name, x, y, w, h, navigate=None, swallows=(), children=()):
    fields = "<ItemName>%s</ItemName><Position x='%g' y='%g' z='0' /><Scale x='%g' y='%g' z='1' />" % (
        name, x, y, w, h)
    for direction, target in (navigate or {}).items():
        fields += "<Navigate_%s>%s</Navigate_%s>" % (direction, target, direction)
    for direction in swallows:
        fields += "<Messages_%s>Some.Message</Messages_%s>" % (direction, direction)
    for child in children:
        fields += "<ChildrenItems href='%s'/>" % child
    return "<%s id='%s'>%s</%s>" % (tag, ident, fields, tag)


def bank(default, records, after="", frame=None):
    """A bank of one menu "Test.Menu" whose items are the records (the first children); after is an
    action it posts once shown; frame (border type, auto-sized, half width, half height) gives it a
    frame."""
    children = [record.split("id='")[1].split("'")[0] for record in records]
    menu = "<ZNFE_MenuDescription id='Test.Menu-0'><DefaultSelectedItem>%s</DefaultSelectedItem>" % default
    if after:
        menu += "<Messages_AfterMenuDisplayed>%s</Messages_AfterMenuDisplayed>" % after
    scale = (50, 50)
    if frame is not None:
        menu += "<BorderType>%d</BorderType><BorderAutoSize>%s</BorderAutoSize>" % (
            frame[0], "true" if frame[1] else "false")
        scale = frame[2:]
    menu += "<Position x='0' y='0' z='0' /><Scale x='%g' y='%g' z='1' />" % scale
    menu += "".join("<ChildrenItems href='%s'/>" % child for child in children) + "</ZNFE_MenuDescription>"
    return ("<DataResourceManagerBank><XContainerResourceDetails id='Test.Menu'><Value href='Test.Menu-0'/>"
            "<Name>Test.Menu</Name></XContainerResourceDetails>%s%s</DataResourceManagerBank>" % (
                menu, "".join(records)))


def button(ident, name, x, y, **navigate):
    return item("ZNFE_MenuButtonDesc", ident, name, x, y, 60, 20, navigate)


class MenuCheckTest(unittest.TestCase):
    def check(self, text, *options):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "Menus.xml")
            with open(path, "w") as out:
                out.write(text)
            result = subprocess.run([sys.executable, SCRIPT] + list(options) + [path], capture_output=True,
                                    text=True, timeout=120)
        return result.returncode, result.stdout + result.stderr

    def test_the_tree_lays_out_inside_the_window(self):
        result = subprocess.run([sys.executable, SCRIPT, "--layout-only", "--size", "800x600", "--size", "1280x1024"]
                                + BANKS, capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_tree_is_walked_with_the_keys(self):
        result = subprocess.run([sys.executable, SCRIPT, "--keyboard-only"] + BANKS, capture_output=True, text=True,
                                timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_sound_menu_passes(self):
        status, text = self.check(bank("Play", [button("T-1", "Play", 0, 50, Down="Back", Up="Back"),
                                                button("T-2", "Back", 0, -50, Up="Play", Down="Play")]))
        self.assertEqual(status, 0, text)

    def test_planted_faults_are_named(self):
        cases = [
            ("a box past the right edge", [button("T-1", "Wide", 290, 0)],
             "Wide (ZNFE_MenuButtonDesc) runs out of the window"),
            ("two boxes on each other", [button("T-1", "One", 0, 0, Down="Two"), button("T-2", "Two", 30, 10, Up="One")],
             "One and Two cover each other"),
            ("a child's box placed from its parent's", [
                item("ZNFE_ListControlDesc", "T-1", "List", 200, 0, 50, 50, {"Down": "Inner"}, children=["T-2"]),
                button("T-2", "Inner", 100, 0, Up="List")], "Inner (ZNFE_MenuButtonDesc) runs out"),
            ("an item that takes every arrow", [
                item("ZNFE_InputDesc", "T-1", "Nudge", 0, 0, 50, 50, {"Down": "Back"},
                     swallows=("Left", "Right", "Up", "Down")), button("T-2", "Back", 0, -150, Up="Nudge")],
             "Nudge takes the arrows Down, Left, Right, Up and leaves no arrow that leads on"),
            ("a Back no arrow reaches", [button("T-1", "Play", 0, 50), button("T-2", "Back", 0, -50, Up="Play")],
             "Back cannot be reached with the arrows from Play"),
            ("a name no item has", [button("T-1", "Play", 0, 50, Down="Gone")],
             "Play's Down leads to Gone, which the menu does not have"),
        ]
        status, text = self.check(bank("Wide", [button("T-1", "Wide", 230, 0)], "ZNMsg.AnimDivide$In_Curve"))
        self.assertEqual(status, 1, text)
        self.assertIn("Wide (ZNFE_MenuButtonDesc) runs under the divide's bars", text)
        for label, records, expected in cases:
            with self.subTest(label):
                status, text = self.check(bank(records[0].split("<ItemName>")[1].split("<")[0], records))
                self.assertEqual(status, 1, text)
                self.assertIn(expected, text)

    def test_frames_are_laid_out_as_the_game_lays_them_out(self):
        records = [button("T-1", "Play", -50, 50, Down="Back"), button("T-2", "Back", 100, -50, Up="Play")]
        # Sized by its items: -110 to 160 and -70 to 70, widened by 20 and 10.
        menus = check_menus.read_menus([self.written(bank("Play", records, frame=(41, True, 20, 10)))])
        self.assertEqual(check_menus.frame_box(*menus["Test.Menu"]), (155.0, 80.0, 25.0, 0.0))
        menus = check_menus.read_menus([self.written(bank("Play", records, frame=(41, False, 200, 100)))])
        self.assertEqual(check_menus.frame_box(*menus["Test.Menu"]), (200.0, 100.0, 0.0, 0.0))
        status, text = self.check(bank("Play", records, frame=(41, True, 20, 10)))
        self.assertEqual(status, 0, text)
        cases = [
            # A Scale written as the whole frame's size doubles an auto-sized frame.
            ("an auto-sized frame written at its whole size", (41, True, 200, 100),
             "Test.Menu at 800x600: its frame runs out of the window"),
            ("a fixed frame smaller than its items", (41, False, 100, 100),
             "Test.Menu: its frame (-100,-100 to 100,100) does not hold Back (ZNFE_MenuButtonDesc)"),
            ("a bubble larger than its room", (36, True, 200, 20),
             "Test.Menu: its bubble (670 x 180) is larger than the room it is kept to"),
        ]
        for label, frame, expected in cases:
            with self.subTest(label):
                status, text = self.check(bank("Play", records, frame=frame))
                self.assertEqual(status, 1, text)
                self.assertIn(expected, text)

    def written(self, text):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "Menus.xml")
        with open(path, "w") as out:
            out.write(text)
        return path

    def test_the_window_sizes_place_boxes_in_pixels(self):
        self.assertEqual(check_menus.in_pixels((-320, -240, 320, 240), (800, 600)), (0.0, 0.0, 800.0, 600.0))
        self.assertEqual(check_menus.in_pixels((0, 0, 160, 120), (1280, 1024)), (640.0, 256.0, 960.0, 512.0))

    def test_a_damaged_bank_or_size_is_refused_clearly(self):
        status, text = self.check("<DataResourceManagerBank><ZNFE_MenuDescription")
        self.assertEqual(status, 2, text)
        self.assertIn("check_menus:", text)
        status, text = self.check(bank("", []), "--size", "800by600")
        self.assertEqual(status, 2, text)
        self.assertIn("a size is WIDTHxHEIGHT", text)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
