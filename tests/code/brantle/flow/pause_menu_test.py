#!/usr/bin/env python3
"""Escape in a match opens the pause menu and closes it again; the menu's quit asks first and then leaves the program.

The built game starts a match at once ("/NOFRONTEND") under an X server; keys are pressed in its
window with xdotool and the game's log names each pop-up it creates. Without a front end to go back
to, quitting the match quits the program, which ends by itself.

Usage: pause_menu_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile
import time
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_PAUSE_MENU_UNDER_X"
TURN_STARTED = "takes its turn"
PAUSE_OPEN = "Create NEW Menu ZNFEP.Pause"
QUESTION_OPEN = "Create NEW Menu ZNFEP.ConfirmQuit"
ARGUMENTS = ["/NOFRONTEND", "/NOLOGOMOVIE", "/NOMOVIES", "/NOSOUND"]


class PauseMenuTest(unittest.TestCase):
    program = None

    def test_escape_pauses_and_the_menus_quit_leaves_the_program(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            status = None
            try:
                self.assertTrue(game.wait_for(TURN_STARTED))
                self.assertIsNotNone(game.window())
                game.keys("Escape")
                self.assertTrue(game.wait_for(PAUSE_OPEN, 60))
                # Continue, quit: down to quit and in; the question starts on no, down to yes.
                time.sleep(1)
                game.keys("Down", "Return")
                self.assertTrue(game.wait_for(QUESTION_OPEN, 60))
                time.sleep(1)
                game.keys("Down", "Return")
                status = game.wait_exit(120)
            finally:
                text = game.stop()[1]
            # Only the game's own exit counts: a game the test had to stop did not quit.
            self.assertEqual(status, 0, text[-4000:])

    def test_escape_in_the_pause_menu_resumes_the_match(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(TURN_STARTED))
                self.assertIsNotNone(game.window())
                game.keys("Escape")
                self.assertTrue(game.wait_for(PAUSE_OPEN, 60))
                time.sleep(1)
                # The menu's cancel closes it; the same press must not pause the match again.
                game.keys("Escape")
                time.sleep(3)
                self.assertEqual(game.text().count(PAUSE_OPEN), 1, game.text()[-3000:])
                # The match goes on and Escape pauses it once more.
                game.keys("Escape")
                deadline = time.time() + 60
                while game.text().count(PAUSE_OPEN) < 2 and time.time() < deadline:
                    time.sleep(0.5)
                self.assertEqual(game.text().count(PAUSE_OPEN), 2, game.text()[-3000:])
            finally:
                game.stop()


if __name__ == "__main__":
    sys.exit(run_under_x(PauseMenuTest, MARKER))
