#!/usr/bin/env python3
"""A bazooka shot and a grenade throw as a player sees them: the shell flies with a smoke trail the
camera keeps in view, and where it goes off the camera shows the blast and then the crater.

The built game runs a match of the standard level under an X server; keys are pressed in its
window with xdotool, its window is photographed with ImageMagick's import and the pictures' pixels
are read with Pillow. The game's log says when the shell is in the air ("flies with its trail")
and when and where it went off; the pictures are taken between those lines and after the last.
The first turn fires the bazooka the Grib holds without a choice from the weapon panel; the
second throws a grenade chosen from the panel. The grenade's fire key is held until the charge is
full and the game throws by itself, so where it goes never depends on how soon a key's release
reaches the game.

What the pictures must show (the window is 800 x 600, the HUD's corners and the weapon's name left out):
- on the way: the trail, a thin strand of near-white pixels (the sun and the clouds are wide blots,
  which the strand test leaves out), in a picture taken while the shell flies, where the view
  before the shot has next to none;
- at the end: the blast's orange puffs, outside the HUD, in a picture taken once it went off (before
  the next turn): at least 300 pixels and three times as many as any picture before it showed (the
  bazooka's flame on the way); a blast far from the camera is small, so no more is asked. And, when the shot camera followed the shell (its log says so; a short flight to a place in view
  has none), that the view rests on the place the shell went off, from near enough to see it.
  The seeded match's second Grib stands above the sea, and its grenade, thrown at full power,
  flies out over it and sinks: its blast is looked for only when it goes off on the land (the
  headless game test sees a thrown grenade go off and carve the land).

Usage: shot_pictures_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick, Pillow and numpy (see game_under_x.py).
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

import numpy

from game_under_x import PLAY_IN_VIEW, DriveTest, Game, run_under_x
from screen_pictures import save_window

MARKER = "BRANTLE_SHOT_PICTURES_UNDER_X"
# At the drive tests' 12 frames a second a busy two-core run did not see the shot camera come to
# rest on the blast within the test's minute (at 30 it does), so this test draws at 30.
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT", "/NOFRONTEND", "/LEVEL:Greenhill", "/SCRIPT:stdvs",
             "/LOGICSEED:4242", "/MAXFPS:30"]
TURN_STARTED = "takes its turn"
BAZOOKA_HELD = "LogicalWeaponManagerService::WeaponSelected 'kWeaponBazooka'"
GRENADE_CHOSEN = "LogicalWeaponManagerService::WeaponSelected 'kWeaponGrenade'"
FOLLOWED = " is followed from ("
VIEW_RESTS = "is gone; the view rests on ("
PANEL_OPEN = "ZNWeaponPanelLogicEntity: the weapon panel opens"
HIGHLIGHT = "ZNWeaponPanelLogicEntity: the highlight moves to "
HOT_SEAT_GONE = "GribHealthNameEntity: the labels show again after the hot seat's screen"


# The pictures of a shot's flight at most: its end may come much later on a busy machine.
FLIGHT_PICTURES = 80


def flying(weapon):
    return "PayloadGraphicEntity: %s flies with its trail" % weapon


def power(percent):
    """The line the game logs as the held fire key's charge passes the percentage (a multiple of ten)."""
    return "PoweredWeaponLogicEntity: the shot's power passes %d%%\n" % percent


def went_off(weapon):
    return "PayloadLogicEntity: %s went off at" % weapon


def photograph(game, folder, name):
    """The game's window as a picture file, taken as fast as import can (no compression)."""
    path = os.path.join(folder, name + ".ppm")
    save_window(game, path)
    return path


def picture(game, folder, name):
    """The game's window as a Pillow image."""
    return load(photograph(game, folder, name))


def load(path):
    from PIL import Image
    with Image.open(path) as image:
        return image.convert("RGB")


def in_hud(x, y):
    """The map, the clocks and health bars, the angle meter, the weapon's name (x and y may be
    numpy arrays)."""
    return (x >= 630) & (y <= 180) | (y >= 500) | (x >= 660) & (380 <= y) & (y <= 500) | \
        (300 <= x) & (x <= 500) & (15 <= y) & (y <= 90)


def every_second_within_five(at, size):
    """The places every second one within 5 of at (counted from the first one in the picture)."""
    return range(max(0, at - 5), min(size, at + 6), 2)


def near_sums(white, axis):
    """For each place along the axis, the count of white places every second one within 5 of it."""
    size = white.shape[axis]
    return numpy.stack([white.take(list(every_second_within_five(at, size)), axis=axis).sum(axis=axis)
                        for at in range(size)], axis=axis)


