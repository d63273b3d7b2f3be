#!/usr/bin/env python3
"""A local two-person game's round ends on a surrender: the round's results screen names it and starts the next.

The built game runs under an X server; keys and the mouse's buttons are pressed in its window with
xdotool and the game's log names each menu it creates and each turn. The standard scheme needs two
rounds to win, so the first surrender ends a round, not the match.

Usage: round_results_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import subprocess
import sys
import tempfile
import time
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_ROUND_RESULTS_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
PAGE_OPEN = "Create NEW Menu ZNFE.CreateAGame (was ZNFE.MainMenu)"
TURN_STARTED = "takes its turn"
SURRENDER = "WeaponSelected 'kUtilitySurrender'"
PANEL_OPENS = "ZNWeaponPanelLogicEntity: the weapon panel opens"
ROUND_OVER = "Create NEW Menu ZNFE.WinRound"
NEXT_ROUND = "Create NEW Menu ZNFE.PreStart (was ZNFE.WinRound)"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]


class RoundResultsTest(unittest.TestCase):
    program = None

    def wait_for_count(self, game, line, count, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if game.text().count(line) >= count:
                return True
            time.sleep(0.2)
        return False

    def test_a_surrender_ends_the_round_and_the_next_round_starts_from_its_results(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(MENU_READY))
                self.assertIsNotNone(game.window())
                # The language, then right to the local game; its two persons' teams, then start.
                game.keys("Return")
                time.sleep(1)
                game.keys("Right", "Return")
                self.assertTrue(game.wait_for(PAGE_OPEN, 60))
                time.sleep(1)
                game.keys("Right", "Down", "Return")
                time.sleep(2)
                game.keys("Down", "Return")
                self.assertTrue(game.wait_for(TURN_STARTED, 240), game.text()[-4000:])
                # Past the hot seat's count; the weapon panel on the right button. It opens on the
                # bazooka and its arrows step over what this team cannot use: Left wraps round the
                # first row to the shotgun, Up from there to surrender, the third of the last row;
                # fire gives up.
                time.sleep(12)
                subprocess.run(["xdotool", "click", "3"], check=True, timeout=30)
                self.assertTrue(game.wait_for(PANEL_OPENS, 30), game.text()[-4000:])
                game.keys("Left", "Up", "Return")
                self.assertTrue(game.wait_for(SURRENDER, 60), game.text()[-4000:])
                time.sleep(1.5)
                game.keys("space")
                self.assertTrue(game.wait_for(ROUND_OVER, 240), game.text()[-4000:])
                time.sleep(2)
                game.keys("Return")
                self.assertTrue(game.wait_for(NEXT_ROUND, 60), game.text()[-4000:])
                self.assertTrue(self.wait_for_count(game, TURN_STARTED, 2, 240), game.text()[-4000:])
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(RoundResultsTest, MARKER))
