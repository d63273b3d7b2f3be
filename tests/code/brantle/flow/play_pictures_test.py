#!/usr/bin/env python3
"""A local match started from the main menu with the keys, photographed once the game logs that play
is in view (the first frame drawn with the land and the Gribs). The picture is kept (in
BRANTLE_PICTURES, or Testing/Pictures of the build folder) and must show a drawn scene: many
colours, none covering most of the window, where a blank or loading frame has a few.

Usage: play_pictures_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick and Pillow (see game_under_x.py).
"""
import shutil
import sys
import tempfile

from game_under_x import PLAY_IN_VIEW, DriveTest, Game, focus, run_under_x, takes_input
from screen_pictures import kept_picture, picture_content

MARKER = "BRANTLE_PLAY_PICTURES_UNDER_X"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
CAN_START = "The set-up's game can start\n"
TURN_STARTED = "takes its turn"


class PlayPicturesTest(DriveTest):
    def test_a_match_from_the_menu_is_drawn_once_play_is_in_view(self):
        self.assertIsNotNone(shutil.which("import"), "ImageMagick is needed")
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # Right to the local game; its two persons' teams, then start.
                self.walk(game, ("Right", focus("MainMenu", "Multiplayer")),
                          ("Return", takes_input("CreateAGame")), ("Right", focus("CreateAGame", "Landscape")),
                          ("Down", focus("CreateAGame", "TwoSides")), ("Return", CAN_START),
                          ("Down", focus("CreateAGame", "Start")))
                self.press(game, "Return", PLAY_IN_VIEW, 240)
                self.assertEqual(game.text().count(PLAY_IN_VIEW), 1)
                self.assertIn(TURN_STARTED, game.text())
                colours, commonest = picture_content(kept_picture(game, "match_in_play"))
                self.assertGreater(colours, 256)
                self.assertLess(commonest, 0.5)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            # Said once a match, however long it is watched.
            self.assertEqual(text.count(PLAY_IN_VIEW), 1)


if __name__ == "__main__":
    sys.exit(run_under_x(PlayPicturesTest, MARKER))
