#!/usr/bin/env python3
"""Quit on the main menu asks first: no keeps the game running on its main menu, yes leaves it.

The built game runs under an X server; keys are pressed in its window with xdotool and the game's
log names each pop-up it creates and closes. Keys are pressed once the menu says it rests (it has
settled and obeys the next key), never after a fixed wait.

Usage: quit_confirm_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile
import unittest

from game_under_x import SMALL_WINDOW, Game, focus, row, run_under_x, takes_input

MARKER = "BRANTLE_QUIT_CONFIRM_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
# A menu left alone for a few seconds rests: it has settled, and the next key is obeyed.
RESTING = "BrantleApp: the menu rests"
QUESTION_OPEN = "PopUpService::ZNCreatePopUp('ZNFEP.ConfirmQuitGame')"
POP_UPS_CLOSED = "PopUpService::ZNKillAllPopUp()"
MATCH_STARTING = "FlowControlService::StartLevelScript"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"] + SMALL_WINDOW


class QuitConfirmTest(unittest.TestCase):
    program = None

    def test_quit_asks_and_no_stays_yes_leaves(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            status = None
            rests = 0

            def settled():
                nonlocal rests
                rests += 1
                return game.wait_for_count(RESTING, rests, 60)

            try:
                self.assertTrue(game.wait_for(MENU_READY))
                self.assertIsNotNone(game.window())
                # From the quick match in focus, up is Quit: it asks instead of leaving.
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-3000:])
                self.assertTrue(settled(), game.text()[-3000:])
                self.assertTrue(game.press("Up", focus("MainMenu", "Quit")), game.text()[-3000:])
                self.assertTrue(game.press("Return", QUESTION_OPEN), game.text()[-3000:])
                self.assertIsNone(game.wait_exit(0), "Quit left without asking")
                # The question starts on no: Return keeps the game on its main menu.
                self.assertTrue(settled(), game.text()[-3000:])
                game.keys("Return")
                self.assertTrue(game.wait_for(POP_UPS_CLOSED, 60), game.text()[-3000:])
                self.assertIsNone(game.wait_exit(0), "no left the game")
                # Quit again (still in focus), down to yes: the game ends by itself.
                self.assertTrue(settled(), game.text()[-3000:])
                game.keys("Return")
                self.assertTrue(game.wait_for_count(QUESTION_OPEN, 2, 60), game.text()[-3000:])
                self.assertTrue(settled(), game.text()[-3000:])
                self.assertTrue(game.press("Down", row("Answers", 1)), game.text()[-3000:])
                game.keys("Return")
                status = game.wait_exit(120)
            finally:
                text = game.stop()[1]
            self.assertNotIn(MATCH_STARTING, text)
            self.assertEqual(status, 0, text[-3000:])


if __name__ == "__main__":
    sys.exit(run_under_x(QuitConfirmTest, MARKER))
