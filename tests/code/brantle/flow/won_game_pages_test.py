#!/usr/bin/env python3
"""The pages that follow a won game, in the built game under X: a tutorial won from the main menu
shows its "Tutorial complete" page, whose Continue leads back to the tutorials; an award the game
earned is shown in front of it, one page per award, and Continue after the last leads on.

The game runs on a copy of the built Data: its default save holds a team in the barracks (and,
for the award, the lasting statistics that earn one), and the first tutorial's script has its two
objectives met and a turn of a second, so the first turn's end wins it. The rest is the game's own
path from the main menu to the pages.

Usage: won_game_pages_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import shutil
import sys
import tempfile

from game_under_x import SMALL_WINDOW, DriveTest, Game, focus, run_under_x, takes_input

MARKER = "BRANTLE_WON_GAME_PAGES_UNDER_X"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"] + SMALL_WINDOW
DEFAULT_SAVE = os.path.join("Data", "Tweak", "DefSave.xml")
FIRST_TUTORIAL = os.path.join("Data", "scripts", "tutmove.lua")
TEAM = "Testers"
FIRST_TUTORIAL_PLAYS = "Level = 'TutorialMoving.xan', Script = 'tutmove'"
WON_PAGE = "Create NEW Menu ZNFE.WinTutorial"
AWARD_PAGE = "Create NEW Menu ZNFE.WinAward"
# Award 10 asks for 25,000 points of damage over the barracks' teams' games.
AWARD_SHOWN = "Awards: shows award 1 of 1, "
AWARDS_DONE = "Awards: every award shown\n"
DAMAGE = 30000


def with_team(text, damage):
    """The default save with a human team in the barracks and, when damage is not None, that much
    damage in the team's lasting statistics."""
    barracks = "<TeamDataColective id='DATA.TeamBarracks-0'>\n"
    if text.count(barracks) != 1 or "</zefObjects>" not in text:
        raise AssertionError("no barracks in the default save")
    records = ["    <StoredTeamData id='Test.Team'>\n      <TeamName>%s</TeamName>\n" % TEAM]
    records += ["      <Gribs>Grib %d</Gribs>\n" % n for n in range(1, 5)]
    records.append("    </StoredTeamData>\n")
    text = text.replace(barracks, barracks + "      <Teams href='Test.Team'/>\n")
    if damage is not None:
        stats = "<StoredStatsCollective id='PersistStats-0'>\n"
        if text.count(stats) != 1:
            raise AssertionError("no lasting statistics in the default save")
        text = text.replace(stats, stats + "      <TeamStats href='Test.TeamStats'/>\n"
                            "      <TeamNames>%s</TeamNames>\n" % TEAM)
        values = [damage] + [0] * 23
        records.append("    <StatsContainer id='Test.TeamStats'>\n" +
                       "".join("      <Values>%d</Values>\n" % v for v in values) + "    </StatsContainer>\n")
    return text.replace("</zefObjects>", "".join(records) + "  </zefObjects>", 1)


def won_at_first_turn(text):
    """The first tutorial's script with both objectives met and a one-second turn."""
    changes = (("tut_reached = false", "tut_reached = true"), ("tut_hit = false", "tut_hit = true"),
               ('SetData("TurnTime", 60000)', 'SetData("TurnTime", 1000)'))
    for old, new in changes:
        if text.count(old) != 1:
            raise AssertionError("the first tutorial's script has no %r" % old)
        text = text.replace(old, new)
    return text


class WonGamePagesTest(DriveTest):

    def data(self, folder, damage):
        shutil.copytree("Data", os.path.join(folder, "Data"))
        for path, change in ((DEFAULT_SAVE, lambda text: with_team(text, damage)),
                             (FIRST_TUTORIAL, won_at_first_turn)):
            with open(path, encoding="utf-8") as original:
                text = change(original.read())
            with open(os.path.join(folder, path), "w", encoding="utf-8") as changed:
                changed.write(text)

    def win_first_tutorial(self, game):
        """From the first run's main menu to the end of the first tutorial."""
        self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-3000:])
        self.assertIsNotNone(game.window())
        # Down to the LAN game, down to the schemes, right to the tutorials; the team picker
        # shows the barracks' team first; the tutorial page has Play in focus.
        self.walk(game, ("Down", focus("MainMenu", "Lan")), ("Down", focus("MainMenu", "Schemes")), ("Right", focus("MainMenu", "Tutorials")),
                  ("Return", takes_input("SelectTeam")), ("Return", takes_input("Tutorial")),
                  ("Return", FIRST_TUTORIAL_PLAYS))

    def test_a_won_tutorial_shows_its_page_and_leads_back_to_the_tutorials(self):
        with tempfile.TemporaryDirectory() as user, tempfile.TemporaryDirectory() as folder:
            self.data(folder, None)
            game = Game(self.program, ARGUMENTS, user, cwd=folder)
            try:
                self.win_first_tutorial(game)
                self.assertTrue(game.wait_for(takes_input("WinTutorial"), 300), game.text()[-4000:])
                self.assertIn(WON_PAGE, game.text())
                self.assertNotIn(AWARD_PAGE, game.text())
                self.press(game, "Return", takes_input("Tutorial"))
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])

    def test_an_earned_award_is_shown_and_leads_on_to_the_menus(self):
        with tempfile.TemporaryDirectory() as user, tempfile.TemporaryDirectory() as folder:
            self.data(folder, DAMAGE)
            game = Game(self.program, ARGUMENTS, user, cwd=folder)
            try:
                self.win_first_tutorial(game)
                self.assertTrue(game.wait_for(takes_input("WinAward"), 300), game.text()[-4000:])
                self.assertIn(AWARD_PAGE, game.text())
                self.assertTrue(game.wait_for(AWARD_SHOWN), game.text()[-4000:])
                # The only award: Continue closes the page, and the tutorial's own page shows.
                self.press(game, "Return", AWARDS_DONE)
                self.assertTrue(game.wait_for(takes_input("WinTutorial")), game.text()[-4000:])
                self.press(game, "Return", takes_input("Tutorial"))
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(WonGamePagesTest, MARKER))
