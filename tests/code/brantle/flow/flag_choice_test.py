#!/usr/bin/env python3
"""The flag choice in the team editor shows the flag of the row under the focus, also on coming back
to a row whose picture was shown before, and the flag's pole keeps the model's brown.

The built game runs under an X server; keys are pressed in its window with xdotool and its window
is photographed with ImageMagick's import. The flag's cloth is measured by its mean colour, which
the waving hardly moves, so a flag shown again must have the colour it had.

Usage: flag_choice_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool and ImageMagick (see game_under_x.py).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_FLAG_CHOICE_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
BARRACKS_OPEN = "Create NEW Menu ZNFE.Barracks (was ZNFE.MainMenu)"
CONTROL_POP_UP = "Create NEW Menu ZNFEP.NewTeamControl"
EDITOR_OPEN = "Create NEW Menu ZNFE.TeamOptions (was ZNFE.Barracks)"
FLAG_POP_UP = "Create NEW Menu ZNFEP.SelectFlag"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
# In the 800 x 600 window: the middle of the pop-up flag's cloth, and its pole.
CLOTH = "96x36+600+268"
POLE = "4x60+591+270"
# The model's pole colour (0.35, 0.25, 0.15) in bytes.
POLE_BROWN = (89, 64, 38)
# Mean colours nearer than this are the same flag; the flags of the first two rows lie far further apart.
SAME = 20


def mean_colour(game, folder, name, area):
    """The mean colour of the area of the game's window, as bytes."""
    path = os.path.join(folder, name + ".png")
    subprocess.run(["import", "-window", game.window(), path], check=True, timeout=60)
    found = subprocess.run(["convert", path, "-crop", area, "+repage", "-resize", "1x1!", "-format",
                            "%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]", "info:"],
                           capture_output=True, text=True, check=True, timeout=60)
    return tuple(int(v) for v in found.stdout.split())


def distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


class FlagChoiceTest(unittest.TestCase):
    program = None

    def test_a_flag_shown_again_shows_its_own_picture_on_a_brown_pole(self):
        self.assertIsNotNone(shutil.which("import"), "ImageMagick is needed")
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(MENU_READY))
                self.assertIsNotNone(game.window())
                # The first run asks for the language; then down to the LAN game, right to the teams,
                # a new team played by a person, into its editor.
                game.keys("Return")
                time.sleep(1)
                game.keys("Down", "Right", "Return")
                self.assertTrue(game.wait_for(BARRACKS_OPEN, 60), game.text()[-4000:])
                time.sleep(1)
                game.keys("Return")
                self.assertTrue(game.wait_for(CONTROL_POP_UP, 60), game.text()[-4000:])
                time.sleep(1)
                game.keys("Return")
                self.assertTrue(game.wait_for(EDITOR_OPEN, 60), game.text()[-4000:])
                time.sleep(2)
                # On to the second page and right from the flag's row to the waving flag, whose
                # choice opens the flag list.
                game.keys(*["Down"] * 6, "Return")
                time.sleep(1)
                game.keys(*["Up"] * 5, "Right", "Return")
                self.assertTrue(game.wait_for(FLAG_POP_UP, 60), game.text()[-4000:])
                time.sleep(2)
                first = mean_colour(game, user, "first", CLOTH)
                pole = mean_colour(game, user, "pole", POLE)
                game.keys("Down")
                time.sleep(2)
                second = mean_colour(game, user, "second", CLOTH)
                game.keys("Up")
                time.sleep(2)
                again = mean_colour(game, user, "again", CLOTH)
                game.keys("Down")
                time.sleep(2)
                second_again = mean_colour(game, user, "second_again", CLOTH)
                game.keys("Escape")
                time.sleep(1)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            self.assertGreater(distance(first, second), 3 * SAME, (first, second))
            self.assertLess(distance(first, again), SAME, (first, second, again))
            self.assertLess(distance(second, second_again), SAME, (second, again, second_again))
            self.assertLess(distance(pole, POLE_BROWN), SAME, pole)


if __name__ == "__main__":
    sys.exit(run_under_x(FlagChoiceTest, MARKER))
