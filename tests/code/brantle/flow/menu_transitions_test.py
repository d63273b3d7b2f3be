#!/usr/bin/env python3
"""The main menu's buttons spring in when it opens and shrink away when it is left.

The built game runs under an X server; keys are pressed in its window with xdotool. The game logs
each item's clip as it starts and as an incoming one ends: the buttons come in at the start, go
out when the team barracks is opened from the menu, and come in again when Escape leads back.

Usage: menu_transitions_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile
import time
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_MENU_TRANSITIONS_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
COMES_IN = "FE item QuickMatch comes in (in_springx)"
HAS_COME_IN = "FE item QuickMatch has come in"
GOES_OUT = "FE item Teams goes out (out_scalex)"
BARRACKS_OPEN = "Create NEW Menu ZNFE.Barracks (was ZNFE.MainMenu)"
BACK_AT_MAIN = "Create NEW Menu ZNFE.MainMenu (was ZNFE.Barracks)"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]


class MenuTransitionsTest(unittest.TestCase):
    program = None

    def test_main_menu_buttons_come_in_and_go_out(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(MENU_READY))
                self.assertIsNotNone(game.window())
                # The first run asks for the language; the main menu comes in once it is chosen.
                game.keys("Return")
                self.assertTrue(game.wait_for(COMES_IN, 60), game.text()[-3000:])
                self.assertTrue(game.wait_for(HAS_COME_IN, 60), game.text()[-3000:])
                time.sleep(1)
                # Down to the LAN game, right to the teams.
                mark = game.mark()
                game.keys("Down", "Right", "Return")
                self.assertTrue(game.wait_for(BARRACKS_OPEN, 60, since=mark), game.text()[-3000:])
                self.assertTrue(game.wait_for(GOES_OUT, 60, since=mark), game.text()[-3000:])
                time.sleep(1)
                mark = game.mark()
                game.keys("Escape")
                self.assertTrue(game.wait_for(BACK_AT_MAIN, 60, since=mark), game.text()[-3000:])
                self.assertTrue(game.wait_for(COMES_IN, 60, since=mark), game.text()[-3000:])
                self.assertTrue(game.wait_for(HAS_COME_IN, 60, since=mark), game.text()[-3000:])
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-3000:])


if __name__ == "__main__":
    sys.exit(run_under_x(MenuTransitionsTest, MARKER))
