#!/usr/bin/env python3
"""The window's size: the user's /W and /H win over Default.cfg's, and a size chosen in the sound
and video menu is kept across a restart; the menu is built again in place for the new size, its
items shown at once.

The built game runs under an X server larger than the sizes asked for; keys are pressed in its
window with xdotool, each once the game's log says what the key needs (the menu that takes input,
the item in focus, the display changed), and xdotool measures the game's windows.

Usage: display_size_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import subprocess
import sys
import tempfile

from game_under_x import DriveTest, Game, focus, run_under_x, takes_input, window_size

MARKER = "BRANTLE_DISPLAY_SIZE_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
MAIN_TAKES_INPUT = takes_input("MainMenu")
BACK_AT_MAIN = "Create NEW Menu ZNFE.MainMenu (was ZNFE.SoundAndVideo)"
CHOSEN_SIZE = "The display becomes 1024x768 windowed"
PAGE_AGAIN = "Create NEW Menu ZNFE.SoundAndVideo (was )"
SPRINGS_IN = "FE item Sfx comes in (in_springx)"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT", "/NOSOUND"]


def window_sizes(game):
    """The sizes of the game's visible windows now."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(game.process.pid)],
                           capture_output=True, text=True, timeout=30)
    return [size for size in (window_size(w) for w in found.stdout.split()) if size is not None]


def wait_for_window(game, size, seconds=60):
    """Whether a window of the game has the size within the time."""
    return game.until(lambda: size in window_sizes(game), seconds, every=0.2)


def windows_seen(game):
    """What a failed wait for a window shows: the game's windows, every visible window, whether the
    game still runs and the end of its log."""
    every = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""], capture_output=True, text=True,
                           timeout=30).stdout.split()
    return "the game's windows %s; all visible windows %s; exit status %s\n%s" % (
        window_sizes(game), [(w, window_size(w)) for w in every], game.process.poll(), game.text()[-3000:])


def save_path(folder):
    for root, _, files in os.walk(folder):
        if "SaveGame.zef" in files:
            return os.path.join(root, "SaveGame.zef")
    return None


class DisplaySizeTest(DriveTest):
    def test_the_users_size_wins_over_default_cfg(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ["/W:1280", "/H:1024"] + ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(MENU_READY), game.text()[-3000:])
                self.assertTrue(wait_for_window(game, (1280, 1024)), windows_seen(game))
                self.assertNotIn((800, 600), window_sizes(game))
            finally:
                game.stop()

    def test_a_size_chosen_in_the_menu_is_kept_after_a_restart(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.wait_for(MENU_READY), game.text()[-3000:])
                self.assertTrue(wait_for_window(game, (800, 600)), windows_seen(game))
                # One language's texts: the first run asks for none.
                self.assertTrue(game.wait_for(takes_input("MainMenu")), game.text()[-3000:])
                # Down past the LAN game, the schemes and the tips to the controls; right to the sound.
                self.walk(game, *[("Down", focus("MainMenu", item)) for item in ("Lan", "Schemes", "Tips", "Controls")])
                since = game.mark()
                self.walk(game, ("Right", focus("MainMenu", "Sound")), ("Return", takes_input("SoundAndVideo")))
                # Opened from the main menu, its options spring in.
                self.assertIn(SPRINGS_IN, game.text()[since:])
                # Four rows of sound, then the window size: the next size after 800 x 600.
                self.walk(game, *[("Down", focus("SoundAndVideo", item))
                                  for item in ("Music", "Ambient", "Output", "WindowSize")])
                since = game.mark()
                self.press(game, "Return", CHOSEN_SIZE, 120)
                self.assertTrue(wait_for_window(game, (1024, 768)), windows_seen(game))
                # The page is built again in place for the new window: at once, none of its items
                # coming in, with the window size still in focus.
                self.assertTrue(game.wait_for(PAGE_AGAIN, 120, since), game.text()[-3000:])
                again = game.text().index(PAGE_AGAIN, since)
                self.assertTrue(game.wait_for(focus("SoundAndVideo", "WindowSize"), 120, again), game.text()[-3000:])
                self.assertTrue(game.wait_for(takes_input("SoundAndVideo"), 120, again), game.text()[-3000:])
                self.assertNotRegex(game.text()[again:], r"FE item \w+ comes in")
                # Past full screen to accept, which writes the save game.
                self.walk(game, ("Down", focus("SoundAndVideo", "FullScreen")),
                          ("Down", focus("SoundAndVideo", "Accept")))
                since = game.mark()
                self.press(game, "Return", MAIN_TAKES_INPUT, 120)
                self.assertIn(BACK_AT_MAIN, game.text()[since:])
            finally:
                status, text = game.stop()
            self.assertEqual(status, 0, text[-3000:])
            self.assertIsNotNone(save_path(user))

            again = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(again.wait_for(CHOSEN_SIZE), again.text()[-3000:])
                self.assertTrue(again.wait_for(MENU_READY), again.text()[-3000:])
                self.assertTrue(wait_for_window(again, (1024, 768)), windows_seen(again))
            finally:
                again.stop()

            # The user's switch still wins over the saved choice.
            third = Game(self.program, ["/W:640", "/H:480"] + ARGUMENTS, user)
            try:
                self.assertTrue(third.wait_for(MENU_READY), third.text()[-3000:])
                self.assertTrue(wait_for_window(third, (640, 480)), windows_seen(third))
                self.assertNotIn(CHOSEN_SIZE, third.text())
            finally:
                third.stop()


if __name__ == "__main__":
    sys.exit(run_under_x(DisplaySizeTest, MARKER, screen="1600x1200x24"))
