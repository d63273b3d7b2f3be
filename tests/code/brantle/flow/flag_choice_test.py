#!/usr/bin/env python3
"""The flag choice in the team editor shows the flag of the row under the focus, also on coming back
to a row whose picture was shown before, and the flag's pole keeps the model's brown.

The built game runs under an X server; keys are pressed in its window with xdotool, each once the
game's log says what the key needs (the menu that takes input, the item or row in focus), and its
window is photographed with ImageMagick's import until the flag shown stands. The flag's cloth is
measured by its mean colour, which the waving hardly moves, so a flag shown again must have the
colour it had.

Usage: flag_choice_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool and ImageMagick (see game_under_x.py).
"""
import os
import shutil
import subprocess
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x, takes_input
from screen_pictures import save_window

MARKER = "BRANTLE_FLAG_CHOICE_UNDER_X"
EDITOR = "Team Options Menu"
# The flag list starts on the team's own flag; each arrow key moves it a row.
ROW_MOVES = "List List selects row "
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
# In the 800 x 600 window: the middle of the pop-up flag's cloth, and its pole.
CLOTH = "96x36+600+268"
POLE = "4x60+591+270"
# The model's pole colour (0.35, 0.25, 0.15) in bytes.
POLE_BROWN = (89, 64, 38)
# Mean colours nearer than this are the same flag; the flags of the first two rows lie far further apart.
SAME = 20
# Two pictures in a row whose mean colours lie this near show a flag that stands (no longer changing).
STEADY = 8


def mean_colour(game, folder, name, area):
    """The mean colour of the area of the game's window, as bytes."""
    path = os.path.join(folder, name + ".png")
    save_window(game, path)
    found = subprocess.run(["convert", path, "-crop", area, "+repage", "-resize", "1x1!", "-format",
                            "%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]", "info:"],
                           capture_output=True, text=True, check=True, timeout=60)
    return tuple(int(v) for v in found.stdout.split())


def distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def steady_colour(game, folder, name, area, unlike=None, tries=60):
    """The mean colour of the area once two pictures in a row agree (and, with unlike, once it is
    no longer that colour); None when it never stands within the tries."""
    last = None
    for attempt in range(tries):
        colour = mean_colour(game, folder, "%s-%d" % (name, attempt), area)
        if last is not None and distance(last, colour) <= STEADY and (
                unlike is None or distance(colour, unlike) >= SAME):
            return colour
        last = colour
    return None


class FlagChoiceTest(DriveTest):
    def test_a_flag_shown_again_shows_its_own_picture_on_a_brown_pole(self):
        self.assertIsNotNone(shutil.which("import"), "ImageMagick is needed")
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # Down to the LAN game, right to the teams,
                # a new team played by a person, into its editor.
                self.walk(game, ("Down", focus("MainMenu", "Lan")),
                          ("Right", focus("MainMenu", "Teams")), ("Return", takes_input("Barracks")),
                          ("Return", takes_input("NewTeamControl")), ("Return", focus(EDITOR, "Grib1")))
                # On to the second page and right from the flag's row to the waving flag, whose
                # choice opens the flag list.
                self.walk(game, *[("Down", focus(EDITOR, item))
                                  for item in ("Grib2", "Grib3", "Grib4", "Grib5", "Last Row", "PageNext")])
                self.press(game, "Return", "The team editor shows page 2\n")
                self.walk(game, *[("Up", focus(EDITOR, item))
                                  for item in ("Last Row", "Listen", "Detail 4", "Detail 3", "Detail 2")])
                self.walk(game, ("Right", focus(EDITOR, "Flag")), ("Return", takes_input("SelectFlag")))
                first = steady_colour(game, user, "first", CLOTH)
                pole = mean_colour(game, user, "pole", POLE)
                # Each row's flag, once it stands: the second row's is another; back on the first
                # row its flag comes again, and so does the second's.
                self.press(game, "Down", ROW_MOVES)
                second = steady_colour(game, user, "second", CLOTH, unlike=first)
                self.press(game, "Up", ROW_MOVES)
                again = steady_colour(game, user, "again", CLOTH, unlike=second)
                self.press(game, "Down", ROW_MOVES)
                second_again = steady_colour(game, user, "second_again", CLOTH, unlike=again)
                self.assertNotIn(None, (first, second, again, second_again), (first, second, again, second_again))
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            self.assertGreater(distance(first, second), 3 * SAME, (first, second))
            self.assertLess(distance(first, again), SAME, (first, second, again))
            self.assertLess(distance(second, second_again), SAME, (second, again, second_again))
            self.assertLess(distance(pole, POLE_BROWN), SAME, pole)


if __name__ == "__main__":
    sys.exit(run_under_x(FlagChoiceTest, MARKER))
