#!/usr/bin/env python3
"""The accessory editor, opened from the team editor's "Fit outfit", in the built game.

A new team's editor leads to the accessory editor: its accessory list (sorted by slot, then by
name) chooses the first hat, which the preview Grib wears with its first offset set; the button
that shows the list's first row (the hat slot's "Nothing") takes it off again; chosen once more,
the arrow keys over the Grib nudge the set's place a tenth at a time (right, right, left across
over its upper half; up over its lower half); right and left lead on to Save, whose Return writes
the bank into the user's folder, and Escape leads back to the team editor. After a restart the
set is where it was saved; the game's shipped bank is never written.

The built game runs under an X server; keys are pressed in its window with xdotool, each once the
game's log says what the key needs.

Usage: accessory_editor_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import hashlib
import os
import re
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, row, run_under_x, takes_input

MARKER = "BRANTLE_ACCESSORY_EDITOR_UNDER_X"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
TEAM_EDITOR = "Team Options Menu"
EDITOR = "AccessoryEditor"
EDITOR_OPEN = "Create NEW Menu ZNFE.AccessoryEditor (was ZNFE.TeamOptions)"
EDITOR_LEFT = "Create NEW Menu ZNFE.TeamOptions (was ZNFE.AccessoryEditor)"
FITS_A_HAT = re.compile(r"Accessory editor fits (ZNFE\.A\.Hat\.\w+) set 0\n")
SAVED = "Accessory editor saved Data/Tweak/GribAttachments.xml\n"
SETS = re.compile(r"Accessory editor sets ZND\.TempPosition\.([XY]) to (-?[0-9.e+-]+)\n")


def checksum(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


class AccessoryEditorTest(DriveTest):

    def open_editor(self, game):
        """From the main menu through a new team's editor to the accessory editor, the hat slot's
        first hat fitted; the hat's data name."""
        # A new team, played by a person; its editor opens on the first Grib's name. Up to
        # accept, right to the outfit's fitting.
        self.walk(game, ("Down", focus("MainMenu", "Lan")), ("Right", focus("MainMenu", "Teams")),
                  ("Return", takes_input("Barracks")), ("Return", takes_input("NewTeamControl")),
                  ("Return", focus(TEAM_EDITOR, "Grib1")), ("Up", focus(TEAM_EDITOR, "Back")),
                  ("Up", focus(TEAM_EDITOR, "Accept")), ("Right", focus(TEAM_EDITOR, "FitOutfit")),
                  ("Return", EDITOR_OPEN))
        self.assertTrue(game.wait_for(focus(EDITOR, "AttachList")), game.text()[-4000:])
        # Under the hat slot's "Nothing", the first hat.
        mark = game.mark()
        self.walk(game, ("Down", row("AttachList", 1)))
        self.press(game, "Return", "Accessory editor fits ZNFE.A.Hat.")
        hat = FITS_A_HAT.findall(game.text()[mark:])
        self.assertEqual(len(hat), 1, game.text()[-4000:])
        return hat[0]

    def test_the_editor_fits_a_hat_nudges_it_saves_it_and_finds_it_after_a_restart(self):
        shipped = os.path.join(os.getcwd(), "Data", "Tweak", "GribAttachments.xml")
        before = checksum(shipped)
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                mark = game.mark()
                hat = self.open_editor(game)
                # Its one set, then down to the hat slot's button, which shows the list's first row.
                self.walk(game, ("Right", focus(EDITOR, "Offsets")), ("Down", focus(EDITOR, "NoHat")))
                self.press(game, "Return", "Detail button NoHat chooses row 0\n")
                self.assertTrue(game.wait_for("Accessory editor fits nothing\n", 60, since=mark), game.text()[-4000:])
                # The hat again, and over to the Grib: its upper half nudges the set across, its
                # lower half up and down.
                self.walk(game, ("Up", focus(EDITOR, "AttachList")))
                self.press(game, "Return", "Accessory editor fits %s set 0\n" % hat)
                self.walk(game, ("Right", focus(EDITOR, "Offsets")), ("Right", focus(EDITOR, "Nudge")))
                mark = game.mark()
                for count, key in enumerate(("Right", "Right", "Left"), 1):
                    self.press(game, key, "Input Nudge posts its %s list\n" % key.lower())
                    self.assertTrue(game.wait_for_count_matching(SETS, count, 60), game.text()[-4000:])
                self.walk(game, ("Down", focus(EDITOR, "Lift")))
                self.press(game, "Up", "Input Lift posts its up list\n")
                self.assertTrue(game.wait_for_count_matching(SETS, 4, 60), game.text()[-4000:])
                moves = SETS.findall(game.text()[mark:])
                self.assertEqual([axis for axis, _ in moves], ["X", "X", "X", "Y"], game.text()[-4000:])
                across = [float(value) for _, value in moves[:3]]
                self.assertAlmostEqual(across[1] - across[0], 0.1, places=4)
                self.assertAlmostEqual(across[2], across[0], places=4)
                # On from the Grib to the buttons, and Return on Save.
                self.walk(game, ("Right", focus(EDITOR, "Back")), ("Left", focus(EDITOR, "Save")),
                          ("Return", SAVED))
                self.press(game, "Escape", EDITOR_LEFT)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            self.assertNotIn("Failed to create data resource", text)
            # The bank went to the user's folder; the game's own copy is as shipped.
            self.assertTrue(os.path.isfile(os.path.join(user, "Data", "Tweak", "GribAttachments.xml")), text[-4000:])
            self.assertEqual(checksum(shipped), before)

            # After a restart the hat's set sits where it was saved: one more step across starts
            # from there.
            game = Game(self.program, ARGUMENTS, user)
            try:
                # The language is asked again unless the first run's choice was kept.
                asked, main = takes_input("SelectLanguage"), takes_input("MainMenu")
                self.assertTrue(game.until(lambda: asked in game.text() or main in game.text(), 120),
                                game.text()[-4000:])
                self.assertIsNotNone(game.window())
                if main not in game.text():
                    self.press(game, "Return", main)
                self.assertEqual(self.open_editor(game), hat)
                self.walk(game, ("Right", focus(EDITOR, "Offsets")), ("Right", focus(EDITOR, "Nudge")))
                mark = game.mark()
                self.press(game, "Right", "Input Nudge posts its right list\n")
                self.assertTrue(game.wait_for_count_matching(SETS, 1, 60), game.text()[-4000:])
                again = SETS.findall(game.text()[mark:])
                self.assertAlmostEqual(float(again[0][1]), across[2] + 0.1, places=4)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
        self.assertEqual(checksum(shipped), before)


if __name__ == "__main__":
    sys.exit(run_under_x(AccessoryEditorTest, MARKER))
