#!/usr/bin/env python3
"""Escape in a match opens the pause menu and closes it again; the menu's quit asks first and then leaves the program.

The built game starts a match at once ("/NOFRONTEND") under an X server; keys are pressed in its
window with xdotool, each once the game's log says what the key needs (the menu that takes input,
the row in focus, the pop-up closed, the weapon panel opened or closed). Without a front end to go
back to, quitting the match quits the program, which ends by itself.

Usage: pause_menu_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile

from game_under_x import PLAY_IN_VIEW, DriveTest, Game, closes, row, run_under_x, takes_input

MARKER = "BRANTLE_PAUSE_MENU_UNDER_X"
TURN_STARTED = "takes its turn"
PAUSE_OPEN = "Create NEW Menu ZNFEP.Pause"
PANEL_OPENS = "ZNWeaponPanelLogicEntity: the weapon panel opens"
PANEL_CLOSES = "ZNWeaponPanelLogicEntity: the weapon panel closes"
ARGUMENTS = ["/NOFRONTEND", "/NOLOGOMOVIE", "/NOMOVIES", "/NOSOUND"]


class PauseMenuTest(DriveTest):
    def test_escape_pauses_and_the_menus_quit_leaves_the_program(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            status = None
            try:
                self.assertTrue(game.wait_for(TURN_STARTED), game.text()[-4000:])
                self.assertTrue(game.wait_for(PLAY_IN_VIEW), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # Continue, quit: down to quit and in; the question starts on no, down to yes.
                self.walk(game, ("Escape", takes_input("Pause")), ("Down", row("PauseList", 1)),
                          ("Return", takes_input("ConfirmQuit")), ("Down", row("Answers", 1)))
                game.keys("Return")
                status = game.wait_exit(120)
            finally:
                text = game.stop()[1]
            # Only the game's own exit counts: a game the test had to stop did not quit.
            self.assertEqual(status, 0, text[-4000:])

    def test_escape_in_the_pause_menu_resumes_the_match(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(TURN_STARTED), game.text()[-3000:])
                self.assertTrue(game.wait_for(PLAY_IN_VIEW), game.text()[-3000:])
                self.assertIsNotNone(game.window())
                self.press(game, "Escape", takes_input("Pause"))
                # The menu's cancel closes it; the same press must not pause the match again: the
                # next key reaches the match (the weapon panel's key toggles the panel), not a menu.
                self.walk(game, ("Escape", closes("ZNFEP.Pause")), ("i", PANEL_OPENS))
                self.assertEqual(game.text().count(PAUSE_OPEN), 1, game.text()[-3000:])
                # The match goes on and Escape pauses it once more.
                self.walk(game, ("i", PANEL_CLOSES), ("Escape", takes_input("Pause")))
                self.assertEqual(game.text().count(PAUSE_OPEN), 2, game.text()[-3000:])
            finally:
                game.stop()


if __name__ == "__main__":
    sys.exit(run_under_x(PauseMenuTest, MARKER))
