#!/usr/bin/env python3
"""A text box draws its text at the size its menu data gives it, in the built game under X.

The local game's page ("Create a game") holds the start tip, a text box whose data gives it a size
of its own. The page is photographed three times, each by a game on its own copy of the built Data:
as shipped, with the tip's size half as large again (and its box wide enough for the text to stay
on one line), and with the tip moved off the screen. What differs from the tipless picture is the
tip's text; its height in pixels grows with the size the data gives.

Usage: text_box_size_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick, Pillow and numpy (see game_under_x.py).
"""
import os
import shutil
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x, takes_input, window_size
from screen_pictures import settled

MARKER = "BRANTLE_TEXT_BOX_SIZE_UNDER_X"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
RESTING = "BrantleApp: the menu rests"
MENUS = os.path.join("Data", "Tweak", "MenuTwk.xml")
TIP_START = "<TextGameDataId>Game.Start.Text</TextGameDataId>"
TIP_END = "<ItemName>StartTip</ItemName>"
SHIPPED_SIZE = "<FontSizeOverride>16</FontSizeOverride>"
SHIPPED_PLACE = "<Position x='0' y='-110' z='0' />"
SHIPPED_WIDTH = "<Scale x='280' y='14' z='1' />"
# The shipped size and the larger one.
SIZES = (16, 24)


def changed_tip(text, changes):
    """The menus' bank with the start tip's descriptor changed: (old, new) pairs, each found once in it."""
    start = text.index(TIP_START)
    end = text.index(TIP_END, start)
    tip = text[start:end]
    for old, new in changes:
        if tip.count(old) != 1:
            raise AssertionError("the start tip has no %r" % old)
        tip = tip.replace(old, new)
    return text[:start] + tip + text[end:]


def text_rows(picture, blank):
    """The rows (top, bottom) of the part of the picture that differs from the blank one; None when none does."""
    import numpy
    a = numpy.asarray(picture.convert("RGB"), dtype=numpy.int16)
    b = numpy.asarray(blank.convert("RGB"), dtype=numpy.int16)
    rows = numpy.nonzero((numpy.abs(a - b).max(axis=2) > 40).any(axis=1))[0]
    return (int(rows[0]), int(rows[-1]) + 1) if len(rows) else None


class TextBoxSizeTest(DriveTest):

    def page(self, changes):
        """The lower part of the local game's page, drawn by a game whose menus' bank has the
        tip's changes, once it stands still."""
        with tempfile.TemporaryDirectory() as user, tempfile.TemporaryDirectory() as folder:
            shutil.copytree("Data", os.path.join(folder, "Data"))
            with open(MENUS, encoding="utf-8") as original:
                text = changed_tip(original.read(), changes)
            with open(os.path.join(folder, MENUS), "w", encoding="utf-8") as changed:
                changed.write(text)
            game = Game(self.program, ARGUMENTS, user, cwd=folder)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                self.walk(game, ("Right", focus("MainMenu", "Multiplayer")))
                rests = game.text().count(RESTING)
                self.press(game, "Return", takes_input("CreateAGame"))
                self.assertTrue(game.wait_for_count(RESTING, rests + 1, 60), game.text()[-4000:])
                # The tip lies in the page's lower part, under the landscape's box.
                width, height = window_size(game.window())
                picture = settled(game, user, "page", (0, height * 7 // 10, width, height))
                self.assertIsNotNone(picture, "the page never stood still")
                return picture
            finally:
                status, text = game.stop()
                self.assertEqual(status, 0, text[-4000:])

    def test_the_start_tip_is_drawn_at_the_size_its_data_gives(self):
        shipped = self.page([])
        larger = self.page([(SHIPPED_SIZE, "<FontSizeOverride>%d</FontSizeOverride>" % SIZES[1]),
                            (SHIPPED_WIDTH, "<Scale x='700' y='14' z='1' />")])
        blank = self.page([(SHIPPED_PLACE, "<Position x='0' y='-2000' z='0' />")])
        heights = []
        for picture in (shipped, larger):
            rows = text_rows(picture, blank)
            self.assertIsNotNone(rows, "no tip drawn")
            heights.append(rows[1] - rows[0])
        # The glyphs' height goes with the size: 24 / 16 = 1.5 (a pixel either way at each edge).
        ratio = heights[1] / float(heights[0])
        self.assertGreater(heights[0], 4, heights)
        self.assertAlmostEqual(ratio, SIZES[1] / float(SIZES[0]), delta=0.2, msg=heights)


if __name__ == "__main__":
    sys.exit(run_under_x(TextBoxSizeTest, MARKER))
