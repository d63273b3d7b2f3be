#!/usr/bin/env python3
"""The story is started from the main menu with the keys, and its page follows a team's progress:
a team that has won the story's first mission (played to its win without a display by
brantle_match, whose save game the game then starts on) picks "Story", is chosen on the team
picker, and the story page shows the chapter's second mission, its briefing and its time bonus;
Play starts that mission. The story page, and the mission in play once the game logs that play is
in view and the turn's panels have come in, are photographed and kept (in BRANTLE_PICTURES, or
Testing/Pictures of the build folder).

Usage: story_from_menu_test.py PROGRAM   (run in the build folder that holds the built Data;
BRANTLE_MATCH names brantle_match and BRANTLE_MATCH_INPUTS its recorded inputs' folder)
Needs xvfb-run, xdotool and ImageMagick (see game_under_x.py).
"""
import os
import shutil
import subprocess
import sys
import tempfile

from game_under_x import PLAY_IN_VIEW, DriveTest, Game, focus, run_under_x, takes_input
from screen_pictures import kept_picture, picture_content, save_window

MARKER = "BRANTLE_STORY_FROM_MENU_UNDER_X"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
LANGUAGE_ASKED = takes_input("SelectLanguage")
MAIN_MENU = takes_input("MainMenu")
RESTING = "BrantleApp: the menu rests"
PAGE_OPEN = "Create NEW Menu ZNFE.Story (was ZNFE.MainMenu)"
SECOND_MISSION = "Level = 'StorySupplies.xan', Script = 'st1supp'"
SCRIPT_STARTED = "FlowControlService::StartLevelScript: 'st1supp'"
FIRST_TURN = "ZNGribManagerService: Grib 0 of team 0 takes its turn"
PANELS_IN = "HUD panel Commentary is in"


def photograph(game, path):
    """The game's window as a picture file; the number of its colours (a blank window has one)."""
    save_window(game, path)
    colours = subprocess.run(["identify", "-format", "%k", path], capture_output=True, text=True, check=True,
                             timeout=60).stdout
    return int(colours.strip() or "0")


class StoryFromMenuTest(DriveTest):
    def won_first_mission(self, user):
        """The save game of a team that won the story's first mission, made by the headless match."""
        inputs = os.environ["BRANTLE_MATCH_INPUTS"]
        done = subprocess.run([os.environ["BRANTLE_MATCH"], "--game-type", "Story", "--level-record",
                               "Story.Landing", "--input", os.path.join(inputs, "story_landing_won.txt")],
                              env=dict(os.environ, ZEF_USER_DIR=user, ASAN_OPTIONS="detect_leaks=0"),
                              capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stderr[-4000:])
        self.assertIn("outcome=mission won", done.stdout)

    def test_the_story_page_plays_the_mission_the_team_has_come_to(self):
        self.assertIsNotNone(shutil.which("import"), "ImageMagick is needed")
        pictures = os.environ.get("BRANTLE_PICTURES", os.path.join(os.getcwd(), "Testing", "Pictures"))
        os.makedirs(pictures, exist_ok=True)
        with tempfile.TemporaryDirectory() as user:
            self.won_first_mission(user)
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.until(lambda: LANGUAGE_ASKED in game.text() or MAIN_MENU in game.text(), 120),
                                game.text()[-4000:])
                self.assertIsNotNone(game.window())
                if LANGUAGE_ASKED in game.text():
                    self.press(game, "Return", MAIN_MENU)
                # Down to the LAN game, down to the schemes, right past the tutorials and the
                # challenges to the story; in, and the team picker asks (the barracks' team first).
                self.walk(game, ("Down", focus("MainMenu", "Lan")), ("Down", focus("MainMenu", "Schemes")),
                          ("Right", focus("MainMenu", "Tutorials")), ("Right", focus("MainMenu", "Challenges")),
                          ("Right", focus("MainMenu", "Story")), ("Return", takes_input("SelectTeam")))
                # The team has begun the story: straight to the story page, no opening.
                rests = game.text().count(RESTING)
                self.press(game, "Return", takes_input("Story"))
                self.assertIn(PAGE_OPEN, game.text())
                self.assertTrue(game.wait_for_count(RESTING, rests + 1, 60), game.text()[-4000:])
                self.assertGreater(photograph(game, os.path.join(pictures, "story_menu.png")), 16)
                # Play is in focus: the mission shown is the second, the one the team has come to.
                self.press(game, "Return", SECOND_MISSION, 120)
                self.assertTrue(game.wait_for(SCRIPT_STARTED, 240), game.text()[-4000:])
                self.assertTrue(game.wait_for(FIRST_TURN, 240), game.text()[-4000:])
                self.assertNotIn("Could not read level", game.text())
                self.assertTrue(game.wait_for(PLAY_IN_VIEW, 240), game.text()[-4000:])
                # The hot seat's count gives way to the turn and its panels come in.
                self.assertTrue(game.wait_for(PANELS_IN, 240, game.text().find(PLAY_IN_VIEW)), game.text()[-4000:])
                colours, commonest = picture_content(kept_picture(game, "mission_briefing_in_play"))
                self.assertGreater(colours, 256)
                self.assertLess(commonest, 0.5)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(StoryFromMenuTest, MARKER))
