#!/usr/bin/env python3
"""The tutorials are started from the main menu with the keys, and the menus follow a team's
progress: a team that has won the first tutorial (played to its win without a display by
brantle_match, whose save game the game then starts on) picks "Tutorials", is chosen on the team
picker, and the tutorial page shows and plays the second tutorial.

Usage: tutorial_from_menu_test.py PROGRAM   (run in the build folder that holds the built Data;
BRANTLE_MATCH names brantle_match and BRANTLE_MATCH_INPUTS its recorded inputs' folder)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import subprocess
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x, takes_input

MARKER = "BRANTLE_TUTORIAL_FROM_MENU_UNDER_X"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
LANGUAGE_ASKED = takes_input("SelectLanguage")
MAIN_MENU = takes_input("MainMenu")
PAGE_OPEN = "Create NEW Menu ZNFE.Tutorial (was ZNFE.MainMenu)"
SECOND_TUTORIAL = "Level = 'TutorialWeapons.xan', Script = 'tutweap'"
SCRIPT_STARTED = "FlowControlService::StartLevelScript: 'tutweap'"


class TutorialFromMenuTest(DriveTest):
    def won_first_tutorial(self, user):
        """The save game of a team that won the first tutorial, made by the headless match."""
        inputs = os.environ["BRANTLE_MATCH_INPUTS"]
        done = subprocess.run([os.environ["BRANTLE_MATCH"], "--game-type", "Tutorial", "--level-record",
                               "Tutorial.Moving", "--input", os.path.join(inputs, "tutorial_moving_won.txt")],
                              env=dict(os.environ, ZEF_USER_DIR=user, ASAN_OPTIONS="detect_leaks=0"),
                              capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stderr[-4000:])
        self.assertIn("outcome=tutorial won", done.stdout)

    def test_the_tutorial_page_plays_the_tutorial_the_team_has_come_to(self):
        with tempfile.TemporaryDirectory() as user:
            self.won_first_tutorial(user)
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.until(lambda: LANGUAGE_ASKED in game.text() or MAIN_MENU in game.text(), 120),
                                game.text()[-4000:])
                self.assertIsNotNone(game.window())
                if LANGUAGE_ASKED in game.text():
                    self.press(game, "Return", MAIN_MENU)
                # Down to the LAN game, down to the schemes, right to the tutorials; in, and the team
                # picker asks (the barracks' team first, the row that makes a new one after it).
                self.walk(game, ("Down", focus("MainMenu", "Lan")), ("Down", focus("MainMenu", "Schemes")),
                          ("Right", focus("MainMenu", "Tutorials")), ("Return", takes_input("SelectTeam")),
                          ("Return", takes_input("Tutorial")))
                self.assertIn(PAGE_OPEN, game.text())
                # Play is in focus: the tutorial shown is the second, the one the team has come to.
                self.press(game, "Return", SECOND_TUTORIAL, 120)
                self.assertTrue(game.wait_for(SCRIPT_STARTED, 240), game.text()[-4000:])
                self.assertNotIn("Could not read level", game.text())
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(TutorialFromMenuTest, MARKER))
