#!/usr/bin/env python3
"""A scheme made in the scheme menu outlives the game: made and named in a first run, it is found
again after a restart, chosen for a local game, changed, and deleted; the save never holds the
stock schemes. A broken save game is passed over, and the next scheme writes a whole one.

The built game runs under an X server; keys are pressed in its window with xdotool and the game's
log names each menu and pop-up it creates. The scheme is looked for in the save game the game
writes into its user folder.

Usage: scheme_save_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import sys
import tempfile
import time
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_SCHEME_SAVE_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
LANGUAGE_POP_UP = "Create NEW Menu ZNFEP.SelectLanguage"
LANGUAGE_CHOSEN = "Create NEW Menu ZNFE.MainMenu (was ZNFEP.SelectLanguage)"
SCHEME_MENU = "Create NEW Menu ZNFE.SchemeMenu (was ZNFE.MainMenu)"
BASE_POP_UP = "Create NEW Menu ZNFEP.NewSchemeCopy"
EDITOR_OPEN = "Create NEW Menu ZNFE.SchemeBuilderBase (was ZNFE.SchemeMenu)"
QUIT_POP_UP = "Create NEW Menu ZNFEP.QuitSchemeBuilder"
NAMING_POP_UP = "Create NEW Menu ZNFEP.NewSchemeName"
NAME_TAKES_TYPING = "Text box SchemeName edits '"
BACK_IN_SCHEME_MENU = "Create NEW Menu ZNFE.SchemeMenu (was ZNFE.SchemeBuilderBase)"
EDIT_POP_UP = "Create NEW Menu ZNFEP.EditScheme"
DELETE_POP_UP = "Create NEW Menu ZNFEP.DeleteScheme"
CONFIRM_POP_UP = "Create NEW Menu ZNFEP.ConfirmDeleteSettings"
SET_UP_PAGE = "Create NEW Menu ZNFE.CreateAGame (was ZNFE.MainMenu)"
SCHEME_POP_UP = "Create NEW Menu ZNFEP.SelectScheme"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
# The name typed over the proposal ("Settings 1") of the naming pop-up.
SCHEME_NAME = "Zedrules"
CHOSEN = "The scheme 'Zedrules' is loaded"


def save_path(folder):
    for root, _, files in os.walk(folder):
        if "SaveGame.zef" in files:
            return os.path.join(root, "SaveGame.zef")
    return None


def saved_game(folder):
    path = save_path(folder)
    if path is None:
        return None
    with open(path, "rb") as save:
        return save.read()


class SchemeSaveTest(unittest.TestCase):
    program = None

    def start(self, user):
        game = Game(self.program, ARGUMENTS, user)
        self.assertTrue(game.wait_for(MENU_READY))
        self.assertIsNotNone(game.window())
        # Without a saved language the game asks for one first.
        if game.wait_for(LANGUAGE_POP_UP, 3):
            game.keys("Return")
            self.assertTrue(game.wait_for(LANGUAGE_CHOSEN, 60), game.text()[-4000:])
        time.sleep(1)
        return game

    def open_scheme_menu(self, game):
        # Down past the LAN game to the schemes.
        game.keys("Down", "Down", "Return")
        self.assertTrue(game.wait_for(SCHEME_MENU, 60), game.text()[-4000:])
        time.sleep(1)

    def make_scheme(self, game, typed):
        """A new scheme from the clean base, one setting changed, saved under the typed name (or
        the proposal when None)."""
        self.open_scheme_menu(game)
        # A new scheme from the clean base (the base list's first row).
        game.keys("Return")
        self.assertTrue(game.wait_for(BASE_POP_UP, 60), game.text()[-4000:])
        time.sleep(1)
        game.keys("Return")
        self.assertTrue(game.wait_for(EDITOR_OPEN, 60), game.text()[-4000:])
        time.sleep(2)
        # One more round to win; leaving asks first (save is the second answer), then the name.
        game.keys("Right", "Escape")
        self.assertTrue(game.wait_for(QUIT_POP_UP, 60), game.text()[-4000:])
        time.sleep(1)
        game.keys("Down", "Return")
        self.assertTrue(game.wait_for(NAMING_POP_UP, 60), game.text()[-4000:])
        time.sleep(1)
        # The pop-up opens on the name, its proposal shown: the first typed character replaces
        # it, and Return presses OK.
        self.assertTrue(game.wait_for(NAME_TAKES_TYPING, 60), game.text()[-4000:])
        if typed is not None:
            game.keys(*typed)
        game.keys("Return")
        self.assertTrue(game.wait_for(BACK_IN_SCHEME_MENU, 60), game.text()[-4000:])
        time.sleep(1)

    def test_a_broken_save_game_is_passed_over_and_written_anew(self):
        with tempfile.TemporaryDirectory() as user:
            game = self.start(user)
            try:
                self.make_scheme(game, None)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            path = save_path(user)
            self.assertIsNotNone(path, text[-4000:])
            with open(path, "r+b") as save:
                save.truncate(os.path.getsize(path) // 2)
                save.write(b"\xff" * 64)
            # The broken save is passed over and the next scheme makes a whole one.
            game = self.start(user)
            try:
                self.make_scheme(game, "Mended")
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            self.assertIn(b"Mended", saved_game(user))
            self.assertFalse(saved_game(user).endswith(b"\xff" * 64))

    def test_a_named_scheme_survives_a_restart_and_is_deleted_for_good(self):
        with tempfile.TemporaryDirectory() as user:
            game = self.start(user)
            try:
                self.make_scheme(game, SCHEME_NAME)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            stored = saved_game(user)
            self.assertIsNotNone(stored, text[-4000:])
            self.assertIn(SCHEME_NAME.encode(), stored)
            # The stock schemes ship with the game; a save never holds them.
            self.assertNotIn(b"DATA.LockedSchemes", stored)

            # After the restart the scheme is on the local game's scheme list (own schemes first).
            game = self.start(user)
            try:
                game.keys("Right", "Return")
                self.assertTrue(game.wait_for(SET_UP_PAGE, 60), game.text()[-4000:])
                time.sleep(1)
                # The scheme row is the last of the page's five rows.
                game.keys("Down", "Down", "Down", "Down", "Return")
                self.assertTrue(game.wait_for(SCHEME_POP_UP, 60), game.text()[-4000:])
                time.sleep(1)
                game.keys("Return")
                self.assertTrue(game.wait_for(CHOSEN, 60), game.text()[-4000:])
                time.sleep(1)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])

            # Then it is changed from the scheme menu's own list, and deleted.
            game = self.start(user)
            try:
                self.open_scheme_menu(game)
                game.keys("Down", "Return")
                self.assertTrue(game.wait_for(EDIT_POP_UP, 60), game.text()[-4000:])
                time.sleep(1)
                game.keys("Return")
                self.assertTrue(game.wait_for(CHOSEN, 60), game.text()[-4000:])
                self.assertTrue(game.wait_for(EDITOR_OPEN, 60), game.text()[-4000:])
                time.sleep(2)
                # A stored scheme is saved in place: no name is asked.
                game.keys("Right", "Escape")
                self.assertTrue(game.wait_for(QUIT_POP_UP, 60), game.text()[-4000:])
                time.sleep(1)
                game.keys("Down", "Return")
                self.assertTrue(game.wait_for(BACK_IN_SCHEME_MENU, 60), game.text()[-4000:])
                self.assertNotIn(NAMING_POP_UP, game.text())
                time.sleep(1)
                game.keys("Down", "Down", "Return")
                self.assertTrue(game.wait_for(DELETE_POP_UP, 60), game.text()[-4000:])
                time.sleep(1)
                game.keys("Return")
                self.assertTrue(game.wait_for(CONFIRM_POP_UP, 60), game.text()[-4000:])
                time.sleep(1)
                # No is the first answer; yes below it.
                game.keys("Down", "Return")
                time.sleep(2)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            stored = saved_game(user)
            self.assertIsNotNone(stored)
            self.assertNotIn(SCHEME_NAME.encode(), stored, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(SchemeSaveTest, MARKER))
