#!/usr/bin/env python3
"""A name box being typed into shows its text cursor, in the built game under X.

A new team's first Grib name is opened for editing; the game, on its own copy of the built Data
with the cursor steady ("FE.TextCursor.Flash" 0), is photographed, then Left moves the cursor one
character back and it is photographed again. What differs between the two pictures, less what
moves by itself on the page, is the cursor: a thin upright bar where it was and another one a
character's width to the left.

Usage: text_cursor_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool, ImageMagick, Pillow and numpy (see game_under_x.py).
"""
import os
import shutil
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x, takes_input, until, window_size
from screen_pictures import photograph, settled

MARKER = "BRANTLE_TEXT_CURSOR_UNDER_X"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
TWEAKS = os.path.join("Data", "Tweak", "Tweak.xml")
FLASHING = "<Value>400</Value>\n      <Name>FE.TextCursor.Flash</Name>"
STEADY = "<Value>0</Value>\n      <Name>FE.TextCursor.Flash</Name>"
FIRST_GRIB = "Text box Grib1 has the focus"
SHOWS_CURSOR = "Text box Grib1 shows its cursor"


def difference(first, second, most=40):
    """The pixels (a boolean array) whose channels differ by more than most between two pictures."""
    import numpy
    a = numpy.asarray(first.convert("RGB"), dtype=numpy.int16)
    b = numpy.asarray(second.convert("RGB"), dtype=numpy.int16)
    return numpy.abs(a - b).max(axis=2) > most


def bands(columns, gap=2):
    """The runs (first, last) of true entries in a list of booleans, runs closer than the gap joined:
    a bar drawn over a letter's upright of its own colour changes only the columns beside it."""
    runs, start = [], None
    for x, on in enumerate(list(columns) + [False]):
        if on and start is None:
            start = x
        elif not on and start is not None:
            if runs and start - runs[-1][1] - 1 <= gap:
                runs[-1] = (runs[-1][0], x - 1)
            else:
                runs.append((start, x - 1))
            start = None
    return runs


class TextCursorTest(DriveTest):

    def changed_from(self, game, user, picture, restless, box, name):
        """The still picture that differs from the one given (outside what moves by itself), or None."""
        found = []

        def changed():
            shot = settled(game, user, name, box)
            if shot is not None and (difference(picture, shot) & ~restless).any():
                found.append(shot)
                return True
            return False

        return found[-1] if until(changed, 60, every=0.2) else None

    def test_the_name_being_typed_shows_a_cursor_that_moves_with_the_keys(self):
        import numpy
        with tempfile.TemporaryDirectory() as user, tempfile.TemporaryDirectory() as folder:
            shutil.copytree("Data", os.path.join(folder, "Data"))
            with open(TWEAKS, encoding="utf-8") as original:
                text = original.read()
            self.assertEqual(text.count(FLASHING), 1, "the tweaks bank has no flashing cursor to steady")
            with open(os.path.join(folder, TWEAKS), "w", encoding="utf-8") as changed:
                changed.write(text.replace(FLASHING, STEADY))
            game = Game(self.program, ARGUMENTS, user, cwd=folder)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # Down to the LAN game, right to the teams; a new team played by a person.
                self.walk(game, ("Down", focus("MainMenu", "Lan")), ("Right", focus("MainMenu", "Teams")),
                          ("Return", takes_input("Barracks")), ("Return", takes_input("NewTeamControl")),
                          ("Return", FIRST_GRIB), ("Return", SHOWS_CURSOR))
                moved = []
                width, height = window_size(game.window())
                box = (0, 0, width, height)
                # The menus' camera eases towards the focus; a picture pair counts only when Right,
                # which puts the cursor back, gives back the first picture (the page stood still).
                for attempt in range(10):
                    before = settled(game, user, "before-%d" % attempt, box)
                    self.assertIsNotNone(before, "the page never stood still")
                    restless = difference(before, photograph(game, user, "again-%d" % attempt, box))
                    game.keys("Left")
                    after = self.changed_from(game, user, before, restless, box, "after-%d" % attempt)
                    self.assertIsNotNone(after, "nothing changed after Left")
                    game.keys("Right")
                    back = self.changed_from(game, user, after, restless, box, "back-%d" % attempt)
                    if back is not None and not (difference(before, back) & ~restless).any():
                        moved.append(difference(before, after) & ~restless)
                        break
            finally:
                status, log = game.stop()
                self.assertEqual(status, 0, log[-4000:])
        self.assertTrue(moved, "the page never held still around a move of the cursor")
        changed = moved[-1]
        runs = bands(changed.any(axis=0))
        self.assertEqual(len(runs), 2, "two bars, where the cursor was and where it went: %s" % runs)
        for first, last in runs:
            self.assertLessEqual(last - first + 1, 6, "a thin bar: %s" % runs)
            rows = numpy.nonzero(changed[:, first:last + 1].any(axis=1))[0]
            self.assertGreaterEqual(rows[-1] - rows[0] + 1, 8, "a bar the height of the line: %s" % runs)
        # One character back: the second bar stands a character's width left of the first.
        gap = runs[1][0] - runs[0][0]
        self.assertGreaterEqual(gap, 3, runs)
        self.assertLessEqual(gap, 30, runs)


if __name__ == "__main__":
    sys.exit(run_under_x(TextCursorTest, MARKER))
