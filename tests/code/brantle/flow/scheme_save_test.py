#!/usr/bin/env python3
"""A scheme made in the scheme menu outlives the game: made and named in a first run, it is found
again after a restart, chosen for a local game, changed, and deleted; the save never holds the
stock schemes. A broken save game is passed over, and the next scheme writes a whole one.

The built game runs under an X server; keys are pressed in its window with xdotool, each once the
game's log says what the key needs (the menu that takes input, the item or row in focus, the
setting stepped, the text box that edits), and the log names each menu and pop-up it creates. The
scheme is looked for in the save game the game writes into its user folder.

Usage: scheme_save_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import sys
import tempfile

from game_under_x import SMALL_WINDOW, DriveTest, Game, closes, focus, row, run_under_x, takes_input

MARKER = "BRANTLE_SCHEME_SAVE_UNDER_X"
LANGUAGE_ASKED = takes_input("SelectLanguage")
MAIN_MENU = takes_input("MainMenu")
LANGUAGE_CHOSEN = "Create NEW Menu ZNFE.MainMenu (was ZNFEP.SelectLanguage)"
SCHEME_MENU = "Create NEW Menu ZNFE.SchemeMenu (was ZNFE.MainMenu)"
EDITOR_OPEN = "Create NEW Menu ZNFE.SchemeBuilderBase (was ZNFE.SchemeMenu)"
ONE_MORE_WIN = "Scheme command Wins + done"
NAMING_POP_UP = "Create NEW Menu ZNFEP.NewSchemeName"
NAME_TAKES_TYPING = "Text box SchemeName edits '"
BACK_IN_SCHEME_MENU = "Create NEW Menu ZNFE.SchemeMenu (was ZNFE.SchemeBuilderBase)"
SET_UP_PAGE = "Create NEW Menu ZNFE.CreateAGame (was ZNFE.MainMenu)"
REMOVED = "Scheme command Remove "
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"] + SMALL_WINDOW
# The notice a damaged save game brings up once.
DAMAGE_NOTICE = "FrontEndService: ZNFEP.DisplayError FE.Error.SaveGameDamaged"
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


class SchemeSaveTest(DriveTest):
    def opened(self, game, key, menu, line):
        """Presses the key; the menu takes input, and the line came with it."""
        since = game.mark()
        self.press(game, key, takes_input(menu))
        self.assertIn(line, game.text()[since:])

    def start(self, user, damaged=False):
        """The game on the user's folders; with damaged, it first tells of the damaged save once, and
        the notice is taken away."""
        game = Game(self.program, ARGUMENTS, user)
        try:
            if damaged:
                self.assertTrue(game.wait_for(takes_input("DisplayError")), game.text()[-4000:])
                self.assertIn(DAMAGE_NOTICE, game.text())
                self.press(game, "Return", closes("ZNFEP.DisplayError"))
            # Without a saved language the game asks for one first; else it opens on the main menu.
            self.assertTrue(game.until(lambda: LANGUAGE_ASKED in game.text() or MAIN_MENU in game.text(), 120),
                            game.text()[-4000:])
            self.assertIsNotNone(game.window())
            if LANGUAGE_ASKED in game.text():
                self.opened(game, "Return", "MainMenu", LANGUAGE_CHOSEN)
        except BaseException:
            game.stop()
            raise
        return game

    def open_scheme_menu(self, game):
        # Down past the LAN game to the schemes.
        self.walk(game, ("Down", focus("MainMenu", "Lan")), ("Down", focus("MainMenu", "Schemes")))
        self.opened(game, "Return", "SchemeMenu", SCHEME_MENU)

    def make_scheme(self, game, typed):
        """A new scheme from the clean base, one setting changed, saved under the typed name (or
        the proposal when None)."""
        self.open_scheme_menu(game)
        # A new scheme from the clean base (the base list's first row).
        self.press(game, "Return", takes_input("NewSchemeCopy"))
        self.opened(game, "Return", "SchemeBuilder", EDITOR_OPEN)
        # One more round to win; leaving asks first (save is the second answer), then the name.
        self.walk(game, ("Right", ONE_MORE_WIN), ("Escape", takes_input("QuitSchemeBuilder")),
                  ("Down", row("Answers", 1)))
        # The pop-up opens on the name, its proposal shown: the first typed character replaces
        # it, and Return presses OK.
        self.press(game, "Return", NAME_TAKES_TYPING)
        if typed is not None:
            game.keys(*typed)
        self.opened(game, "Return", "SchemeMenu", BACK_IN_SCHEME_MENU)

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
            # The broken save is kept aside, the player is told, and the next scheme makes a whole one.
            game = self.start(user, damaged=True)
            try:
                self.make_scheme(game, "Mended")
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            self.assertIn(b"Mended", saved_game(user))
            self.assertFalse(saved_game(user).endswith(b"\xff" * 64))
            self.assertTrue(os.path.exists(os.path.join(os.path.dirname(save_path(user)), "SaveGame.damaged.1.zef")))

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
                self.walk(game, ("Right", focus("MainMenu", "Multiplayer")))
                self.opened(game, "Return", "CreateAGame", SET_UP_PAGE)
                # The scheme row is the last of the page's five rows.
                self.walk(game, *[("Down", row("Teams", number)) for number in (1, 2, 3, 4)])
                self.walk(game, ("Return", takes_input("SelectScheme")), ("Return", CHOSEN))
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])

            # Then it is changed from the scheme menu's own list, and deleted.
            game = self.start(user)
            try:
                self.open_scheme_menu(game)
                self.walk(game, ("Down", focus("SchemeMenu", "EditScheme")), ("Return", takes_input("EditScheme")))
                self.opened(game, "Return", "SchemeBuilder", EDITOR_OPEN)
                self.assertIn(CHOSEN, game.text())
                # A stored scheme is saved in place: no name is asked.
                self.walk(game, ("Right", ONE_MORE_WIN), ("Escape", takes_input("QuitSchemeBuilder")),
                          ("Down", row("Answers", 1)))
                self.opened(game, "Return", "SchemeMenu", BACK_IN_SCHEME_MENU)
                self.assertNotIn(NAMING_POP_UP, game.text())
                self.walk(game, ("Down", focus("SchemeMenu", "EditScheme")),
                          ("Down", focus("SchemeMenu", "DeleteScheme")), ("Return", takes_input("DeleteScheme")),
                          ("Return", takes_input("ConfirmDeleteSettings")))
                # No is the first answer; yes below it.
                self.walk(game, ("Down", row("Answers", 1)), ("Return", REMOVED))
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            stored = saved_game(user)
            self.assertIsNotNone(stored)
            self.assertNotIn(SCHEME_NAME.encode(), stored, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(SchemeSaveTest, MARKER))
