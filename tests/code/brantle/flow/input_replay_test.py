#!/usr/bin/env python3
"""Input recorded from the built game's real event stream plays back the same.

The game runs under an X server (xvfb-run -a), keys are pressed in its window with xdotool and the
game records every input message its replay store dispatches ("/RECORDINPUT"). A second run plays
that recording back ("/REPLAYINPUT") with no device input and records again: both recordings hold
the same messages at the same logical times.

Usage: input_replay_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool; without them the test is skipped, except under CI (CI=true), where it
fails.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

MARKER = "BRANTLE_INPUT_REPLAY_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
REPLAY_DONE = "Input replay finished"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
KEYS = ["g", "r", "i", "b", "space", "7"]
# The characters the keys above type.
TYPED = [ord(c) for c in "grib 7"]


class Game:
    """The game on the test's X server, with its own user folders; its log in a file."""

    def __init__(self, program, arguments, user):
        env = dict(os.environ, ZEF_USER_DIR=user, XDG_RUNTIME_DIR=user, ASAN_OPTIONS="detect_leaks=0")
        env.pop("SDL_VIDEODRIVER", None)
        self.log = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen([program] + ARGUMENTS + arguments, stdout=self.log,
                                        stderr=subprocess.STDOUT, env=env)

    def close(self):
        self.log.close()

    def text(self):
        self.log.seek(0)
        return self.log.read()

    def wait_for(self, line, seconds=120):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if line in self.text():
                return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def stop(self):
        # An interrupt ends the game as closing its window does; the recording is saved then.
        self.process.send_signal(signal.SIGINT)
        try:
            status = self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        text = self.text()
        self.close()
        return status, text


def read_recording(path):
    with open(path) as f:
        return [line.split(" ") for line in f.read().splitlines()]


class InputReplayTest(unittest.TestCase):
    program = None

    def test_recorded_keys_replay_at_the_same_logical_times(self):
        with tempfile.TemporaryDirectory() as folder:
            recorded = os.path.join(folder, "recorded.txt")
            replayed = os.path.join(folder, "replayed.txt")

            game = Game(self.program, ["/RECORDINPUT:" + recorded], os.path.join(folder, "record"))
            self.assertTrue(game.wait_for(MENU_READY), game.text()[-4000:])
            window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                     str(game.process.pid)], capture_output=True, text=True, timeout=60)
            self.assertEqual(window.returncode, 0, window.stderr)
            window_id = window.stdout.split()[0]
            subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True, timeout=30)
            subprocess.run(["xdotool", "key", "--delay", "40"] + KEYS, check=True, timeout=30)
            # The last keys reach their logic tick: the recording is written at the end, so there is
            # nothing to watch; a loaded machine drawing the menus can take seconds for a few frames.
            time.sleep(3)
            status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])

            lines = read_recording(recorded)
            typed = [int(f[4]) for f in lines if f[3] == "Input.KeyTyped"]
            self.assertEqual(typed, TYPED, lines)
            times = [int(f[1]) for f in lines]
            self.assertEqual(times, sorted(times))
            self.assertTrue(all(t % 10 == 0 for t in times), times)
            # Every key's message belongs to the main menu's phase entry.
            self.assertEqual(len({f[0] for f in lines}), 1, lines)

            game = Game(self.program, ["/REPLAYINPUT:" + recorded, "/RECORDINPUT:" + replayed],
                        os.path.join(folder, "replay"))
            self.assertTrue(game.wait_for(REPLAY_DONE), game.text()[-4000:])
            status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            self.assertEqual(read_recording(replayed), lines)


def main():
    program = os.path.abspath(sys.argv[1])
    tools = [shutil.which(t) for t in ("xvfb-run", "xdotool")]
    if os.environ.get(MARKER) is None:
        if None in tools:
            if os.environ.get("CI") == "true":
                print("xvfb-run and xdotool are needed under CI")
                return 1
            print("skipped: xvfb-run or xdotool is not installed")
            return 0
        env = dict(os.environ, **{MARKER: "1"})
        return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 800x600x24 -nolisten tcp", sys.executable,
                                os.path.abspath(__file__), program], env=env)
    InputReplayTest.program = program
    result = unittest.main(argv=sys.argv[:1], exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
