#!/usr/bin/env python3
"""The accessory editor, opened from the team editor's "Fit outfit", in the built game.

A new team's editor leads to the accessory editor: its accessory list (sorted by slot, then by
name) chooses the first hat, which the preview Grib wears with its first offset set; the button
that shows the list's first row (the hat slot's "Nothing") takes it off again; chosen once more,
the arrow keys over the Grib nudge the set's place a tenth at a time (right, right, left across;
up), and Escape leads back to the team editor.

The built game runs under an X server; keys are pressed in its window with xdotool, each once the
game's log says what the key needs.

Usage: accessory_editor_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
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
SETS = re.compile(r"Accessory editor sets ZND\.TempPosition\.([XY]) to (-?[0-9.e+-]+)\n")


class AccessoryEditorTest(DriveTest):

    def test_the_editor_fits_a_hat_takes_it_off_and_nudges_its_place(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("SelectLanguage")), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # A new team, played by a person; its editor opens on the first Grib's name. Up to
                # accept, right to the outfit's fitting.
                self.walk(game, ("Return", takes_input("MainMenu")), ("Down", focus("MainMenu", "Lan")),
                          ("Right", focus("MainMenu", "Teams")), ("Return", takes_input("Barracks")),
                          ("Return", takes_input("NewTeamControl")), ("Return", focus(TEAM_EDITOR, "Grib1")),
                          ("Up", focus(TEAM_EDITOR, "Back")), ("Up", focus(TEAM_EDITOR, "Accept")),
                          ("Right", focus(TEAM_EDITOR, "FitOutfit")), ("Return", EDITOR_OPEN))
                self.assertTrue(game.wait_for(focus(EDITOR, "AttachList")), game.text()[-4000:])
                # Under the hat slot's "Nothing", the first hat.
                mark = game.mark()
                self.walk(game, ("Down", row("AttachList", 1)))
                self.press(game, "Return", "Accessory editor fits ZNFE.A.Hat.")
                hat = FITS_A_HAT.findall(game.text()[mark:])
                self.assertEqual(len(hat), 1, game.text()[-4000:])
                # Its one set, then down to the hat slot's button, which shows the list's first row.
                self.walk(game, ("Right", focus(EDITOR, "Offsets")), ("Down", focus(EDITOR, "NoHat")))
                self.press(game, "Return", "Detail button NoHat chooses row 0\n")
                self.assertTrue(game.wait_for("Accessory editor fits nothing\n", 60, since=mark), game.text()[-4000:])
                # The hat again, and over to the Grib, whose arrows nudge the set.
                self.walk(game, ("Up", focus(EDITOR, "AttachList")))
                self.press(game, "Return", "Accessory editor fits %s set 0\n" % hat[0])
                self.walk(game, ("Right", focus(EDITOR, "Offsets")), ("Right", focus(EDITOR, "Nudge")))
                mark = game.mark()
                for count, key in enumerate(("Right", "Right", "Left", "Up"), 1):
                    self.press(game, key, "Input Nudge posts its %s list\n" % key.lower())
                    self.assertTrue(game.wait_for_count_matching(SETS, count, 60), game.text()[-4000:])
                moves = SETS.findall(game.text()[mark:])
                self.assertEqual([axis for axis, _ in moves], ["X", "X", "X", "Y"], game.text()[-4000:])
                across = [float(value) for _, value in moves[:3]]
                self.assertAlmostEqual(across[1] - across[0], 0.1, places=4)
                self.assertAlmostEqual(across[2], across[0], places=4)
                # The focus stays on the Grib, and Escape leaves for the team editor.
                self.assertNotIn("Menu %s focuses" % EDITOR, game.text()[mark:])
                self.press(game, "Escape", EDITOR_LEFT)
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            self.assertNotIn("Failed to create data resource", text)


if __name__ == "__main__":
    sys.exit(run_under_x(AccessoryEditorTest, MARKER))
