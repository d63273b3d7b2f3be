#!/usr/bin/env python3
"""The scheme editor opens from the main menu with the keys and goes back with Escape.

The built game runs under an X server (xvfb-run -a); keys are pressed in its window with xdotool
and the game's log names each menu it creates.

Usage: scheme_editor_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool; without them the test passes with a note, except under CI (CI=true),
where it fails.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

MARKER = "BRANTLE_SCHEME_EDITOR_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
EDITOR_OPEN = "Create NEW Menu ZNFE.SchemeBuilderBase (was ZNFE.MainMenu)"
EDITOR_LEFT = "Create NEW Menu ZNFE.MainMenu (was ZNFE.SchemeBuilderBase)"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]


class SchemeEditorTest(unittest.TestCase):
    program = None

    def wait_for(self, game, log, line, seconds=120):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            log.seek(0)
            if line in log.read():
                return True
            if game.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def keys(self, window, *keys):
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=30)
        subprocess.run(["xdotool", "key", "--delay", "300"] + list(keys), check=True, timeout=60)

    def test_the_main_menu_opens_the_editor_and_escape_leaves_it(self):
        with tempfile.TemporaryDirectory() as user, tempfile.TemporaryFile(mode="w+") as log:
            env = dict(os.environ, ZEF_USER_DIR=user, XDG_RUNTIME_DIR=user, ASAN_OPTIONS="detect_leaks=0")
            env.pop("SDL_VIDEODRIVER", None)
            game = subprocess.Popen([self.program] + ARGUMENTS, stdout=log, stderr=subprocess.STDOUT, env=env)
            try:
                self.assertTrue(self.wait_for(game, log, MENU_READY))
                window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(game.pid)],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(window.returncode, 0, window.stderr)
                window_id = window.stdout.split()[0]
                # The first run asks for the language; then down to the schemes and in.
                self.keys(window_id, "Return")
                time.sleep(1)
                self.keys(window_id, "Down", "Return")
                self.assertTrue(self.wait_for(game, log, EDITOR_OPEN, 60))
                # Steps a setting, turns a page and back, then leaves.
                self.keys(window_id, "Right", "Down", "Left", "Escape")
                self.assertTrue(self.wait_for(game, log, EDITOR_LEFT, 60))
            finally:
                game.send_signal(signal.SIGINT)
                try:
                    status = game.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    game.kill()
                    status = game.wait()
            log.seek(0)
            self.assertEqual(status, 0, log.read()[-4000:])


def main():
    program = os.path.abspath(sys.argv[1])
    tools = [shutil.which(t) for t in ("xvfb-run", "xdotool")]
    if os.environ.get(MARKER) is None:
        if None in tools:
            if os.environ.get("CI") == "true":
                print("xvfb-run and xdotool are needed under CI")
                return 1
            print("not run: xvfb-run or xdotool is not installed")
            return 0
        env = dict(os.environ, **{MARKER: "1"})
        return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 800x600x24 -nolisten tcp", sys.executable,
                                os.path.abspath(__file__), program], env=env)
    SchemeEditorTest.program = program
    result = unittest.main(argv=sys.argv[:1], exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
