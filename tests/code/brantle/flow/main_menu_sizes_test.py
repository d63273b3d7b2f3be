#!/usr/bin/env python3
"""Pictures of the main menu at 800 x 600 and 1280 x 1024 show every button whole.

The built game runs under an X server larger than both windows; once its log says the main menu
rests, its window is photographed (the pictures are kept in Testing/Pictures of the build folder,
or in BRANTLE_PICTURES). Each button's box is found from the menu bank the game reads, laid out in
the window as tools/check_menus.py lays it out, and the picture must show the button whole there:
the box lies inside the window, and the button's dark frame stands at both its sides (a button cut
by the window's edge or covered by the divide's blue bars shows no frame on that side).

Usage: main_menu_sizes_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick, Pillow and numpy (see game_under_x.py).
"""
import glob
import os
import sys
import tempfile

from game_under_x import DriveTest, Game, run_under_x, takes_input
from screen_pictures import kept_picture

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools"))
import check_menus  # noqa: E402  (the repository's tools folder, found from this file)

MARKER = "BRANTLE_MAIN_MENU_SIZES_UNDER_X"
RESTING = "BrantleApp: the menu rests"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT", "/NOSOUND"]
SIZES = ((800, 600), (1280, 1024))
# A side of a button shows its frame when the darkest column near it is at most this share of the
# brightness of the button's middle (the frames measure about half of it; the divide's blue bars
# and the sky about as bright as the middle).
FRAME_SHARE = 0.75


def button_boxes(size):
    """(name, (left, top, right, bottom) in pixels) of every button of the main menu at the size."""
    paths = sorted(glob.glob(os.path.join("Data", "Tweak", "MenuTwk*.xml")))
    if not paths:
        raise AssertionError("no menu banks under %s" % os.path.join(os.getcwd(), "Data", "Tweak"))
    menus = check_menus.read_menus(paths)
    return [(item.name, tuple(int(round(edge)) for edge in check_menus.in_pixels(item.box(), size)))
            for item in check_menus.menu_items(menus, "ZNFE.MainMenu") if item.cls == "ZNFE_MenuButtonDesc"]


def unwhole(path, size):
    """What the picture shows of each button that is not whole: a list of texts."""
    import numpy
    from PIL import Image
    with Image.open(path) as image:
        shown = numpy.asarray(image.convert("RGB"), dtype=numpy.int32)
    faults = []
    if (shown.shape[1], shown.shape[0]) != size:
        return ["the window is %dx%d, not %dx%d" % (shown.shape[1], shown.shape[0], size[0], size[1])]
    light = shown.sum(axis=2)
    for name, (left, top, right, bottom) in button_boxes(size):
        if left < 0 or top < 0 or right > size[0] or bottom > size[1]:
            faults.append("%s runs out of the window: %d,%d to %d,%d" % (name, left, top, right, bottom))
            continue
        height, width = bottom - top, right - left
        rows = slice(top + height // 5, bottom - height // 5)
        middle = light[rows, left + width // 4:right - width // 4].mean()
        near = max(2, width // 25)
        for side, edge in (("left", left), ("right", right)):
            columns = range(max(0, edge - near), min(size[0], edge + near))
            darkest = min(light[rows, column].mean() for column in columns)
            if darkest > FRAME_SHARE * middle:
                faults.append("%s shows no frame at its %s side (%.0f against %.0f in its middle)" % (
                    name, side, darkest, middle))
    return faults


class MainMenuSizesTest(DriveTest):
    def test_every_button_of_the_main_menu_is_whole_at_both_sizes(self):
        for width, height in SIZES:
            with tempfile.TemporaryDirectory() as user:
                game = Game(self.program, ["/W:%d" % width, "/H:%d" % height] + ARGUMENTS, user)
                try:
                    self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-3000:])
                    self.assertTrue(game.wait_for(RESTING, 120), game.text()[-3000:])
                    self.assertIsNotNone(game.window())
                    path = kept_picture(game, "main_menu_%dx%d" % (width, height))
                finally:
                    status, text = game.stop()
                self.assertEqual(status, 0, text[-3000:])
                faults = unwhole(path, (width, height))
                self.assertEqual(faults, [], "at %dx%d (%s)" % (width, height, path))


if __name__ == "__main__":
    sys.exit(run_under_x(MainMenuSizesTest, MARKER, screen="1600x1200x24"))
