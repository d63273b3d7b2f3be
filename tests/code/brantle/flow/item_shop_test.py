#!/usr/bin/env python3
"""The shop is opened from the main menu and sells a weapon for the player's coins.

The built game runs under an X server on a copy of this folder's data whose default save gives the
player 100 coins; keys are pressed in its window with xdotool, each once the game's log says what
the key needs. The shop opens with its shopkeeper, its pile of coins (a glint sparkles on it once it
has dropped, and again a while later) and its wobbling title; the stock's first weapon (the blessed
grenade, 120 coins) is more than the coins: the shopkeeper shakes its head and says so. The second
(the bubble trouble, 80 coins) is chosen, the question is answered yes, and the shop sells it,
leaving 20 coins, and writes the save game; Escape then leaves the shop.

Usage: item_shop_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import re
import shutil
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, row, run_under_x, takes_input

MARKER = "BRANTLE_ITEM_SHOP_UNDER_X"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
DEFAULT_SAVE = os.path.join("Data", "Tweak", "DefSave.xml")
BALANCE = re.compile(r"(<XUintResourceDetails id='ZNFE\.Shop\.Balance'>\s*<Value>)0(</Value>)")
SHOP_OPEN = "Shop: open with 100 coins\n"
COINS_SHOWN = "Mesh object Coins shows FE.ShopCoins\n"
GLINT = "Mesh object Coins starts ZNP_FE_CoinGlint at Glint\n"
TITLE_WOBBLES = "Title Item shop wobbles: "
SOLD = "Shop: bought Lock.Weapon.BubbleTrouble for 80 coins, 20 left\n"
REFUSED = "Shop: the shopkeeper says Not enough coins for that one!\n"


def hundred_coins(text):
    """The default save with 100 coins instead of none."""
    changed, count = BALANCE.subn(r"\g<1>100\g<2>", text)
    if count != 1:
        raise AssertionError("no shop balance in the default save")
    return changed


def save_game(user):
    """The save game under the user's folders, or None."""
    for root, _, files in os.walk(user):
        if "SaveGame.zef" in files:
            return os.path.join(root, "SaveGame.zef")
    return None


class ItemShopTest(DriveTest):
    def test_the_shop_sells_a_weapon_for_the_players_coins(self):
        with tempfile.TemporaryDirectory() as user, tempfile.TemporaryDirectory() as folder:
            shutil.copytree("Data", os.path.join(folder, "Data"))
            with open(DEFAULT_SAVE, encoding="utf-8") as original:
                text = hundred_coins(original.read())
            with open(os.path.join(folder, DEFAULT_SAVE), "w", encoding="utf-8") as changed:
                changed.write(text)
            game = Game(self.program, ARGUMENTS, user, cwd=folder)
            try:
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-3000:])
                self.assertIsNotNone(game.window())
                # Down the main menu to the sound options, then down to the shop beside the Gribpot.
                self.walk(game, ("Down", focus("MainMenu", "Lan")),
                          ("Down", focus("MainMenu", "Schemes")), ("Down", focus("MainMenu", "Tips")),
                          ("Down", focus("MainMenu", "Controls")), ("Right", focus("MainMenu", "Sound")),
                          ("Down", focus("MainMenu", "Shop")), ("Return", takes_input("ItemShop")))
                for line in (SHOP_OPEN, COINS_SHOWN, TITLE_WOBBLES, focus("ItemShop", "StockList")):
                    self.assertTrue(game.wait_for(line), game.text()[-3000:])
                # The glint comes back on its period, the one before gone.
                self.assertTrue(game.wait_for_count(GLINT, 2), game.text()[-3000:])
                # The weapons' heading comes first (nobody can choose it), the weapons under it by name:
                # the first is too dear; down to the third, up again to the second, which is bought.
                self.walk(game, ("Return", REFUSED), ("Down", row("StockList", 2)), ("Down", row("StockList", 3)),
                          ("Up", row("StockList", 2)), ("Return", takes_input("ConfirmBuyItem")),
                          ("Down", row("Answers", 1)), ("Return", SOLD))
                self.assertTrue(game.until(lambda: save_game(user) is not None, 60), game.text()[-3000:])
                self.assertEqual(game.text().count("Shop: bought"), 1, game.text()[-3000:])
                # The question has gone: Escape leaves the shop for the main menu.
                self.press(game, "Escape", takes_input("MainMenu"))
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-3000:])


if __name__ == "__main__":
    sys.exit(run_under_x(ItemShopTest, MARKER))
