#!/usr/bin/env python3
"""A pop-up opened over another hides the one under it: only the top pop-up's title is drawn where
both titles stand, and closing the top one brings the one under it back whole.

The built game runs under an X server; keys are pressed in its window with xdotool, the game's log
says when each menu takes input, and the pop-ups' title band is photographed with ImageMagick's
import and read with Pillow once it has settled. On the create-a-game page the first team slot
opens the team list, whose "create a new team" asks who plays it in a second pop-up.

Usage: pop_up_titles_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick and Pillow (see game_under_x.py).
"""
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, row, run_under_x
from screen_pictures import settled

MARKER = "BRANTLE_POP_UP_TITLES_UNDER_X"
MAIN_TAKES_INPUT = "Menu MainMenu takes input"
PAGE_TAKES_INPUT = "Menu CreateAGame takes input"
TEAMS_TAKE_INPUT = "Menu InsertTeam takes input"
CONTROL_TAKES_INPUT = "Menu NewTeamControl takes input"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
# The band of the 800 x 600 window where both pop-ups' titles stand on their paper; its corner is
# paper in both.
TITLE_BAND = (160, 120, 640, 178)
PAPER_AT = (0, 0)


def near(p, q, most=40):
    return max(abs(x - y) for x, y in zip(p, q)) <= most


def title_at(band):
    """The places in the band that are not the paper: the titles' letters."""
    paper = band.getpixel(PAPER_AT)
    return [(x, y) for y in range(band.height) for x in range(band.width) if not near(band.getpixel((x, y)), paper)]


def titled(band):
    return len(title_at(band)) > 500


class PopUpTitlesTest(DriveTest):
    def test_only_the_top_pop_ups_title_is_drawn(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(MAIN_TAKES_INPUT, 240), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                self.walk(game, ("Right", focus("MainMenu", "Multiplayer")),
                          ("Return", PAGE_TAKES_INPUT))
                # The first team slot: the team list pop-up; down past the default save's three stock
                # computer teams to the row that makes a new one.
                self.press(game, "Return", TEAMS_TAKE_INPUT)
                self.walk(game, *[("Down", row("List", number)) for number in (1, 2, 3)])
                teams = settled(game, user, "teams", TITLE_BAND, ready=titled)
                self.assertIsNotNone(teams, "the team list's title never settled")
                paper = teams.getpixel(PAPER_AT)
                title = title_at(teams)

                # A new team: who plays it is asked in a pop-up over the list.
                self.press(game, "Return", CONTROL_TAKES_INPUT)

                def alone(band):
                    """Where the list's title was, the question's stands alone: most of the old
                    title's place shows the paper (with both drawn, next to none would)."""
                    bare = sum(1 for at in title if near(band.getpixel(at), paper))
                    return titled(band) and bare / len(title) > 0.5

                # Waited for, not judged on the first settled picture: a busy game may draw the
                # frame that hides the list a while after the question's first, and two pictures
                # of one slow frame look settled.
                asked = settled(game, user, "asked", TITLE_BAND, unlike=teams, ready=alone)
                self.assertIsNotNone(asked, "the list's title is still drawn under the question's")

                # Escape closes the question: the list is drawn again as it was.
                game.keys("Escape")
                back = settled(game, user, "back", TITLE_BAND, unlike=asked, ready=titled)
                self.assertIsNotNone(back, "the team list never came back")
                changed = sum(1 for at in title if not near(back.getpixel(at), teams.getpixel(at)))
                self.assertLess(changed / len(title), 0.05, "the list's title came back changed")
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(PopUpTitlesTest, MARKER))
