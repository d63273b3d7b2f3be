#!/usr/bin/env python3
"""What the menus draw: a visit to the local game's page leaves nothing behind on the main menu.

The main menu is photographed with the same button in focus before and after the visit (the
front-end camera turns a little towards the button in focus), once the camera rests.

The built game runs under an X server; keys are pressed in its window with xdotool, each once the
game's log says what the key needs; once the log says the menu rests, its window is photographed
with ImageMagick's import until two pictures in a row agree, and the pictures compared with its
compare. The page's
landscape box shows its landscape as a picture inside the box: the landscape's own terrain must not
be drawn over the page, nor stay on the main menu once the page is left.

Usage: menu_pictures_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool and ImageMagick (see game_under_x.py).
"""
import os
import shutil
import subprocess
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x, takes_input
from screen_pictures import save_window

MARKER = "BRANTLE_MENU_PICTURES_UNDER_X"
# A menu left alone for a few seconds rests: its pictures have come in.
RESTING = "BrantleApp: the menu rests"
PAGE_OPEN = "Create NEW Menu ZNFE.CreateAGame (was ZNFE.MainMenu)"
PAGE_LEFT = "Create NEW Menu ZNFE.MainMenu (was ZNFE.CreateAGame)"
# The front-end camera turns a little towards the button in focus and says where it rests.
CAMERA_RESTS = "Front-end camera rests at "
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
# The share of the lower part of the window that may differ between two pictures of the same menu
# (a text's wobble, the pointer); the terrain covered about half of it.
MOST_CHANGED = 0.02
# Two pictures in a row that differ less than this show a menu that stands still.
STILL = 0.005


def photograph(game, path):
    """The lower 45 % of the game's window, where the terrain lay, as a picture file."""
    whole = path + ".whole.png"
    save_window(game, whole)
    subprocess.run(["convert", whole, "-gravity", "south", "-crop", "100%x45%+0+0", "+repage", path], check=True,
                   timeout=60)


def changed_share(first, second):
    """The share of pixels that differ by more than a little between two pictures of one size."""
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "8%", first, second, "null:"],
                            capture_output=True, text=True, timeout=60)
    changed = float(result.stderr.split()[0])
    size = subprocess.run(["identify", "-format", "%w %h", first], capture_output=True, text=True, check=True,
                          timeout=60).stdout.split()
    return changed / (float(size[0]) * float(size[1]))


def settled(game, folder, name, tries=60):
    """The picture of the lower part once two in a row agree; None when it never stands within the tries."""
    last = None
    for attempt in range(tries):
        path = os.path.join(folder, "%s-%d.png" % (name, attempt))
        photograph(game, path)
        if last is not None and changed_share(last, path) < STILL:
            return path
        last = path
    return None


class MenuPicturesTest(DriveTest):
    def settled_after(self, game, folder, key, menu, name):
        """Presses the key; once the menu takes input and rests again, its picture when it stands still."""
        rests = game.text().count(RESTING)
        self.press(game, key, takes_input(menu))
        self.assertTrue(game.wait_for_count(RESTING, rests + 1, 60), game.text()[-4000:])
        picture = settled(game, folder, name)
        self.assertIsNotNone(picture, "%s never stood still" % menu)
        return picture

    def test_the_main_menu_looks_the_same_after_a_visit_to_the_local_game_page(self):
        self.assertIsNotNone(shutil.which("compare"), "ImageMagick is needed")
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # The main menu, as it first stands still, its camera turned to the button in focus.
                self.assertTrue(game.wait_for(RESTING, 60), game.text()[-4000:])
                self.assertTrue(game.wait_for(CAMERA_RESTS, 60), game.text()[-4000:])
                turned = [line[line.index(CAMERA_RESTS):] for line in game.text().splitlines()
                          if CAMERA_RESTS in line][-1]
                before = settled(game, user, "before")
                self.assertIsNotNone(before, "the main menu never stood still")
                # Right to the local game and in; its landscape is generated as the page opens.
                self.press(game, "Right", focus("MainMenu", "Multiplayer"))
                since = game.mark()
                self.settled_after(game, user, "Return", "CreateAGame", "page")
                self.assertIn(PAGE_OPEN, game.text()[since:])
                # Back out to the main menu.
                since = game.mark()
                self.settled_after(game, user, "Escape", "MainMenu", "back")
                self.assertIn(PAGE_LEFT, game.text()[since:])
                # The focus back on the first button and the camera turned to it again.
                turns = game.text().count(turned)
                self.press(game, "Left", focus("MainMenu", "QuickMatch"))
                self.assertTrue(game.wait_for_count(turned, turns + 1, 60), game.text()[-4000:])
                after = settled(game, user, "after")
                self.assertIsNotNone(after, "the main menu never stood still")
                self.assertLess(changed_share(before, after), MOST_CHANGED)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(MenuPicturesTest, MARKER))
