#!/usr/bin/env python3
"""The create-a-game page's landscape box shows the generated landscape as a turning model inside
the box, and nothing of it outside the box.

The built game runs under an X server; keys are pressed in its window with xdotool once the game's
log says each menu takes input, and the box is photographed with ImageMagick's import (read with
Pillow) once the log says the box holds the preview. The land is told from the box's blue panel by
its colours (sand, grass, stone: more red or green than blue); it must fill a part of the box,
change from picture to picture as it turns and pulses, and never reach the bands round the box.

Usage: landscape_preview_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick and Pillow (see game_under_x.py).
"""
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x, takes_input
from screen_pictures import changed_share, photograph

MARKER = "BRANTLE_LANDSCAPE_PREVIEW_UNDER_X"
HOLDS = "Landscape box Landscape holds the turning preview"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
# In the 800 x 600 window: inside the box's frame, and the page's bands left of and below the box.
INSIDE = (488, 126, 749, 324)
BANDS = ((456, 126, 479, 324), (488, 334, 749, 350))
WHOLE = (0, 0, 800, 600)
# Pictures taken at most while waiting for the model to move.
TRIES = 60


def land_pixels(picture, box):
    """The pixels of the box (left, top, right, bottom) of a whole-window picture coloured as land."""
    part = picture.crop(box)
    return sum(1 for r, g, b in part.getdata() if max(r, g) > b + 12)


class LandscapePreviewTest(DriveTest):
    def test_the_box_shows_the_landscape_turning_inside_it(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu"), 240), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # Right to the local game and in: its random landscape is generated as the page opens.
                self.walk(game, ("Right", focus("MainMenu", "Multiplayer")),
                          ("Return", takes_input("CreateAGame")))
                self.assertTrue(game.wait_for(HOLDS, 120), game.text()[-4000:])
                # The page may still be coming in: the first picture counts once it shows land.
                first = None
                for attempt in range(TRIES):
                    shot = photograph(game, user, "first-%d" % attempt, WHOLE)
                    if land_pixels(shot, INSIDE) > 200:
                        first = shot
                        break
                self.assertIsNotNone(first, "no land in the box")
                moved = None
                for attempt in range(TRIES):
                    shot = photograph(game, user, "later-%d" % attempt, WHOLE)
                    for band in BANDS:
                        self.assertEqual(land_pixels(shot, band), 0, "land outside the box at %s" % (band,))
                    if changed_share(first.crop(INSIDE), shot.crop(INSIDE)) > 0.01:
                        moved = shot
                        break
                self.assertIsNotNone(moved, "the landscape in the box never moved")
                self.assertGreater(land_pixels(moved, INSIDE), 200)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(LandscapePreviewTest, MARKER))
