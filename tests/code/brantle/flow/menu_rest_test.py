#!/usr/bin/env python3
"""An untouched menu rests, and the first key brings the full pace back and is obeyed.

The built game starts at its menus under an X server; after a few seconds without input its log
says the menu rests. A key pressed then must wake it: the log says so and the key does what it
does at the full pace (Right and Return open the local game's page).

Usage: menu_rest_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x, takes_input

MARKER = "BRANTLE_MENU_REST_UNDER_X"
RESTING = "BrantleApp: the menu rests"
AWAKE = "BrantleApp: back to the full pace"
PAGE_OPEN = "Create NEW Menu ZNFE.CreateAGame (was ZNFE.MainMenu)"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]


class MenuRestTest(DriveTest):
    def test_an_untouched_menu_rests_and_a_key_wakes_it(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-3000:])
                self.assertIsNotNone(game.window())
                self.assertTrue(game.wait_for(RESTING, 60), game.text()[-3000:])
                self.assertNotIn(AWAKE, game.text())
                # Right to the local game (the key wakes the menu), and in.
                game.keys("Right")
                self.assertTrue(game.wait_for(AWAKE, 30), game.text()[-3000:])
                self.assertTrue(game.wait_for(focus("MainMenu", "Multiplayer"), 60), game.text()[-3000:])
                self.walk(game, ("Return", PAGE_OPEN))
                # Left alone on the new page, it rests again.
                self.assertTrue(game.wait_for_count(RESTING, 2, 60), game.text()[-3000:])
                self.assertEqual(game.text().count(RESTING), 2, game.text()[-3000:])
            finally:
                game.stop()


if __name__ == "__main__":
    sys.exit(run_under_x(MenuRestTest, MARKER))
