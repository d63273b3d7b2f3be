#!/usr/bin/env python3
"""Every page and pop-up the main menu opens is walked with the keyboard alone, from the item it
opens on to its Back, and left with Return on Back.

The arrows to press come from the menu banks the game reads (Data/Tweak/MenuTwk*.xml, as
tools/check_menus.py reads them): the shortest way along the items' Navigate_ names, leaving a list
by its sides where it can. Each arrow must move the focus to the item the banks name: an item that
swallows the arrow (it answers with nothing, or only moves within itself) fails the walk, naming
the page, the item and the key. A list moves its selection with Up and Down and lets the focus on
at its end, so a key that moves a list's row is pressed again, a bounded number of times.

The built game runs under an X server in a small window; keys are pressed in its window with
xdotool, each once the game's log says the one before was answered.

Usage: keyboard_walk_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import glob
import heapq
import os
import re
import sys
import tempfile

from game_under_x import SMALL_WINDOW, DriveTest, Game, closes, focus, run_under_x, takes_input

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools"))
import check_menus  # noqa: E402  (the repository's tools folder, found from this file)

MARKER = "BRANTLE_KEYBOARD_WALK_UNDER_X"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT", "/NOSOUND"] + SMALL_WINDOW
MAIN = "ZNFE.MainMenu"
# Arrows that move a list's rows before the focus leaves it: a list longer than this is a trap.
LONGEST_LIST = 30
# Item names may hold blanks ("PC Controller Menu").
FOCUS_LINE = re.compile(r"Menu ([^\n]+?) focuses ([^\n]+)\n")
ROW_LINE = re.compile(r"List [^\n]+ selects row \d+\n")
CHANGE_MENU = re.compile(r"^FE\.ChangeMenu\$(.+)$")
OPEN_POP_UP = re.compile(r"^ZNMsg\.CreatePopUp\$(.+)$")


def read_banks():
    """The menus of the built banks (the game's working folder holds them)."""
    paths = sorted(glob.glob(os.path.join("Data", "Tweak", "MenuTwk*.xml")))
    if not paths:
        raise AssertionError("no menu banks under %s" % os.path.join(os.getcwd(), "Data", "Tweak"))
    return check_menus.read_menus(paths)


def navigable(menus, name):
    """{item name: item} of the items of the menu that the focus may rest on."""
    return {item.name: item for item in check_menus.menu_items(menus, name)
            if item.cls in check_menus.NAVIGABLE_CLASSES and not item.shown_only and item.name}


def way(items, start, goal):
    """The arrows from the item start to the item goal, as (key, item reached) pairs; None when the
    goal cannot be reached. Leaving a list by Up or Down walks its rows first, so it counts for more."""
    queue = [(0, start, [])]
    best = {start: 0}
    while queue:
        cost, name, keys = heapq.heappop(queue)
        if name == goal:
            return keys
        item = items[name]
        for direction in check_menus.DIRECTIONS:
            target = item.navigate[direction]
            if direction in item.swallows or target not in items:
                continue
            step = 10 if item.cls == "ZNFE_ListControlDesc" and direction in ("Up", "Down") else 1
            if cost + step < best.get(target, 1 << 30):
                best[target] = cost + step
                heapq.heappush(queue, (cost + step, target, keys + [(direction, target)]))
    return None


def pages(menus):
    """The main menu's buttons that open a page of their own or a pop-up with a way Back, as
    (button, the page's data name, whether it is a pop-up), in the order of the menu."""
    found = []
    element, records = menus[MAIN]
    for child in element.findall("ChildrenItems"):
        record = records.get(child.get("href"))
        if record is None or record.tag != "ZNFE_MenuButtonDesc":
            continue
        actions = [action.text or "" for action in record.findall("Messages_Selected")]
        if any(action.startswith("ZNMsg.StartGame") for action in actions):
            continue
        for action in actions:
            for pattern, pop_up in ((CHANGE_MENU, False), (OPEN_POP_UP, True)):
                match = pattern.match(action)
                if not match or match.group(1) not in menus or menus[match.group(1)][0].tag != "ZNFE_MenuDescription":
                    continue
                # A pop-up that only asks (the quit question) has no Back to walk to.
                if pop_up and "Back" not in navigable(menus, match.group(1)):
                    continue
                found.append((check_menus.text_of(record, "ItemName"), match.group(1), pop_up))
    return found


class KeyboardWalkTest(DriveTest):

    def focused(self, game, menu, since):
        """The item the menu's focus rests on, as the game last logged it after the mark."""
        found = [item for shown, item in FOCUS_LINE.findall(game.text()[since:]) if shown == menu]
        return found[-1] if found else None

    def arrow(self, game, menu, key, goal, leaving):
        """Presses the arrow until the focus is on the goal; a press that only moves a list's row is
        pressed again. Fails naming what swallowed it."""
        for _ in range(LONGEST_LIST):
            since = game.mark()
            game.keys(key)
            answered = game.until(lambda: self.focused(game, menu, since) is not None or
                                  ROW_LINE.search(game.text()[since:]) is not None, 60)
            self.assertTrue(answered, "%s: %s on %s is swallowed: no focus on %s and no row moved\n%s" % (
                menu, key, leaving, goal, game.text()[-3000:]))
            now = self.focused(game, menu, since)
            if now is not None:
                self.assertEqual(now, goal, "%s: %s on %s leads to %s, not to %s as the banks say\n%s" % (
                    menu, key, leaving, now, goal, game.text()[-3000:]))
                return
        self.fail("%s: %s on %s never leads on to %s\n%s" % (menu, key, leaving, goal, game.text()[-3000:]))

    def walk_to(self, game, menu, items, start, goal):
        keys = way(items, start, goal)
        self.assertIsNotNone(keys, "%s: %s cannot be reached from %s in the banks" % (menu, goal, start))
        at = start
        for key, target in keys:
            self.arrow(game, menu, key, target, at)
            at = target

    def test_every_page_of_the_main_menu_is_walked_to_back_with_the_keys(self):
        menus = read_banks()
        main_items = navigable(menus, MAIN)
        main_name = check_menus.text_of(menus[MAIN][0], "ItemName")
        walked = pages(menus)
        self.assertGreaterEqual(len(walked), 5, walked)
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(takes_input(main_name)), game.text()[-3000:])
                self.assertIsNotNone(game.window())
                self.assertTrue(game.until(lambda: self.focused(game, main_name, 0) is not None, 60),
                                game.text()[-3000:])
                at = self.focused(game, main_name, 0)
                for button, page, pop_up in walked:
                    # Along the main menu to the page's button, and in.
                    self.walk_to(game, main_name, main_items, at, button)
                    name = check_menus.text_of(menus[page][0], "ItemName")
                    since = game.mark()
                    self.press(game, "Return", takes_input(name), 120)
                    self.assertTrue(game.until(lambda: self.focused(game, name, since) is not None, 60),
                                    "%s opens with no item in focus\n%s" % (page, game.text()[-3000:]))
                    items = navigable(menus, page)
                    self.assertIn("Back", items, page)
                    # From the item it opens on to Back, and out again.
                    self.walk_to(game, name, items, self.focused(game, name, since), "Back")
                    since = game.mark()
                    if pop_up:
                        self.press(game, "Return", closes(page), 120)
                    else:
                        self.press(game, "Return", takes_input(main_name), 120)
                        self.assertTrue(game.wait_for(focus(main_name, button), 60, since), game.text()[-3000:])
                    at = button
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-3000:])


if __name__ == "__main__":
    sys.exit(run_under_x(KeyboardWalkTest, MARKER))
