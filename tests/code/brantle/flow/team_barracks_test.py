#!/usr/bin/env python3
"""A new team is made in the barracks with the keys: a Grib renamed, the flag choice opened from
the team's waving flag, the team named and saved.

The built game runs under an X server; keys are pressed in its window with xdotool, each once the
game's log says what the key needs (the menu that takes input, the item in focus, the text box that
edits, the page shown), and the log names each menu and pop-up it creates. The saved team is looked
for in the save game the game writes into its user folder.

Usage: team_barracks_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import re
import sys
import tempfile

from game_under_x import DriveTest, Game, closes, focus, run_under_x, takes_input
from screen_pictures import kept_picture

MARKER = "BRANTLE_TEAM_BARRACKS_UNDER_X"
EDITOR = "Team Options Menu"
EDITOR_OPEN = "Create NEW Menu ZNFE.TeamOptions (was ZNFE.Barracks)"
NAME_PROPOSED = "Text box TeamName edits "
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


class TeamBarracksTest(DriveTest):
    def test_a_new_team_with_a_renamed_grib_is_saved_under_the_proposed_name(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # Down to the LAN game, right to the teams.
                self.walk(game, ("Down", focus("MainMenu", "Lan")),
                          ("Right", focus("MainMenu", "Teams")), ("Return", takes_input("Barracks")))
                # A new team, played by a person (the pop-up's first row); its editor opens on the
                # first Grib's name.
                self.walk(game, ("Return", takes_input("NewTeamControl")), ("Return", focus(EDITOR, "Grib1")))
                self.assertIn(EDITOR_OPEN, game.text())
                # Return opens the name with the cursor at its end. The drawn name is one of many and
                # the box holds only so many characters, so it is deleted before the new one is typed.
                self.press(game, "Return", "Text box Grib1 edits ")
                edits = re.compile(r"Text box Grib1 edits '[^'\n]*' from character (\d+)\n")
                self.assertTrue(game.wait_for_count_matching(edits, 1), game.text()[-2000:])
                # Typing into it shows the text cursor.
                self.assertTrue(game.wait_for("Text box Grib1 shows its cursor\n"), game.text()[-2000:])
                kept_picture(game, "team_barracks_cursor")
                drawn = edits.search(game.text())
                game.keys(*(["BackSpace"] * int(drawn.group(1)) + list(GRIB_NAME)))
                self.press(game, "Return", "Text box Grib1 takes '%s'\n" % GRIB_NAME)
                # Down past the other five names to the page turn, on to the second page; up its
                # rows to the flag's, right to the waving flag, whose choice opens the flag list.
                self.walk(game, *[("Down", focus(EDITOR, item))
                                  for item in ("Grib2", "Grib3", "Grib4", "Grib5", "Last Row", "PageNext")])
                self.press(game, "Return", "The team editor shows page 2\n")
                self.walk(game, *[("Up", focus(EDITOR, item))
                                  for item in ("Last Row", "Listen", "Detail 4", "Detail 3", "Detail 2")])
                self.walk(game, ("Right", focus(EDITOR, "Flag")), ("Return", takes_input("SelectFlag")),
                          ("Escape", closes("ZNFEP.SelectFlag")))
                # Down from the flag past the page's other rows and the page turn to accept; the
                # proposed name is taken as it stands.
                self.walk(game, *[("Down", focus(EDITOR, item))
                                  for item in ("Detail 3", "Detail 4", "Listen", "Last Row", "PageNext", "Accept")])
                self.walk(game, ("Return", NAME_PROPOSED), ("Return", BACK_IN_BARRACKS))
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
