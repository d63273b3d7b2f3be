#!/usr/bin/env python3
"""A team's custom weapon is made in the weapon factory with the keys: a new team's editor opens the
weapon choice, its create row opens the factory, the launch type is changed, the weapon accepted and
named with the proposed name, and the team saved carrying it; the barracks then opens the stored
weapon in the factory again and accepting replaces it.

The built game runs under an X server; keys are pressed in its window with xdotool, each once the
game's log says what the key needs (the menu that takes input, the item or row in focus, the page
shown, the factory's change, the text box that edits), and the log names each menu and pop-up it
creates. The weapon and the team are looked for in the save game
the game writes into its user folder.

Usage: weapon_factory_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import sys
import tempfile

from game_under_x import DriveTest, Game, closes, focus, row, run_under_x, takes_input

MARKER = "BRANTLE_WEAPON_FACTORY_UNDER_X"
EDITOR = "Team Options Menu"
FACTORY = "Weapon Factory"
FACTORY_OPEN = "Create NEW Menu ZNFE.WeaponFactory1 (was ZNFE.TeamOptions)"
NAMING_POP_UP = "Create NEW Menu ZNFEP.NewWeaponName"
BACK_IN_EDITOR = "Create NEW Menu ZNFE.TeamOptions (was ZNFE.WeaponFactory1)"
BACK_IN_BARRACKS = "Create NEW Menu ZNFE.Barracks (was ZNFE.TeamOptions)"
FACTORY_FROM_BARRACKS = "Create NEW Menu ZNFE.WeaponFactory1 (was ZNFE.Barracks)"
ADJUSTED = "The weapon factory adjusts "
REPLACED = "Create NEW Menu ZNFE.Barracks (was ZNFE.WeaponFactory1)"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
# Lines the factory's preview logs when its machine, a clip or a part's mesh is missing.
PREVIEW_FAULTS = ["Failed to create base weapon factory mesh", "Could not find anim", "Failed to create Mesh : ZNFE.",
                  "Failed to create Mesh : Factory."]
# The name the naming pop-up proposes for the first weapon ("FETXT.CustomWeaponBase" and a number).
WEAPON_NAME = "Weapon 1"


def saved_games(folder):
    found = []
    for root, _, files in os.walk(folder):
        found += [os.path.join(root, name) for name in files if name == "SaveGame.zef"]
    return found


class WeaponFactoryTest(DriveTest):
    def opened(self, game, key, menu, line):
        """Presses the key; the menu takes input, and the line came with it."""
        since = game.mark()
        self.press(game, key, takes_input(menu))
        self.assertIn(line, game.text()[since:])

    def test_a_new_weapon_made_in_the_factory_is_stored_and_carried_by_the_team(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-4000:])
                self.assertIsNotNone(game.window())
                # Down to the LAN game, right to the teams.
                self.walk(game, ("Down", focus("MainMenu", "Lan")),
                          ("Right", focus("MainMenu", "Teams")), ("Return", takes_input("Barracks")))
                # A new team, played by a person.
                self.walk(game, ("Return", takes_input("NewTeamControl")), ("Return", focus(EDITOR, "Grib1")))
                # Down the first page's names to its page turn, on to the third page, and up through
                # the outfit to the custom weapon.
                self.walk(game, *[("Down", focus(EDITOR, item))
                                  for item in ("Grib2", "Grib3", "Grib4", "Grib5", "Last Row", "PageNext")])
                self.walk(game, ("Return", "The team editor shows page 2\n"), ("Return", focus(EDITOR, "PagePrev")),
                          ("Up", focus(EDITOR, "Last Row")), ("Up", focus(EDITOR, "DETAIL Weapon")),
                          ("Return", takes_input("SelectWeapon")))
                # Below the two stock weapons the row that creates a new one.
                self.walk(game, ("Down", row("List", 1)), ("Down", row("List", 2)))
                self.opened(game, "Return", FACTORY, FACTORY_OPEN)
                # Up from the list to the launch types: thrown instead of launched; then up past
                # back to accept, which asks for the new weapon's name.
                self.walk(game, ("Up", focus(FACTORY, "Launched")), ("Right", focus(FACTORY, "Thrown")),
                          ("Return", ADJUSTED + "LaunchTypeThrown"), ("Up", focus(FACTORY, "Back")),
                          ("Up", focus(FACTORY, "Accept")), ("Return", "Text box WeaponName edits "))
                self.opened(game, "Return", EDITOR, BACK_IN_EDITOR)
                # Leaving the changed team asks first: save it under the proposed name.
                self.walk(game, ("Escape", takes_input("QuitTeamOptions")), ("Down", row("Answers", 1)),
                          ("Return", "Text box TeamName edits "))
                self.opened(game, "Return", "Barracks", BACK_IN_BARRACKS)
                # Beside the new team the stored weapon can be changed: the next payload (leaving
                # now would ask first; stay), accepted under its own name, goes straight back to
                # the barracks.
                self.walk(game, ("Right", focus("Barracks", "EditWeapon")), ("Return", takes_input("EditWeapon")))
                self.opened(game, "Return", FACTORY, FACTORY_FROM_BARRACKS)
                self.walk(game, ("Right", ADJUSTED), ("Escape", takes_input("QuitWeaponFactory")),
                          ("Return", closes("ZNFEP.QuitWeaponFactory")), ("Up", focus(FACTORY, "Launched")),
                          ("Up", focus(FACTORY, "Back")), ("Up", focus(FACTORY, "Accept")), ("Return", REPLACED))
                self.assertNotIn(NAMING_POP_UP, game.text().split(BACK_IN_EDITOR)[-1])
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            # The factory's machine, its clips and every part and payload shown were found.
            for missing in PREVIEW_FAULTS:
                self.assertNotIn(missing, text)
            saves = saved_games(user)
            self.assertEqual(len(saves), 1, text[-4000:])
            with open(saves[0], "rb") as save:
                stored = save.read()
            self.assertIn(WEAPON_NAME.encode(), stored)


if __name__ == "__main__":
    sys.exit(run_under_x(WeaponFactoryTest, MARKER))
