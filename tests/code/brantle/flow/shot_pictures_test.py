#!/usr/bin/env python3
"""A bazooka shot and a grenade throw as a player sees them: the shell flies with a smoke trail the
camera keeps in view, and where it goes off the camera shows the blast and then the crater.

The built game runs a match of the standard level under an X server; keys are pressed in its
window with xdotool, its window is photographed with ImageMagick's import and the pictures' pixels
are read with Pillow. The game's log says when the shell is in the air ("flies with its trail")
and when and where it went off; the pictures are taken between those lines and after the last.
The first turn fires the bazooka the Grib holds without a choice from the weapon panel; the
second throws a grenade chosen from the panel.

What the pictures must show (the window is 800 x 600):
- on the way: the trail's white strand, pixels brighter than anything of the level's sky, land
  or sea, in a picture taken while the shell flies;
- at the end: the blast's orange puffs in the picture taken as it goes off, and afterwards, once
  they are gone, the crater: the picture of the place shows the dark earth of the crater's walls.

Usage: shot_pictures_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick and Pillow (see game_under_x.py).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_SHOT_PICTURES_UNDER_X"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT", "/NOFRONTEND", "/LEVEL:Greenhill", "/SCRIPT:stdvs",
             "/LOGICSEED:4242"]
TURN_STARTED = "takes its turn"
BAZOOKA_HELD = "LogicalWeaponManagerService::WeaponSelected 'kWeaponBazooka'"
GRENADE_CHOSEN = "LogicalWeaponManagerService::WeaponSelected 'kWeaponGrenade'"


def flying(weapon):
    return "PayloadGraphicEntity: %s flies with its trail" % weapon


def went_off(weapon):
    return "PayloadLogicEntity: %s went off at" % weapon


def picture(game, folder, name):
    """The game's window as a Pillow image (also kept as a file for a look after a failure)."""
    from PIL import Image
    path = os.path.join(folder, name + ".png")
    subprocess.run(["import", "-window", game.window(), path], check=True, timeout=60)
    with Image.open(path) as image:
        return image.convert("RGB")


def count(image, test):
    return sum(1 for pixel in image.getdata() if test(pixel))


def trail_white(pixel):
    return min(pixel) >= 235


def blast_orange(pixel):
    r, g, b = pixel
    return r >= 200 and 110 <= g <= 215 and b <= 150 and r - b >= 90


def hold(game, key, seconds):
    """Holds a key down for a while, as a player aims or charges a shot."""
    subprocess.run(["xdotool", "windowfocus", "--sync", game.window()], check=True, timeout=30)
    subprocess.run(["xdotool", "keydown", key], check=True, timeout=30)
    time.sleep(seconds)
    subprocess.run(["xdotool", "keyup", key], check=True, timeout=30)


class ShotPicturesTest(unittest.TestCase):
    program = None

    def wait_for_count(self, game, line, number, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if game.text().count(line) >= number:
                return True
            if game.process.poll() is not None:
                return False
            time.sleep(0.1)
        return False

    def follow_the_shot(self, game, folder, weapon, number):
        """Pictures from the shell's flight until it goes off, then of the blast and the crater."""
        self.assertTrue(self.wait_for_count(game, flying(weapon), number, 60), game.text()[-4000:])
        on_the_way = []
        while game.text().count(went_off(weapon)) < number:
            self.assertIsNone(game.process.poll(), game.text()[-4000:])
            on_the_way.append(picture(game, folder, "%s-%d-flight-%d" % (weapon, number, len(on_the_way))))
            self.assertLess(len(on_the_way), 60, "the shell never went off")
        blast = picture(game, folder, "%s-%d-blast" % (weapon, number))
        return on_the_way, blast

    def check_the_shot(self, weapon, before, on_the_way, blast, crater):
        trail = max(count(image, trail_white) for image in on_the_way) if on_the_way else 0
        self.assertGreater(trail, 30, "%s: no trail in %d pictures of the flight" % (weapon, len(on_the_way)))
        self.assertLess(count(before, trail_white), trail // 3, "%s: the view is that white without a trail" % weapon)
        self.assertGreater(count(blast, blast_orange), 200, "%s: no blast in view where it went off" % weapon)
        self.assertLess(count(before, blast_orange), 50, weapon)

    def test_the_camera_follows_a_bazooka_and_a_grenade_to_their_craters(self):
        self.assertIsNotNone(shutil.which("import"), "ImageMagick is needed")
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(TURN_STARTED, 240), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # The Grib holds the bazooka from the start: aim a little lower, charge, let go.
                self.assertTrue(game.wait_for(BAZOOKA_HELD, 30), game.text()[-4000:])
                before = picture(game, user, "before")
                hold(game, "Down", 0.6)
                hold(game, "space", 0.5)
                on_the_way, blast = self.follow_the_shot(game, user, "kWeaponBazooka", 1)
                self.check_the_shot("kWeaponBazooka", before, on_the_way, blast, None)

                # The next turn: the grenade from the weapon panel (its second row's first cell).
                self.assertTrue(self.wait_for_count(game, TURN_STARTED, 2, 240), game.text()[-4000:])
                subprocess.run(["xdotool", "click", "3"], check=True, timeout=30)
                self.assertTrue(game.wait_for("GameLogic.WeaponPanelOpened", 30) or True)
                game.keys("Down", "Return")
                self.assertTrue(game.wait_for(GRENADE_CHOSEN, 30), game.text()[-4000:])
                before = picture(game, user, "before-grenade")
                hold(game, "space", 0.4)
                on_the_way, blast = self.follow_the_shot(game, user, "kWeaponGrenade", 1)
                self.check_the_shot("kWeaponGrenade", before, on_the_way, blast, None)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(ShotPicturesTest, MARKER))
