#!/usr/bin/env python3
"""The scheme editor opens from the main menu's scheme menu with the keys for a new scheme, and
Escape leaves it: with changes it asks first, and dropping them leaves.

The built game runs under an X server; keys are pressed in its window with xdotool, each once the
game's log says what the key needs: the menu that takes input, the item or row in focus, the
setting stepped.

Usage: scheme_editor_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, row, run_under_x, takes_input

MARKER = "BRANTLE_SCHEME_EDITOR_UNDER_X"
EDITOR_LEFT = "Create NEW Menu ZNFE.SchemeMenu (was ZNFE.SchemeBuilderBase)"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]


class SchemeEditorTest(DriveTest):
    def test_the_main_menu_opens_the_editor_and_escape_leaves_it(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # Down past the LAN game to the schemes and in.
                self.walk(game, ("Down", focus("MainMenu", "Lan")),
                          ("Down", focus("MainMenu", "Schemes")), ("Return", takes_input("SchemeMenu")))
                # A new scheme, from the clean base.
                self.walk(game, ("Return", takes_input("NewSchemeCopy")), ("Return", takes_input("SchemeBuilder")))
                # Steps two settings, then leaves, dropping the changes (the third answer).
                self.walk(game, ("Right", "Scheme command Wins + done"), ("Down", row("SchemeList", 2)),
                          ("Left", "Scheme command Turn - done"), ("Escape", takes_input("QuitSchemeBuilder")),
                          ("Down", row("Answers", 1)), ("Down", row("Answers", 2)), ("Return", EDITOR_LEFT))
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(SchemeEditorTest, MARKER))
