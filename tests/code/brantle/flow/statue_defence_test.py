#!/usr/bin/env python3
"""Statue defence starts from the main menu: its button sets up two sides at this machine on the
statue-defence level, whose land the match assembles as a hub with one island for each allied
group, and the first turn is played on it.

The built game runs under an X server; keys are pressed in its window with xdotool and the game's
log says when each menu takes input, which land was assembled and when a turn starts.

Usage: statue_defence_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import re
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x

MARKER = "BRANTLE_STATUE_DEFENCE_UNDER_X"
MAIN_TAKES_INPUT = "Menu MainMenu takes input"
LAND_ASSEMBLED = re.compile(r"Statue defence land: CAMELOTStatue(Large|Medium|Small)Hubs2p with 2 islands "
                            r"for 2 allied groups")
TURN_STARTED = "takes its turn"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]


class StatueDefenceTest(DriveTest):
    def test_statue_defence_starts_from_the_main_menu_on_its_own_land(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(MAIN_TAKES_INPUT, 240), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # Left of the quick match, round the row of games, is statue defence.
                self.walk(game, ("Left", focus("MainMenu", "Statue")))
                since = game.mark()
                game.keys("Return")
                self.assertTrue(game.until(lambda: LAND_ASSEMBLED.search(game.text()[since:]), 240),
                                game.text()[-4000:])
                self.assertTrue(game.wait_for(TURN_STARTED, 240, since), game.text()[-4000:])
                played = game.text()[since:]
                self.assertNotIn("piece set did not load", played)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(StatueDefenceTest, MARKER))
