#!/usr/bin/env python3
"""The HUD's clock slides onto the screen, and the health preview with it, vanishes at once while the
weapon panel is open and slides back when it closes; the plain crosshair shows in the Grib's own view.

The built game starts a match at once ("/NOFRONTEND") under an X server, its clock slowed to a
quarter so that each slide can be photographed on the way; the game's log says when the clock's
panel starts and ends a slide and when the crosshair shows. The clock's side of the window is
photographed with ImageMagick's import and read with Pillow: a picture taken during a slide
differs from the one of the clock in place, and the one with the weapon panel open lacks it. The
health preview's corner, photographed with it, is also seen on its way in; the commentary box,
once its first page has been read, slides out (its pictures on the way are the match test's).

Usage: hud_panels_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick and Pillow (see game_under_x.py).
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "flow"))
from game_under_x import Game, run_under_x  # noqa: E402
from screen_pictures import changed_share, photograph, settled  # noqa: E402

MARKER = "BRANTLE_HUD_PANELS_UNDER_X"
TURN_STARTED = "takes its turn"
SLIDES_IN = "HUD panel Timer slides in"
IS_IN = "HUD panel Timer is in"
HEALTH_IN = "HUD panel HealthPreview is in"
BOX_OUT = "HUD panel Commentary slides out"
BOX_GONE = "HUD panel Commentary is out"
HIDES = "HUD panel Timer hides at once"
PANEL_OPENS = "ZNWeaponPanelLogicEntity: the weapon panel opens"
PANEL_CLOSES = "ZNWeaponPanelLogicEntity: the weapon panel closes"
CROSSHAIR = "WeaponCursorGraphicEntity: the crosshair shows"
CROSSHAIR_HIDES = "WeaponCursorGraphicEntity: the crosshair hides"
MATCH = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT", "/NOFRONTEND", "/NOSOUND", "/LEVEL:Greenhill",
         "/SCRIPT:stdvs", "/LOGICSEED:4242", "/TIMESCALE:0.25"]
# The clock's side of the 800 x 600 window (it slides in from the left), and the window's middle.
CLOCK_SIDE = (0, 0, 240, 600)
# The health preview's corner, low on the left (its figure and the teams' mini panels).
HEALTH_CORNER = (0, 440, 400, 600)
MIDDLE = (370, 270, 430, 330)


def hold(game, action, key):
    """Presses (keydown) or lets go of (keyup) a key in the game's window."""
    subprocess.run(["xdotool", "windowfocus", "--sync", game.window()], check=True, timeout=30)
    subprocess.run(["xdotool", action, key], check=True, timeout=30)


def pictures_during(game, folder, name, start, end_line, boxes, most=40):
    """Pictures of each box taken from the mark start until the log shows end_line after it, one
    list a box."""
    shots = [[] for _ in boxes]
    for attempt in range(most):
        for i, box in enumerate(boxes):
            shots[i].append(photograph(game, folder, "%s-%d-%d" % (name, i, attempt), box))
        if end_line in game.text()[start:]:
            break
    return shots


class HudPanelsTest(unittest.TestCase):
    program = None

    def test_the_clock_slides_in_hides_for_the_weapon_panel_and_the_crosshair_shows_in_the_gribs_view(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, MATCH, user)
            try:
                self.assertTrue(game.wait_for(TURN_STARTED, 240), game.text()[-4000:])
                # The clock's first slide onto the screen, photographed on the way.
                self.assertTrue(game.wait_for(SLIDES_IN, 240), game.text()[-4000:])
                start = game.text().rfind(SLIDES_IN)
                moving, corner = pictures_during(game, user, "in", start, IS_IN, [CLOCK_SIDE, HEALTH_CORNER])
                self.assertTrue(game.wait_for(IS_IN, 120, since=start), game.text()[-4000:])
                placed = settled(game, user, "placed", CLOCK_SIDE)
                self.assertIsNotNone(placed)
                self.assertGreater(max(changed_share(shot, placed) for shot in moving), 0.002,
                                   "no picture of the clock on its way in")
                self.assertTrue(game.wait_for(HEALTH_IN, 120, since=start), game.text()[-4000:])
                corner_placed = settled(game, user, "corner", HEALTH_CORNER)
                self.assertIsNotNone(corner_placed)
                self.assertGreater(max(changed_share(shot, corner_placed) for shot in corner), 0.002,
                                   "no picture of the health preview on its way in")

                # The commentary box's first page ends and the box slides away.
                self.assertTrue(game.wait_for(BOX_OUT, 240, since=start), game.text()[-4000:])
                self.assertTrue(game.wait_for(BOX_GONE, 120, since=game.text().rfind(BOX_OUT)), game.text()[-4000:])

                # The weapon panel takes the clock away at once; closed, the clock slides back.
                mark = game.mark()
                game.keys("i")
                self.assertTrue(game.wait_for(PANEL_OPENS, 60, since=mark), game.text()[-4000:])
                self.assertTrue(game.wait_for(HIDES, 60, since=mark), game.text()[-4000:])
                mark = game.mark()
                game.keys("i")
                self.assertTrue(game.wait_for(PANEL_CLOSES, 60, since=mark), game.text()[-4000:])
                self.assertTrue(game.wait_for(SLIDES_IN, 60, since=mark), game.text()[-4000:])
                self.assertTrue(game.wait_for(IS_IN, 60, since=mark), game.text()[-4000:])

                # The Grib's own view, while its key is held, shows the crosshair in the middle of the window.
                before = settled(game, user, "shoulder", MIDDLE)
                self.assertIsNotNone(before)
                mark = game.mark()
                hold(game, "keydown", "f")
                try:
                    self.assertTrue(game.wait_for(CROSSHAIR, 60, since=mark), game.text()[-4000:])
                    eyes = settled(game, user, "eyes", MIDDLE)
                finally:
                    hold(game, "keyup", "f")
                self.assertIsNotNone(eyes)
                white = sum(1 for p in eyes.getdata() if min(p) > 200)
                self.assertGreater(white, 10, "no crosshair in the middle of the Grib's view")
                self.assertGreater(changed_share(before, eyes), 0.01)
                self.assertTrue(game.wait_for(CROSSHAIR_HIDES, 60, since=mark), game.text()[-4000:])
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(HudPanelsTest, MARKER))
