#!/usr/bin/env python3
"""A local game is set up from the main menu with the keys: two persons' teams and a stock
computer team of the default save in, then started.

The built game runs under an X server; keys are pressed in its window with xdotool, each once the
game's log says what the key needs, and the log names each menu it creates and the teams the
match starts with.

Usage: create_a_game_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import sys
import tempfile

from game_under_x import DriveTest, Game, closes, focus, row, run_under_x, takes_input

MARKER = "BRANTLE_CREATE_A_GAME_UNDER_X"
PAGE_OPEN = "Create NEW Menu ZNFE.CreateAGame (was ZNFE.MainMenu)"
CAN_START = "The set-up's game can start\n"
STARTING = "Create NEW Menu ZNFE.PreStart (was ZNFE.CreateAGame)"
THREE_TEAMS = "Num teams = 3"
# The first stock computer team of the default save, as the set-up adds it.
STOCK_TEAM_IN = "Team 'Rusty Bolts' joins the game in slot 3\n"
MATCH_RUNNING = "FlowControlService::StartLevelScript"
LEVEL_SET_UP = "FlowControlService::ZNSetUpLevelData"
TURN_STARTED = "takes its turn"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]


class CreateAGameTest(DriveTest):
    def test_two_persons_teams_and_a_stock_computer_team_put_in_on_the_page_start_a_match(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # Right to the local game and in.
                self.walk(game, ("Right", focus("MainMenu", "Multiplayer")),
                          ("Return", takes_input("CreateAGame")))
                self.assertIn(PAGE_OPEN, game.text())
                # The first slot opens the barracks' teams; Escape closes it.
                self.walk(game, ("Return", takes_input("InsertTeam")), ("Escape", closes("ZNFEP.InsertTeam")))
                # Right to the landscape, down to the two persons' teams, in.
                self.walk(game, ("Right", focus("CreateAGame", "Landscape")),
                          ("Down", focus("CreateAGame", "TwoSides")), ("Return", CAN_START))
                # A first run's barracks holds the stock computer teams: the third slot takes the
                # first of them, with no team built.
                self.walk(game, ("Left", focus("CreateAGame", "Teams")), ("Down", row("Teams", 1)),
                          ("Down", row("Teams", 2)), ("Return", takes_input("InsertTeam")))
                since = game.mark()
                self.press(game, "Return", closes("ZNFEP.InsertTeam"))
                self.assertIn(STOCK_TEAM_IN, game.text()[since:])
                self.walk(game, ("Right", focus("CreateAGame", "Landscape")), ("Down", focus("CreateAGame", "TwoSides")))
                # Down to the start, in.
                self.walk(game, ("Down", focus("CreateAGame", "Start")), ("Return", STARTING))
                self.assertTrue(game.wait_for(STARTING, 60), game.text()[-4000:])
                self.assertTrue(game.wait_for(THREE_TEAMS, 60), game.text()[-4000:])
                self.assertTrue(game.wait_for(MATCH_RUNNING, 240), game.text()[-4000:])
                # The landscape shown was never picked: the start sets it up, with its script, and the
                # script's first turn comes.
                self.assertIn(LEVEL_SET_UP, game.text())
                # No theme was chosen: the one the page showed is played, and that is no error.
                self.assertNotIn("Could not find theme", game.text())
                self.assertTrue(game.wait_for(TURN_STARTED, 120), game.text()[-4000:])
                # Everything the match shows comes from the sections its start loaded: nothing is
                # asked for from a section the swap left out (the front end's sky among them).
                self.assertNotIn("must be explicitly loaded", game.text())
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(CreateAGameTest, MARKER))
