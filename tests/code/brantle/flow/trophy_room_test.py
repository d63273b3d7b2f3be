#!/usr/bin/env python3
"""The trophy room and the how-to-play briefing in the built game.

The main menu's "Trophies" opens the trophy room: its cabinet comes in and the first award takes
the focus, showing what it asks (no award is won on a first run); the next award does the same,
and Escape leads back. The tips' "How to play" opens a picture over a briefing of pages: each
Return turns a page, and after the last the pop-up closes.

The built game runs under an X server; keys are pressed in its window with xdotool, each once the
game's log says what the key needs.

Usage: trophy_room_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import re
import sys
import tempfile

from game_under_x import DriveTest, Game, closes, focus, run_under_x, takes_input

MARKER = "BRANTLE_TROPHY_ROOM_UNDER_X"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
ROOM = "ZNFE.TrophyCabinet"
PAGE = re.compile(r"FE briefing Briefing shows page (\d+) of (\d+)\n")


class TrophyRoomTest(DriveTest):

    def start(self, user):
        game = Game(self.program, ARGUMENTS, user)
        self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-3000:])
        self.assertIsNotNone(game.window())
        # Down the main menu.
        self.walk(game, ("Down", focus("MainMenu", "Lan")),
                  ("Down", focus("MainMenu", "Schemes")), ("Down", focus("MainMenu", "Tips")))
        return game

    def test_the_trophy_room_shows_what_each_award_asks(self):
        with tempfile.TemporaryDirectory() as user:
            game = self.start(user)
            try:
                self.walk(game, ("Down", focus("MainMenu", "Controls")), ("Down", focus("MainMenu", "Gribpot")),
                          ("Left", focus("MainMenu", "Trophies")))
                mark = game.mark()
                game.keys("Return")
                for line in ("Create NEW Menu %s (was ZNFE.MainMenu)" % ROOM, "FE trophy cabinet Cabinet opens",
                             focus(ROOM, "Trophy0"), "FE trophy 0 not won shows ZNFE.TrophyRequirements"):
                    self.assertTrue(game.wait_for(line, 60, since=mark), "no %r:\n%s" % (line, game.text()[-3000:]))
                self.walk(game, ("Right", "FE trophy 1 not won shows ZNFE.TrophyRequirements"),
                          ("Up", focus(ROOM, "Back")),
                          ("Escape", "Create NEW Menu ZNFE.MainMenu (was %s)" % ROOM))
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-3000:])
            self.assertNotIn("Failed to create trophy", text)

    def test_how_to_play_turns_its_pages_and_closes_after_the_last(self):
        with tempfile.TemporaryDirectory() as user:
            game = self.start(user)
            try:
                self.walk(game, ("Return", focus("Tips", "TipList")), ("Right", focus("Tips", "HowToPlay")))
                mark = game.mark()
                game.keys("Return")
                for line in ("FE image view Picture shows FE.TempMission", "FE briefing Briefing shows page 1 of ",
                             takes_input("HowToPlay")):
                    self.assertTrue(game.wait_for(line, 60, since=mark), "no %r:\n%s" % (line, game.text()[-3000:]))
                pages = int(PAGE.findall(game.text()[mark:])[0][1])
                self.assertGreaterEqual(pages, 3)
                for page in range(2, pages + 1):
                    self.press(game, "Return", "FE briefing Briefing shows page %d of %d\n" % (page, pages))
                self.press(game, "Return", closes("ZNFEP.HowToPlay"))
                self.assertIn("FE briefing Briefing is done", game.text()[mark:])
                self.press(game, "Escape", closes("ZNFEP.Tips"))
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-3000:])


if __name__ == "__main__":
    sys.exit(run_under_x(TrophyRoomTest, MARKER))
