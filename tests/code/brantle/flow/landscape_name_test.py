#!/usr/bin/env python3
"""The create-a-game page names the landscape it shows, over the landscape's box, and names the new
one when the player chooses another from the landscape list.

The built game runs under an X server; keys are pressed in its window with xdotool, the game's log
says when each menu takes input and when the page's landscape changes, and the place of the name is
photographed with ImageMagick's import and read with Pillow once it has settled.

Usage: landscape_name_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick and Pillow (see game_under_x.py).
"""
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x
from screen_pictures import changed_share, settled

MARKER = "BRANTLE_LANDSCAPE_NAME_UNDER_X"
MAIN_TAKES_INPUT = "Menu MainMenu takes input"
PAGE_TAKES_INPUT = "Menu CreateAGame takes input"
LIST_TAKES_INPUT = "Menu SelectLandscape takes input"
LANDSCAPE_CHANGED = "ZNFE_LandscapeEntity::UpdateResourceCallback(ZND.Level.Current)"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
# Over the landscape's box in the 800 x 600 window: where its name stands.
NAME_PLACE = (480, 82, 760, 118)


def text_pixels(picture):
    """The near-white pixels of the page's light text on its blue."""
    return sum(1 for p in picture.getdata() if min(p) >= 200)


class LandscapeNameTest(DriveTest):
    def test_the_page_names_its_landscape_and_the_one_chosen(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(MAIN_TAKES_INPUT, 240), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # Right to the local game and in: no landscape was played yet, the page names the
                # random one its box shows.
                self.walk(game, ("Right", focus("MainMenu", "Multiplayer")),
                          ("Return", PAGE_TAKES_INPUT))
                first = settled(game, user, "first", NAME_PLACE, ready=lambda shot: text_pixels(shot) > 40)
                self.assertIsNotNone(first, "no name over the landscape")

                # Right to the landscape, in: the list's first landscape is chosen.
                self.walk(game, ("Right", focus("CreateAGame", "Landscape")), ("Return", LIST_TAKES_INPUT),
                          ("Return", LANDSCAPE_CHANGED))
                chosen = settled(game, user, "chosen", NAME_PLACE, unlike=first,
                                 ready=lambda shot: text_pixels(shot) > 40)
                self.assertIsNotNone(chosen, "no new name over the chosen landscape")
                self.assertGreater(changed_share(first, chosen), 0.02)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(LandscapeNameTest, MARKER))
