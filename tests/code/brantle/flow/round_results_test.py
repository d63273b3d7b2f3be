#!/usr/bin/env python3
"""A local two-person game's round ends on a surrender: the round's results screen names it and starts the next.

The built game runs under an X server; keys and the mouse's buttons are pressed in its window with
xdotool, each once the game's log says what it needs (the menu that takes input, the item in
focus, the hot seat's screen gone, the weapon panel's highlight), and the log names each menu it
creates and each turn. The standard scheme needs two rounds to win, so the first surrender ends a
round, not the match.

Usage: round_results_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import subprocess
import sys
import tempfile

from game_under_x import SMALL_WINDOW, DriveTest, Game, focus, run_under_x, takes_input

MARKER = "BRANTLE_ROUND_RESULTS_UNDER_X"
TURN_STARTED = "takes its turn"
HOT_SEAT_GONE = "GribHealthNameEntity: the labels show again after the hot seat's screen"
CAN_START = "The set-up's game can start\n"
SURRENDER = "WeaponSelected 'kUtilitySurrender'"
PANEL_OPENS = "ZNWeaponPanelLogicEntity: the weapon panel opens"
PANEL_CLOSES = "ZNWeaponPanelLogicEntity: the weapon panel closes"
HIGHLIGHT = "ZNWeaponPanelLogicEntity: the highlight moves to "
ROUND_OVER = "Create NEW Menu ZNFE.WinRound"
NEXT_ROUND = "Create NEW Menu ZNFE.PreStart (was ZNFE.WinRound)"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"] + SMALL_WINDOW


class RoundResultsTest(DriveTest):
    def test_a_surrender_ends_the_round_and_the_next_round_starts_from_its_results(self):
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
                self.press(game, "Return", TURN_STARTED, 240)
                # Past the hot seat's count; the weapon panel on the right button. It opens on the
                # bazooka and its arrows step over what this team cannot use: Left wraps round the
                # first row to the shotgun, Up from there to surrender, the third of the last row;
                # fire gives up once the panel has gone.
                self.assertTrue(game.wait_for(HOT_SEAT_GONE, 240), game.text()[-4000:])
                since = game.mark()
                subprocess.run(["xdotool", "click", "3"], check=True, timeout=30)
                self.assertTrue(game.wait_for(PANEL_OPENS, 30, since), game.text()[-4000:])
                self.walk(game, ("Left", HIGHLIGHT + "kWeaponShotgun\n"), ("Up", HIGHLIGHT + "kUtilitySurrender\n"),
                          ("Return", SURRENDER))
                self.assertTrue(game.wait_for(PANEL_CLOSES, 60, since), game.text()[-4000:])
                since = game.mark()
                self.press(game, "space", takes_input("WinRound"), 240)
                self.assertIn(ROUND_OVER, game.text()[since:])
                self.press(game, "Return", NEXT_ROUND)
                self.assertTrue(game.wait_for_count(TURN_STARTED, 2, 240), game.text()[-4000:])
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(RoundResultsTest, MARKER))
