#!/usr/bin/env python3
"""Quit on the main menu asks first: no keeps the game running on its main menu, yes leaves it.

The built game runs under an X server; keys are pressed in its window with xdotool and the game's
log names each pop-up it creates and closes. A menu that has just come takes its keys once it has
settled, so a key is pressed again until the log shows what it did (never a fixed wait).

Usage: quit_confirm_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_QUIT_CONFIRM_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
QUESTION_OPEN = "PopUpService::ZNCreatePopUp('ZNFEP.ConfirmQuitGame')"
POP_UPS_CLOSED = "PopUpService::ZNKillAllPopUp()"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]


def press_until(game, keys, line, count, tries=20):
    """Presses the keys until the log holds the line count times; whether it came."""
    for _ in range(tries):
        if game.text().count(line) >= count:
            return True
        game.keys(*keys)
        if game.wait_for_count(line, count, 3):
            return True
    return game.text().count(line) >= count


class QuitConfirmTest(unittest.TestCase):
    program = None

    def test_quit_asks_and_no_stays_yes_leaves(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            status = None
            try:
                self.assertTrue(game.wait_for(MENU_READY))
                self.assertIsNotNone(game.window())
                # The first run asks for the language (Return takes the first); from the quick
                # match in focus, up is Quit.
                closed = game.text().count(POP_UPS_CLOSED)
                self.assertTrue(press_until(game, ["Return"], POP_UPS_CLOSED, closed + 1), game.text()[-3000:])
                self.assertTrue(press_until(game, ["Up", "Return"], QUESTION_OPEN, 1), game.text()[-3000:])
                self.assertIsNone(game.wait_exit(0), "Quit left without asking")
                # The question starts on no: Return keeps the game on its main menu.
                closed = game.text().count(POP_UPS_CLOSED)
                self.assertTrue(press_until(game, ["Return"], POP_UPS_CLOSED, closed + 1), game.text()[-3000:])
                self.assertIsNone(game.wait_exit(2), "no left the game")
                # Quit again (still in focus), down to yes: the game ends by itself.
                self.assertTrue(press_until(game, ["Return"], QUESTION_OPEN, 2), game.text()[-3000:])
                game.keys("Down", "Return")
                status = game.wait_exit(120)
            finally:
                text = game.stop()[1]
            self.assertEqual(status, 0, text[-3000:])


if __name__ == "__main__":
    sys.exit(run_under_x(QuitConfirmTest, MARKER))
