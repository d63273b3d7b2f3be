#!/usr/bin/env python3
"""The main menu comes back with the button that led away from it in focus.

The built game runs under an X server; keys are pressed in its window with xdotool, each once the
game's log says what the key needs. The team barracks is opened from the main menu and left with
Escape; the main menu comes back with the teams in focus, and Return then opens the barracks again
instead of starting the quick match that the menu first shows in focus.

Usage: main_menu_focus_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x, takes_input

MARKER = "BRANTLE_MAIN_MENU_FOCUS_UNDER_X"
BARRACKS_OPEN = "Create NEW Menu ZNFE.Barracks (was ZNFE.MainMenu)"
BACK_AT_MAIN = "Create NEW Menu ZNFE.MainMenu (was ZNFE.Barracks)"
MATCH_STARTING = "FlowControlService::StartLevelScript"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]


class MainMenuFocusTest(DriveTest):
    def test_return_after_coming_back_chooses_the_button_that_led_away(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-3000:])
                self.assertIsNotNone(game.window())
                # Down to the LAN game, right to the teams.
                self.walk(game, ("Down", focus("MainMenu", "Lan")),
                          ("Right", focus("MainMenu", "Teams")), ("Return", takes_input("Barracks")))
                self.assertEqual(game.text().count(BARRACKS_OPEN), 1, game.text()[-3000:])
                since = game.mark()
                self.press(game, "Escape", takes_input("MainMenu"))
                self.assertIn(BACK_AT_MAIN, game.text()[since:])
                # The menu comes back with the teams in focus, not the quick match.
                self.assertTrue(game.wait_for(focus("MainMenu", "Teams"), 60, since), game.text()[-3000:])
                self.press(game, "Return", takes_input("Barracks"))
                self.assertEqual(game.text().count(BARRACKS_OPEN), 2, game.text()[-3000:])
                self.assertNotIn(MATCH_STARTING, game.text())
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-3000:])


if __name__ == "__main__":
    sys.exit(run_under_x(MainMenuFocusTest, MARKER))
