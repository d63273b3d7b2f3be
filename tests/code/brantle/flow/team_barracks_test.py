#!/usr/bin/env python3
"""A new team is made in the barracks with the keys: a Grib renamed, the flag choice opened from
the team's waving flag, the team named and saved.

The built game runs under an X server; keys are pressed in its window with xdotool and the game's
log names each menu and pop-up it creates. The saved team is looked for in the save game the
game writes into its user folder.

Usage: team_barracks_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import sys
import tempfile
import time
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_TEAM_BARRACKS_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
BARRACKS_OPEN = "Create NEW Menu ZNFE.Barracks (was ZNFE.MainMenu)"
CONTROL_POP_UP = "Create NEW Menu ZNFEP.NewTeamControl"
EDITOR_OPEN = "Create NEW Menu ZNFE.TeamOptions (was ZNFE.Barracks)"
NAMING_POP_UP = "Create NEW Menu ZNFEP.NewTeamName"
FLAG_POP_UP = "Create NEW Menu ZNFEP.SelectFlag"
BACK_IN_BARRACKS = "Create NEW Menu ZNFE.Barracks (was ZNFE.TeamOptions)"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
GRIB_NAME = "Zedward"
# The name the naming pop-up proposes for the first team ("Lang.HumanTeam" and a number).
TEAM_NAME = "Team 1"


def saved_games(folder):
    found = []
    for root, _, files in os.walk(folder):
        found += [os.path.join(root, name) for name in files if name == "SaveGame.zef"]
    return found


class TeamBarracksTest(unittest.TestCase):
    program = None

    def test_a_new_team_with_a_renamed_grib_is_saved_under_the_proposed_name(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(MENU_READY))
                self.assertIsNotNone(game.window())
                # The first run asks for the language; then down to the LAN game, right to the teams.
                game.keys("Return")
                time.sleep(1)
                game.keys("Down", "Right", "Return")
                self.assertTrue(game.wait_for(BARRACKS_OPEN, 60), game.text()[-4000:])
                time.sleep(1)
                # A new team, played by a person (the pop-up's first row).
                game.keys("Return")
                self.assertTrue(game.wait_for(CONTROL_POP_UP, 60), game.text()[-4000:])
                time.sleep(1)
                game.keys("Return")
                self.assertTrue(game.wait_for(EDITOR_OPEN, 60), game.text()[-4000:])
                time.sleep(2)
                # The first page opens on the first Grib's name: Return opens it, the cursor at its
                # end, and the typed name follows the drawn one.
                game.keys("Return")
                time.sleep(0.5)
                game.keys(*GRIB_NAME, "Return")
                time.sleep(1)
                # Down past the other five names to the page turn, on to the second page; up its
                # rows to the flag's, right to the waving flag, whose choice opens the flag list.
                game.keys(*["Down"] * 6, "Return")
                time.sleep(1)
                game.keys(*["Up"] * 5, "Right", "Return")
                self.assertTrue(game.wait_for(FLAG_POP_UP, 60), game.text()[-4000:])
                time.sleep(1)
                game.keys("Escape")
                time.sleep(1)
                # Down from the flag past the page's other rows and the page turn to accept; the
                # proposed name is taken as it stands.
                game.keys(*["Down"] * 6, "Return")
                self.assertTrue(game.wait_for(NAMING_POP_UP, 60), game.text()[-4000:])
                time.sleep(1)
                game.keys("Return")
                self.assertTrue(game.wait_for(BACK_IN_BARRACKS, 60), game.text()[-4000:])
                time.sleep(1)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            saves = saved_games(user)
            self.assertEqual(len(saves), 1, text[-4000:])
            with open(saves[0], "rb") as save:
                stored = save.read()
            self.assertIn(GRIB_NAME.encode(), stored)
            self.assertIn(TEAM_NAME.encode(), stored)


if __name__ == "__main__":
    sys.exit(run_under_x(TeamBarracksTest, MARKER))
