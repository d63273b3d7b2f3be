#!/usr/bin/env python3
"""A team's custom weapon is made in the weapon factory with the keys: a new team's editor opens the
weapon choice, its create row opens the factory, the launch type is changed, the weapon accepted and
named with the proposed name, and the team saved carrying it; the barracks then opens the stored
weapon in the factory again and accepting replaces it.

The built game runs under an X server; keys are pressed in its window with xdotool and the game's
log names each menu and pop-up it creates. The weapon and the team are looked for in the save game
the game writes into its user folder.

Usage: weapon_factory_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import sys
import tempfile
import time
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_WEAPON_FACTORY_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
BARRACKS_OPEN = "Create NEW Menu ZNFE.Barracks (was ZNFE.MainMenu)"
CONTROL_POP_UP = "Create NEW Menu ZNFEP.NewTeamControl"
EDITOR_OPEN = "Create NEW Menu ZNFE.TeamOptions (was ZNFE.Barracks)"
WEAPON_POP_UP = "Create NEW Menu ZNFEP.SelectWeapon"
FACTORY_OPEN = "Create NEW Menu ZNFE.WeaponFactory1 (was ZNFE.TeamOptions)"
NAMING_POP_UP = "Create NEW Menu ZNFEP.NewWeaponName"
BACK_IN_EDITOR = "Create NEW Menu ZNFE.TeamOptions (was ZNFE.WeaponFactory1)"
LEAVING_POP_UP = "Create NEW Menu ZNFEP.QuitTeamOptions"
TEAM_NAMING_POP_UP = "Create NEW Menu ZNFEP.NewTeamName"
BACK_IN_BARRACKS = "Create NEW Menu ZNFE.Barracks (was ZNFE.TeamOptions)"
EDIT_POP_UP = "Create NEW Menu ZNFEP.EditWeapon"
FACTORY_FROM_BARRACKS = "Create NEW Menu ZNFE.WeaponFactory1 (was ZNFE.Barracks)"
QUIT_FACTORY_POP_UP = "Create NEW Menu ZNFEP.QuitWeaponFactory"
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


class WeaponFactoryTest(unittest.TestCase):
    program = None

    def step(self, game, keys, line):
        game.keys(*keys)
        self.assertTrue(game.wait_for(line, 60), game.text()[-4000:])
        time.sleep(1)

    def test_a_new_weapon_made_in_the_factory_is_stored_and_carried_by_the_team(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(MENU_READY))
                self.assertIsNotNone(game.window())
                # The first run asks for the language; then down to the LAN game, right to the teams.
                game.keys("Return")
                time.sleep(1)
                self.step(game, ["Down", "Right", "Return"], BARRACKS_OPEN)
                # A new team, played by a person.
                self.step(game, ["Return"], CONTROL_POP_UP)
                self.step(game, ["Return"], EDITOR_OPEN)
                time.sleep(1)
                # Down the first page's names to its page turn, on to the third page, and up through
                # the outfit to the custom weapon.
                game.keys(*["Down"] * 6, "Return")
                time.sleep(1)
                game.keys("Return")
                time.sleep(1)
                self.step(game, ["Up", "Up", "Return"], WEAPON_POP_UP)
                # Below the two stock weapons the row that creates a new one.
                self.step(game, ["Down", "Down", "Return"], FACTORY_OPEN)
                # Up from the list to the launch types: thrown instead of launched; then up past
                # back to accept, which asks for the new weapon's name.
                game.keys("Up", "Right", "Return")
                time.sleep(1)
                self.step(game, ["Up", "Up", "Return"], NAMING_POP_UP)
                self.step(game, ["Return"], BACK_IN_EDITOR)
                # Leaving the changed team asks first: save it under the proposed name.
                self.step(game, ["Escape"], LEAVING_POP_UP)
                self.step(game, ["Down", "Return"], TEAM_NAMING_POP_UP)
                self.step(game, ["Return"], BACK_IN_BARRACKS)
                # Beside the new team the stored weapon can be changed: the next payload (leaving
                # now would ask first; stay), accepted under its own name, goes straight back to
                # the barracks.
                self.step(game, ["Right", "Return"], EDIT_POP_UP)
                self.step(game, ["Return"], FACTORY_FROM_BARRACKS)
                game.keys("Right")
                time.sleep(1)
                self.step(game, ["Escape"], QUIT_FACTORY_POP_UP)
                game.keys("Return")
                time.sleep(1)
                self.step(game, ["Up", "Up", "Up", "Return"], REPLACED)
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
