#!/usr/bin/env python3
"""The labels over the Gribs in a match: the labels of Gribs that stand close are stacked so none
covers another, and none is drawn while the hot seat's screen says "Get ready!".

The built game runs matches under an X server; keys are pressed in its window with xdotool and
the game's log says when a label leaves its place to clear the labels below it and when the labels
give way to the hot seat's screen and when that screen is first drawn. The hot seat's screen is then
photographed with ImageMagick's import and read with Pillow: its "Get ready!" is on the screen while
the labels are away.

Usage: grib_labels_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick and Pillow (see game_under_x.py).
"""
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x
from screen_pictures import photograph

MARKER = "BRANTLE_GRIB_LABELS_UNDER_X"
TURN_STARTED = "takes its turn"
STACKED = "stands higher, clear of the labels below it"
GIVEN_WAY = "GribHealthNameEntity: the labels give way to the hot seat's screen"
SHOWN_AGAIN = "GribHealthNameEntity: the labels show again after the hot seat's screen"
READY_DRAWN = "HotSeatTimeGraphicEntity: the hot seat's screen is drawn, Get ready!"
MAIN_TAKES_INPUT = "Menu MainMenu takes input"
PAGE_TAKES_INPUT = "Menu CreateAGame takes input"
CAN_START = "The set-up's game can start\n"
STARTING = "Create NEW Menu ZNFE.PreStart (was ZNFE.CreateAGame)"
# The seeded match starts with the view over both teams, some of whose Gribs stand close.
SEEDED_MATCH = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT", "/NOFRONTEND", "/LEVEL:Greenhill", "/SCRIPT:stdvs",
                "/LOGICSEED:4242"]
MENUS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
# The hot seat's "Get ready!" row in the 800 x 600 window, and its colour.
READY_ROW = (280, 305, 520, 355)
READY_COLOUR = (255, 230, 120)


def ready_pixels(picture):
    return sum(1 for p in picture.getdata() if max(abs(x - y) for x, y in zip(p, READY_COLOUR)) <= 30)


class GribLabelsTest(DriveTest):
    def test_labels_of_gribs_standing_close_are_stacked(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, SEEDED_MATCH, user)
            try:
                self.assertTrue(game.wait_for(TURN_STARTED, 240), game.text()[-4000:])
                self.assertTrue(game.wait_for(STACKED, 120), game.text()[-4000:])
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])

    def test_no_label_covers_the_hot_seats_get_ready(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, MENUS, user)
            try:
                self.assertTrue(game.wait_for(MAIN_TAKES_INPUT, 240), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # The local game with two persons' teams at this machine, started: each turn
                # begins with the hot seat's screen.
                self.walk(game, ("Right", focus("MainMenu", "Multiplayer")),
                          ("Return", PAGE_TAKES_INPUT), ("Right", focus("CreateAGame", "Landscape")),
                          ("Down", focus("CreateAGame", "TwoSides")), ("Return", CAN_START),
                          ("Down", focus("CreateAGame", "Start")), ("Return", STARTING))
                self.assertTrue(game.wait_for(TURN_STARTED, 240), game.text()[-4000:])
                self.assertTrue(game.wait_for(GIVEN_WAY, 60), game.text()[-4000:])
                # The screen says "Get ready!" while the labels are away: one picture once the game
                # says the screen is on a frame, taken while the countdown still runs (the labels are
                # not back after it). The countdown's 10 s pass at most 100 ms a frame, so a busy
                # machine draws slower but the screen stays up for a hundred frames or more.
                self.assertTrue(game.wait_for(READY_DRAWN, 60), game.text()[-4000:])
                self.assertNotIn(SHOWN_AGAIN, game.text())
                row = photograph(game, user, "ready", READY_ROW)
                self.assertNotIn(SHOWN_AGAIN, game.text())
                self.assertGreater(ready_pixels(row), 100, "no Get ready! on the hot seat's screen")
                # A key takes the controls: the screen goes and the labels come back.
                game.keys("Up")
                self.assertTrue(game.wait_for(SHOWN_AGAIN, 60), game.text()[-4000:])
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(GribLabelsTest, MARKER))
