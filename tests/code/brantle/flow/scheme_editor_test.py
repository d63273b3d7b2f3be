#!/usr/bin/env python3
"""The scheme editor opens from the main menu's scheme menu with the keys for a new scheme, and
Escape leaves it: with changes it asks first, and dropping them leaves.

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
SCHEME_MENU = "Create NEW Menu ZNFE.SchemeMenu (was ZNFE.MainMenu)"
BASE_POP_UP = "Create NEW Menu ZNFEP.NewSchemeCopy"
EDITOR_OPEN = "Create NEW Menu ZNFE.SchemeBuilderBase (was ZNFE.SchemeMenu)"
QUIT_POP_UP = "Create NEW Menu ZNFEP.QuitSchemeBuilder"
EDITOR_LEFT = "Create NEW Menu ZNFE.SchemeMenu (was ZNFE.SchemeBuilderBase)"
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
                self.assertTrue(game.wait_for(SCHEME_MENU, 60), game.text()[-4000:])
                time.sleep(1)
                # A new scheme, from the clean base.
                game.keys("Return")
                self.assertTrue(game.wait_for(BASE_POP_UP, 60), game.text()[-4000:])
                time.sleep(1)
                game.keys("Return")
                self.assertTrue(game.wait_for(EDITOR_OPEN, 60), game.text()[-4000:])
                time.sleep(1)
                # Steps two settings, then leaves, dropping the changes (the third answer).
                game.keys("Right", "Down", "Left", "Escape")
                self.assertTrue(game.wait_for(QUIT_POP_UP, 60), game.text()[-4000:])
                time.sleep(1)
                game.keys("Down", "Down", "Return")
                self.assertTrue(game.wait_for(EDITOR_LEFT, 60), game.text()[-4000:])
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(SchemeEditorTest, MARKER))
