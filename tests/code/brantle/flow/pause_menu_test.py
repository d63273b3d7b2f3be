#!/usr/bin/env python3
"""Escape in a match opens the pause menu, whose quit asks first and then leaves the program.

The built game starts a match at once ("/NOFRONTEND") under an X server (xvfb-run -a); keys are
pressed in its window with xdotool and the game's log names each pop-up it creates. Without a front
end to go back to, quitting the match quits the program, which ends by itself.

Usage: pause_menu_test.py PROGRAM   (run in the build folder that holds the built Data)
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

MARKER = "BRANTLE_PAUSE_MENU_UNDER_X"
TURN_STARTED = "takes its turn"
PAUSE_OPEN = "Create NEW Menu ZNFEP.Pause"
QUESTION_OPEN = "Create NEW Menu ZNFEP.ConfirmQuit"
ARGUMENTS = ["/NOFRONTEND", "/NOLOGOMOVIE", "/NOMOVIES", "/NOSOUND"]


class PauseMenuTest(unittest.TestCase):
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

    def test_escape_pauses_and_the_menus_quit_leaves_the_program(self):
        with tempfile.TemporaryDirectory() as user, tempfile.TemporaryFile(mode="w+") as log:
            env = dict(os.environ, ZEF_USER_DIR=user, XDG_RUNTIME_DIR=user, ASAN_OPTIONS="detect_leaks=0")
            env.pop("SDL_VIDEODRIVER", None)
            game = subprocess.Popen([self.program] + ARGUMENTS, stdout=log, stderr=subprocess.STDOUT, env=env)
            status = None
            try:
                self.assertTrue(self.wait_for(game, log, TURN_STARTED))
                window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(game.pid)],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(window.returncode, 0, window.stderr)
                window_id = window.stdout.split()[0]
                self.keys(window_id, "Escape")
                self.assertTrue(self.wait_for(game, log, PAUSE_OPEN, 60))
                # Continue, quit: down to quit and in; the question starts on no, down to yes.
                time.sleep(1)
                self.keys(window_id, "Down", "Return")
                self.assertTrue(self.wait_for(game, log, QUESTION_OPEN, 60))
                time.sleep(1)
                self.keys(window_id, "Down", "Return")
                status = game.wait(timeout=120)
            except subprocess.TimeoutExpired:
                pass
            finally:
                if status is None:
                    game.send_signal(signal.SIGINT)
                    try:
                        game.wait(timeout=60)
                    except subprocess.TimeoutExpired:
                        game.kill()
                        game.wait()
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
    PauseMenuTest.program = program
    result = unittest.main(argv=sys.argv[:1], exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
