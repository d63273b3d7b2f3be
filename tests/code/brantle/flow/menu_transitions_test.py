#!/usr/bin/env python3
"""Menu items come in and go out with their clips: the tips pop-up's way back springs in as the
tips open, and the main menu's buttons shrink away as the menu is left for the scheme menu.

The built game runs under an X server; keys are pressed in its window with xdotool. The game logs
each item's clip as it starts and as an incoming one ends. A pop-up closing is hidden first and so
goes at once, without its outgoing clip.

Usage: menu_transitions_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile

from game_under_x import DriveTest, Game, closes, focus, run_under_x, takes_input

MARKER = "BRANTLE_MENU_TRANSITIONS_UNDER_X"
COMES_IN = "FE item Back comes in (in_springx)"
HAS_COME_IN = "FE item Back has come in"
GOES_OUT = "FE item Schemes goes out (out_scalex)"
SCHEME_MENU = "Create NEW Menu ZNFE.SchemeMenu (was ZNFE.MainMenu)"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]


class MenuTransitionsTest(DriveTest):

    def test_items_come_in_and_go_out_with_their_clips(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-3000:])
                self.assertIsNotNone(game.window())
                # Down to the tips.
                self.walk(game, ("Down", focus("MainMenu", "Lan")),
                          ("Down", focus("MainMenu", "Schemes")), ("Down", focus("MainMenu", "Tips")))
                mark = game.mark()
                game.keys("Return")
                self.assertTrue(game.wait_for(COMES_IN, 60, since=mark), game.text()[-3000:])
                self.assertTrue(game.wait_for(HAS_COME_IN, 60, since=mark), game.text()[-3000:])
                self.press(game, "Escape", closes("ZNFEP.Tips"))
                # Up from the tips to the schemes, which leaves the main menu.
                self.press(game, "Up", focus("MainMenu", "Schemes"))
                mark = game.mark()
                game.keys("Return")
                self.assertTrue(game.wait_for(SCHEME_MENU, 60, since=mark), game.text()[-3000:])
                self.assertTrue(game.wait_for(GOES_OUT, 60, since=mark), game.text()[-3000:])
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-3000:])


if __name__ == "__main__":
    sys.exit(run_under_x(MenuTransitionsTest, MARKER))
