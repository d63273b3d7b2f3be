#!/usr/bin/env python3
"""The main menu comes back with the button that led away from it in focus.

The built game runs under an X server; keys are pressed in its window with xdotool. The team
barracks is opened from the main menu and left with Escape; Return on the main menu then opens
the barracks again instead of starting the quick match that the menu first shows in focus.

Usage: main_menu_focus_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile
import time
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_MAIN_MENU_FOCUS_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
BARRACKS_OPEN = "Create NEW Menu ZNFE.Barracks (was ZNFE.MainMenu)"
BACK_AT_MAIN = "Create NEW Menu ZNFE.MainMenu (was ZNFE.Barracks)"
MATCH_STARTING = "FlowControlService::StartLevelScript"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]


class MainMenuFocusTest(unittest.TestCase):
    program = None

    def test_return_after_coming_back_chooses_the_button_that_led_away(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(MENU_READY))
                self.assertIsNotNone(game.window())
                # The first run asks for the language; then down to the LAN game, right to the teams.
                game.keys("Return")
                time.sleep(1)
                game.keys("Down", "Right", "Return")
                self.assertTrue(game.wait_for(BARRACKS_OPEN, 60), game.text()[-3000:])
                time.sleep(1)
                game.keys("Escape")
                self.assertTrue(game.wait_for(BACK_AT_MAIN, 60), game.text()[-3000:])
                time.sleep(2)
                game.keys("Return")
                deadline = time.time() + 60
                while game.text().count(BARRACKS_OPEN) < 2 and time.time() < deadline:
                    time.sleep(0.5)
                self.assertEqual(game.text().count(BARRACKS_OPEN), 2, game.text()[-3000:])
                self.assertNotIn(MATCH_STARTING, game.text())
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-3000:])


if __name__ == "__main__":
    sys.exit(run_under_x(MainMenuFocusTest, MARKER))