def strand_pixels(image):
    """Near-white pixels outside the HUD that lie on a thin strand: at most 40 % of the pixels
    around each (every second one within 5) are near-white too, where inside a blot all are."""
    pixels = numpy.asarray(image.convert("RGB"))
    height, width = pixels.shape[:2]
    white = pixels.min(axis=2) >= 200
    near = near_sums(near_sums(white.astype(numpy.int32), 1), 0)
    rows = numpy.array([len(every_second_within_five(y, height)) for y in range(height)])
    columns = numpy.array([len(every_second_within_five(x, width)) for x in range(width)])
    y, x = numpy.mgrid[0:height, 0:width]
    thin = near * 10 <= numpy.outer(rows, columns) * 4
    return int((white & ~in_hud(x, y) & thin).sum())


def blast_pixels(image):
    """The orange of the blast's puffs outside the HUD (whose power meter has orange of its own)."""
    r, g, b = numpy.asarray(image.convert("RGB"), dtype=numpy.int16).transpose(2, 0, 1)
    y, x = numpy.mgrid[0:r.shape[0], 0:r.shape[1]]
    return int(((r >= 200) & (110 <= g) & (g <= 190) & (b <= 150) & (r - b >= 90) & ~in_hud(x, y)).sum())


# The orange a blast shows at least, and how many times more than any picture before it went off.
BLAST_PIXELS = 300
BLAST_OVER_BEFORE = 3


def logged_point(text, prefix, which=0):
    """The (x, y, z) after the prefix in the log line that holds it (of several, the which-th)."""
    at = -1
    for _ in range(which + 1):
        at = text.find(prefix, at + 1)
        if at < 0:
            return None
    numbers = text[text.find("(", at + len(prefix) - 1) + 1: text.find(")", at + len(prefix))]
    return tuple(float(n) for n in numbers.split(","))


def distance(a, b):
    return sum((p - q) ** 2 for p, q in zip(a, b)) ** 0.5


def hold(game, key, until, since):
    """Holds a key down until the log shows the line after the mark since, as a player aims or
    charges a shot; whether it did."""
    subprocess.run(["xdotool", "windowfocus", "--sync", game.window()], check=True, timeout=30)
    subprocess.run(["xdotool", "keydown", key], check=True, timeout=30)
    try:
        return game.wait_for(until, 60, since)
    finally:
        subprocess.run(["xdotool", "keyup", key], check=True, timeout=30)


