#!/usr/bin/env python3
"""Making a team as a player does: a team made with "Add a team" on the local game's set-up page
joins the game in the slot picked; the naming pop-up opens on its name, so what is typed goes in
and Return accepts; a Grib's name opened for editing keeps its text with the cursor at its end.

The built game runs under an X server; keys are pressed in its window with xdotool. Every key
waits for the state the game logs: the menu that takes input, the text box that has the focus or
edits, the team that joins the game. The save game the game writes into its user folder shows
what was stored.

Usage: new_team_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import re
import sys
import tempfile
import unittest

from game_under_x import Game, focus, row, run_under_x

MARKER = "BRANTLE_NEW_TEAM_UNDER_X"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
MAIN_MENU = "Menu MainMenu takes input"
SET_UP_PAGE = "Menu CreateAGame takes input"
TEAM_POP_UP = "Menu InsertTeam takes input"
BARRACKS = "Menu Barracks takes input"
CONTROL_POP_UP = "Menu NewTeamControl takes input"
QUIT_POP_UP = "Menu QuitTeamOptions takes input"
FIRST_GRIB = "Text box Grib1 has the focus"
GRIB_EDITED = re.compile(r"Text box Grib1 edits '([^']*)' from character (\d+)\n")
# The naming pop-up proposes "Lang.HumanTeam" and the first free number; its name takes typing.
NAME_PROPOSED = "Text box TeamName edits 'Team 1' from character 6 (a proposal)"
BACK_IN_BARRACKS = "Create NEW Menu ZNFE.Barracks (was ZNFE.TeamOptions)"


def saved_game(folder):
    for root, _, files in os.walk(folder):
        if "SaveGame.zef" in files:
            with open(os.path.join(root, "SaveGame.zef"), "rb") as save:
                return save.read()
    return None


class NewTeamTest(unittest.TestCase):
    program = None

    def press(self, game, keys, line, seconds=120):
        """Presses the keys, then waits for the line to come after them."""
        since = game.mark()
        game.keys(*keys)
        self.assertTrue(game.wait_for(line, seconds, since), game.text()[-4000:])

    def start(self, user):
        game = Game(self.program, ARGUMENTS, user)
        self.assertTrue(game.wait_for(MAIN_MENU), game.text()[-4000:])
        self.assertIsNotNone(game.window())
        return game

    def make_team(self, game, name):
        """From the team list's "Add a team" in focus: a new team played by a person, saved from the
        editor's leaving question under the typed name."""
        self.press(game, ["Return"], TEAM_POP_UP)
        # On a first run the list holds the default save's three stock computer teams, then the
        # row that makes a new team.
        for number in (1, 2, 3):
            self.press(game, ["Down"], row("List", number))
        self.press(game, ["Return"], CONTROL_POP_UP)
        self.press(game, ["Return"], FIRST_GRIB)
        # Leaving the new team asks first; saving it (the second answer) asks for its name.
        self.press(game, ["Escape"], QUIT_POP_UP)
        self.press(game, ["Down"], row("Answers", 1))
        self.press(game, ["Return"], NAME_PROPOSED)
        # The name has the focus: the typed name replaces the proposal and Return accepts it.
        self.press(game, [*name, "Return"], "Team '%s' joins the game" % name)
        self.assertTrue(game.wait_for(SET_UP_PAGE, 120, game.text().rindex("Team '%s' joins" % name)),
                        game.text()[-4000:])

    def test_teams_made_with_add_a_team_take_the_slots_picked_under_the_names_typed(self):
        with tempfile.TemporaryDirectory() as user:
            game = self.start(user)
            try:
                # Right to the local game; the page opens on its team list, the first slot.
                self.press(game, ["Right"], focus("MainMenu", "Multiplayer"))
                self.press(game, ["Return"], SET_UP_PAGE)
                self.make_team(game, "Reds")
                self.assertIn("Team 'Reds' joins the game in slot 1\n", game.text())
                # Back on the page the list holds the team; the next "Add a team" is below it.
                since = game.mark()
                self.press(game, ["Down"], row("Teams", 1))
                self.make_team(game, "Blues")
                self.assertIn("Team 'Blues' joins the game in slot 2\n", game.text()[since:])
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            stored = saved_game(user)
            self.assertIsNotNone(stored, text[-4000:])
            for name in (b"Reds", b"Blues"):
                self.assertIn(name, stored)
            # Nothing was saved under the proposal: the typed names went in.
            self.assertNotIn(b"Team 1", stored)

    def test_a_grib_name_opened_for_editing_keeps_its_text(self):
        with tempfile.TemporaryDirectory() as user:
            game = self.start(user)
            try:
                # Down to the LAN game, right to the teams; a new team played by a person.
                self.press(game, ["Down"], focus("MainMenu", "Lan"))
                self.press(game, ["Right"], focus("MainMenu", "Teams"))
                self.press(game, ["Return"], BARRACKS)
                self.press(game, ["Return"], CONTROL_POP_UP)
                self.press(game, ["Return"], FIRST_GRIB)
                since = game.mark()
                game.keys("Return")
                self.assertTrue(game.wait_for("Text box Grib1 edits", 60, since), game.text()[-4000:])
                edited = GRIB_EDITED.search(game.text(), since)
                self.assertIsNotNone(edited, game.text()[-4000:])
                drawn, cursor = edited.group(1), int(edited.group(2))
                # The drawn name stays, the cursor at its end: two letters more are a small fix.
                self.assertNotEqual(drawn, "")
                self.assertEqual(cursor, len(drawn))
                self.press(game, ["z", "z", "Return"], "Text box Grib1 takes '%szz'\n" % drawn)
                self.press(game, ["Escape"], QUIT_POP_UP)
                self.press(game, ["Down"], row("Answers", 1))
                self.press(game, ["Return"], NAME_PROPOSED)
                self.press(game, ["Return"], BACK_IN_BARRACKS)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            stored = saved_game(user)
            self.assertIsNotNone(stored, text[-4000:])
            self.assertIn((drawn + "zz").encode(), stored)
            self.assertIn(b"Team 1", stored)


if __name__ == "__main__":
    sys.exit(run_under_x(NewTeamTest, MARKER))
