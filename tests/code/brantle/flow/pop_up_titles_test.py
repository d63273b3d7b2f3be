#!/usr/bin/env python3
"""A question opened over the pause menu hides the menu under it: only the question's title is
drawn where both titles stand, and answering no brings the pause menu back whole.

The built game starts a match at once ("/NOFRONTEND") under an X server; keys are pressed in its
window with xdotool, the game's log says when each pop-up takes input, and the pop-ups' title band
is photographed with ImageMagick's import and read with Pillow once it has settled.

Usage: pop_up_titles_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick and Pillow (see game_under_x.py).
"""
import sys
import tempfile
import unittest

from game_under_x import Game, run_under_x
from screen_pictures import settled

MARKER = "BRANTLE_POP_UP_TITLES_UNDER_X"
TURN_STARTED = "takes its turn"
PAUSE_TAKES_INPUT = "Menu Pause takes input"
QUESTION_TAKES_INPUT = "Menu ConfirmQuit takes input"
ARGUMENTS = ["/NOFRONTEND", "/NOLOGOMOVIE", "/NOMOVIES", "/NOSOUND"]
# The band of the 800 x 600 window where a pop-up's title stands on its paper, and a point of the
# paper in it beside the titles.
TITLE_BAND = (190, 190, 610, 240)
PAPER_AT = (0, 10)


def near(p, q, most=40):
    return max(abs(x - y) for x, y in zip(p, q)) <= most


def title_at(band):
    """The places in the band that are not the paper: the titles' letters."""
    paper = band.getpixel(PAPER_AT)
    return [(x, y) for y in range(band.height) for x in range(band.width) if not near(band.getpixel((x, y)), paper)]


class PopUpTitlesTest(unittest.TestCase):
    program = None

    def test_only_the_top_pop_ups_title_is_drawn(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(TURN_STARTED, 240), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                game.keys("Escape")
                self.assertTrue(game.wait_for(PAUSE_TAKES_INPUT, 60), game.text()[-4000:])
                paused = settled(game, user, "paused", TITLE_BAND, ready=lambda shot: len(title_at(shot)) > 500)
                self.assertIsNotNone(paused, "the pause menu's title never settled")
                paper = paused.getpixel(PAPER_AT)
                title = title_at(paused)

                # Quit asks first: the question opens over the pause menu.
                game.keys("Down", "Return")
                self.assertTrue(game.wait_for(QUESTION_TAKES_INPUT, 60), game.text()[-4000:])
                asked = settled(game, user, "asked", TITLE_BAND, unlike=paused,
                                ready=lambda shot: len(title_at(shot)) > 500)
                self.assertIsNotNone(asked, "the question's title never settled")
                # Where the pause menu's title was, the question's stands alone: much of the old
                # title's place shows the paper (both drawn, none would).
                bare = sum(1 for at in title if near(asked.getpixel(at), paper))
                self.assertGreater(bare / len(title), 0.1, "the pause menu's title is still drawn under the question's")

                # No: the question goes and the pause menu is drawn again as it was.
                game.keys("Return")
                back = settled(game, user, "back", TITLE_BAND, unlike=asked)
                self.assertIsNotNone(back, "the pause menu never came back")
                changed = sum(1 for at in title if not near(back.getpixel(at), paused.getpixel(at)))
                self.assertLess(changed / len(title), 0.05, "the pause menu's title came back changed")
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(PopUpTitlesTest, MARKER))
