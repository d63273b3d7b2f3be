#!/usr/bin/env python3
"""Pop-ups' papers at 800 x 600 and 1280 x 1024 stand where their items put them: the quit question
over the main menu and the team list over the create-a-game page are each drawn on a paper the size
the menu bank gives it (sized by its items), inside the window, and not twice that size.

The built game runs under an X server larger than both windows; keys are pressed in its window with
xdotool once the game's log says what each key needs, and once the pop-up rests its window is
photographed (the pictures are kept in Testing/Pictures of the build folder, or in
BRANTLE_PICTURES). The paper's box is found from the menu bank the game reads, as
tools/check_menus.py lays the frame out: in the picture each side of the paper stands at its place,
a band just inside the edge the paper's light colour and a band just outside it darker (the
backdrop dims what lies under a pop-up).

Usage: pop_up_frames_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick, Pillow and numpy (see game_under_x.py).
"""
import glob
import os
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x, takes_input
from screen_pictures import kept_picture

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools"))
import check_menus  # noqa: E402  (the repository's tools folder, found from this file)

MARKER = "BRANTLE_POP_UP_FRAMES_UNDER_X"
RESTING = "BrantleApp: the menu rests"
POP_UPS_CLOSED = "PopUpService::ZNKillAllPopUp()"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT", "/NOSOUND"]
SIZES = ((800, 600), (1280, 1024))
# Bands this share of the window's width in from and out from each side of the paper are compared;
# the paper's inside is at least this much lighter than what lies outside it.
BAND = 0.01
LIGHTER = 1.2


def frame_in_pixels(menu, size):
    """(left, top, right, bottom) in pixels of the pop-up's paper at the size."""
    paths = sorted(glob.glob(os.path.join("Data", "Tweak", "MenuTwk*.xml")))
    if not paths:
        raise AssertionError("no menu banks under %s" % os.path.join(os.getcwd(), "Data", "Tweak"))
    menus = check_menus.read_menus(paths)
    element, records = menus[menu]
    w, h, x, y = check_menus.frame_box(element, records)
    position = check_menus.vector_of(element, "Position")
    x, y = x + position[0], y + position[1]
    return tuple(int(round(edge)) for edge in check_menus.in_pixels((x - w, y - h, x + w, y + h), size))


def misplaced(path, menu, size):
    """What the picture shows of the paper that is not where the bank puts it: a list of texts."""
    import numpy
    from PIL import Image
    with Image.open(path) as image:
        shown = numpy.asarray(image.convert("RGB"), dtype=numpy.int32)
    if (shown.shape[1], shown.shape[0]) != size:
        return ["the window is %dx%d, not %dx%d" % (shown.shape[1], shown.shape[0], size[0], size[1])]
    left, top, right, bottom = frame_in_pixels(menu, size)
    if left < 0 or top < 0 or right > size[0] or bottom > size[1]:
        return ["the paper runs out of the window: %d,%d to %d,%d" % (left, top, right, bottom)]
    light = shown.sum(axis=2)
    band = max(3, int(size[0] * BAND))
    # Along the middle third of each side, a band inside and a band outside the edge (clear of the
    # paper's rim, which its own picture shades).
    middle_rows = slice(top + (bottom - top) // 3, bottom - (bottom - top) // 3)
    middle_columns = slice(left + (right - left) // 3, right - (right - left) // 3)
    sides = {
        "left": (light[middle_rows, left + band:left + 2 * band],
                 light[middle_rows, max(0, left - 2 * band):left - band]),
        "right": (light[middle_rows, right - 2 * band:right - band],
                  light[middle_rows, right + band:right + 2 * band]),
        "top": (light[top + band:top + 2 * band, middle_columns],
                light[max(0, top - 2 * band):top - band, middle_columns]),
        "bottom": (light[bottom - 2 * band:bottom - band, middle_columns],
                   light[bottom + band:bottom + 2 * band, middle_columns]),
    }
    faults = []
    for side, (inside, outside) in sides.items():
        if inside.size == 0 or outside.size == 0:
            faults.append("the paper's %s side leaves no room to look at" % side)
            continue
        if inside.mean() < LIGHTER * outside.mean():
            faults.append("no paper edge at the %s side (%d,%d to %d,%d): %.0f inside against %.0f outside" % (
                side, left, top, right, bottom, inside.mean(), outside.mean()))
    return faults


class PopUpFramesTest(DriveTest):
    def look(self, game, menu, name, size):
        rests = game.text().count(RESTING)
        self.assertTrue(game.wait_for_count(RESTING, rests + 1, 120), game.text()[-3000:])
        path = kept_picture(game, "%s_%dx%d" % (name, size[0], size[1]))
        return path, misplaced(path, menu, size)

    def test_pop_up_papers_stand_where_their_items_put_them(self):
        faults = []
        for width, height in SIZES:
            with tempfile.TemporaryDirectory() as user:
                game = Game(self.program, ["/W:%d" % width, "/H:%d" % height] + ARGUMENTS, user)
                try:
                    self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-3000:])
                    self.assertTrue(game.wait_for(RESTING, 120), game.text()[-3000:])
                    self.assertIsNotNone(game.window())
                    # Quit asks first.
                    self.walk(game, ("Up", focus("MainMenu", "Quit")),
                              ("Return", takes_input("ConfirmQuitGame")))
                    path, seen = self.look(game, "ZNFEP.ConfirmQuitGame", "quit_question", (width, height))
                    faults += ["%dx%d %s: %s" % (width, height, path, fault) for fault in seen]
                    # No (the question starts on it): back on the main menu, round to the create-a-game
                    # page and its first team slot's list.
                    rests = game.text().count(RESTING)
                    self.press(game, "Return", POP_UPS_CLOSED)
                    self.assertTrue(game.wait_for_count(RESTING, rests + 1, 120), game.text()[-3000:])
                    self.walk(game, ("Down", focus("MainMenu", "QuickMatch")),
                              ("Right", focus("MainMenu", "Multiplayer")), ("Return", takes_input("CreateAGame")),
                              ("Return", takes_input("InsertTeam")))
                    path, seen = self.look(game, "ZNFEP.InsertTeam", "team_list", (width, height))
                    faults += ["%dx%d %s: %s" % (width, height, path, fault) for fault in seen]
                finally:
                    status, text = game.stop()
                self.assertEqual(status, 0, text[-3000:])
        # Both sizes' pictures are taken before any is judged.
        self.assertEqual(faults, [])

if __name__ == "__main__":
    sys.exit(run_under_x(PopUpFramesTest, MARKER, screen="1600x1200x24"))
