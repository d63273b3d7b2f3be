#!/usr/bin/env python3
"""The scheme editor opens from the main menu with the keys and goes back with Escape.

The built game runs under an X server; keys are pressed in its window with xdotool and the game's
log names each menu it creates.

Usage: scheme_editor_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile
import time
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_SCHEME_EDITOR_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
EDITOR_OPEN = "Create NEW Menu ZNFE.SchemeBuilderBase (was ZNFE.MainMenu)"
EDITOR_LEFT = "Create NEW Menu ZNFE.MainMenu (was ZNFE.SchemeBuilderBase)"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]


class SchemeEditorTest(unittest.TestCase):
    program = None

    def test_the_main_menu_opens_the_editor_and_escape_leaves_it(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(MENU_READY))
                self.assertIsNotNone(game.window())
                # The first run asks for the language; then down past the LAN game to the schemes and in.
                game.keys("Return")
                time.sleep(1)
                game.keys("Down", "Down", "Return")
                self.assertTrue(game.wait_for(EDITOR_OPEN, 60))
                # Steps a setting, turns a page and back, then leaves.
                game.keys("Right", "Down", "Left", "Escape")
                self.assertTrue(game.wait_for(EDITOR_LEFT, 60))
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(SchemeEditorTest, MARKER))