class ShotPicturesTest(DriveTest):
    def shoot(self, game, folder, weapon, charge=None, ended=None):
        """Charges until the log shows the charge line and fires, or without one holds the fire key
        until the game fires at full power by itself; the pictures of the flight until the shell
        goes off and a dozen after it: whether it went off, and the check of its pictures.
        With ended (a log line and its count), a shot may also end without going off (a grenade
        that rolls into the sea sinks): then only its trail is looked for."""
        # The view before the shot, once the turn's banner has gone (it goes at the first key):
        # pictures until one is clear, within a time (stretched on a busy machine), not a count.
        view = [None]

        def view_clear():
            view[0] = picture(game, folder, "%s-before" % weapon)
            return strand_pixels(view[0]) < 80

        game.until(view_clear, 10)
        before = view[0]
        since = game.mark()
        if charge is not None:
            self.assertTrue(hold(game, "space", charge, since), game.text()[-4000:])
            self.assertTrue(game.wait_for(flying(weapon), 60), game.text()[-4000:])
        else:
            # The game fires by itself as the charge is full: the shot's power never depends on
            # how soon a release would reach it.
            self.assertTrue(hold(game, "space", flying(weapon), since), game.text()[-4000:])
            self.assertIn(power(100), game.text()[since:])
        paths = []
        first_after = None  # the first picture taken once the log said the shell went off
        last_digest = None
        after = 0
        turns = game.text().count(TURN_STARTED)

        def shot_ended():
            return went_off(weapon) in game.text() or game.text().count(TURN_STARTED) > turns

        # Once the shell went off a dozen pictures of new frames follow, as fast as they can be
        # taken (none is weighed meanwhile), unless the next turn comes first: a busy machine draws
        # the short blast in few frames, far apart, and a picture of a frame already taken counts
        # for nothing. No more: the next turn's clock runs meanwhile.
        while after < 12:
            self.assertIsNone(game.process.poll(), game.text()[-4000:])
            if len(paths) >= FLIGHT_PICTURES and went_off(weapon) not in game.text():
                # Enough of the flight is on record. A busy machine's game may take much longer
                # than the pictures to end the shot: its end is waited for, not counted in pictures.
                self.assertTrue(game.until(shot_ended, 120), "%s never went off:\n%s" % (weapon, game.text()[-4000:]))
            path = photograph(game, folder, "%s-%d" % (weapon, len(paths)))
            text = game.text()
            if text.count(TURN_STARTED) > turns:
                break  # the picture may show the next turn's banner: left out
            with open(path, "rb") as taken:
                digest = hashlib.sha1(taken.read()).digest()
            if digest == last_digest:
                continue  # the game has drawn no frame since: pictures count the game's frames
            last_digest = digest
            paths.append(path)
            if went_off(weapon) in text:
                first_after = len(paths) - 1 if first_after is None else first_after
                after += 1
            elif ended is not None and text.count(ended[0]) >= ended[1]:
                break
        went = went_off(weapon) in game.text()

        def check():
            """The pictures weighed once the match needs no more keys: meanwhile a turn's clock runs."""
            pictures = [load(path) for path in paths]
            strands = [strand_pixels(image) for image in pictures]
            self.assertLess(strand_pixels(before), 80, "%s: the view is that streaked before the shot" % weapon)
            self.assertGreater(max(strands), 120, "%s: no trail on the way %s" % (weapon, strands))
            if went and first_after is not None:
                blasts = [blast_pixels(image) for image in pictures]
                earlier = max([blast_pixels(before)] + blasts[:first_after])
                text = game.text()
                where = text[text.find(went_off(weapon)):].split("\n", 1)[0]
                self.assertGreater(max(blasts[first_after:]), max(BLAST_PIXELS, BLAST_OVER_BEFORE * earlier),
                                   "%s: no blast in view %s (from picture %d on; %s)" % (weapon, blasts, first_after,
                                                                                       where))

        return went, check

    def test_the_camera_follows_a_bazooka_and_a_grenade_to_where_they_go_off(self):
        self.assertIsNotNone(shutil.which("import"), "ImageMagick is needed")
        with tempfile.TemporaryDirectory() as user:
            # The pictures go to the folder that BRANTLE_SHOT_PICTURES names, for a look at them.
            pictures = os.environ.get("BRANTLE_SHOT_PICTURES") or user
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(TURN_STARTED, 240), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # The Grib holds the bazooka from the start: a touch of the aim key takes the
                # controls (the hot seat's banner goes), a short charge sends the shell down the hill.
                self.assertTrue(game.wait_for(BAZOOKA_HELD, 30), game.text()[-4000:])
                self.assertTrue(game.wait_for(PLAY_IN_VIEW, 60), game.text()[-4000:])
                self.assertTrue(hold(game, "Up", HOT_SEAT_GONE, 0), game.text()[-4000:])
                shot = game.mark()
                went, check_bazooka = self.shoot(game, pictures, "kWeaponBazooka", power(10))
                self.assertTrue(went, "the shell went nowhere")
                # A shell the shot camera followed: the view rests on where it went off. A charge
                # let go soon after 10 % (a quick machine) sends it a short way to a place in view,
                # which has no camera of its own; its blast is in the pictures.
                if game.text().find(FOLLOWED, shot) >= 0:
                    self.assertTrue(game.wait_for(VIEW_RESTS, 60, shot), game.text()[-4000:])
                    text = game.text()[shot:]
                    blast = logged_point(text, went_off("kWeaponBazooka"))
                    rest = logged_point(text, VIEW_RESTS)
                    seen_from = logged_point(text[text.find(VIEW_RESTS):], " from (")
                    self.assertLess(distance(blast, rest), 40.0, (blast, rest))
                    self.assertLess(distance(blast, seen_from), 600.0, (blast, seen_from))

                # The next turn: the grenade from the weapon panel (its second row's first cell).
                self.assertTrue(game.wait_for_count(TURN_STARTED, 2, 240), game.text()[-4000:])
                subprocess.run(["xdotool", "mousemove", "--window", game.window(), "400", "300"], check=True,
                               timeout=30)
                subprocess.run(["xdotool", "click", "3"], check=True, timeout=30)
                self.assertTrue(game.wait_for(PANEL_OPEN, 30), game.text()[-4000:])
                self.walk(game, ("Down", HIGHLIGHT + "kWeaponGrenade\n"), ("Return", GRENADE_CHOSEN))
                # From the aim the Grib starts its turn with, at full power: it goes off where it
                # stops, or, in the sea below this Grib, sinks and the next turn comes.
                check_grenade = self.shoot(game, pictures, "kWeaponGrenade", ended=(TURN_STARTED, 3))[1]
                check_bazooka()
                check_grenade()
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(ShotPicturesTest, MARKER))
