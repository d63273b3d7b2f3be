#!/usr/bin/env python3
"""The weapon panel opens from the keyboard and closes by itself when the turn ends.

The built game starts a match at once ("/NOFRONTEND") under an X server, sped up so that the
first turn runs out soon; the panel's key (I) is pressed in the game's window with xdotool and
the game's log says when the panel opens and closes and whose turn it is.

Usage: weapon_panel_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile
import unittest

from game_under_x import PLAY_IN_VIEW, SMALL_WINDOW, Game, run_under_x

MARKER = "BRANTLE_WEAPON_PANEL_UNDER_X"
TURN_STARTED = "takes its turn"
PANEL_OPENS = "ZNWeaponPanelLogicEntity: the weapon panel opens"
PANEL_CLOSES = "ZNWeaponPanelLogicEntity: the weapon panel closes"
ARGUMENTS = ["/NOFRONTEND", "/NOLOGOMOVIE", "/NOMOVIES", "/NOSOUND", "/TIMESCALE:4"] + SMALL_WINDOW


class WeaponPanelTest(unittest.TestCase):
    program = None

    def test_the_key_opens_the_panel_and_the_turns_end_closes_it(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(TURN_STARTED), game.text()[-3000:])
                self.assertTrue(game.wait_for(PLAY_IN_VIEW), game.text()[-3000:])
                self.assertIsNotNone(game.window())
                game.keys("i")
                self.assertTrue(game.wait_for(PANEL_OPENS, 60), game.text()[-3000:])
                # No other key: the turn runs out and the next one starts without the panel.
                self.assertTrue(game.wait_for_count(TURN_STARTED, 2, 240), game.text()[-3000:])
                text = game.text()
                opened = text.index(PANEL_OPENS)
                self.assertIn(PANEL_CLOSES, text[opened:], text[-3000:])
                closed = text.index(PANEL_CLOSES, opened)
                second_turn = text.index(TURN_STARTED, text.index(TURN_STARTED) + 1)
                self.assertLess(closed, second_turn, text[-3000:])
                self.assertEqual(text.count(PANEL_OPENS), 1)
            finally:
                game.stop()


if __name__ == "__main__":
    sys.exit(run_under_x(WeaponPanelTest, MARKER))
