#!/usr/bin/env python3
"""Input recorded from the built game's real event stream plays back the same.

The game runs under an X server (xvfb-run -a), keys are pressed in its window with xdotool and the
game records every input message its replay store dispatches ("/RECORDINPUT"), saying so in its
log. A second run plays that recording back ("/REPLAYINPUT") with no device input and records
again: both recordings hold the same messages at the same logical times.

Usage: input_replay_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import sys
import tempfile
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_INPUT_REPLAY_UNDER_X"
MENU_READY = "FlowControlService::InitMainMenu done"
REPLAY_DONE = "Input replay finished"
RECORDED_TYPED = "ReplayMessageStoreService: records Input.KeyTyped at "
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
KEYS = ["g", "r", "i", "b", "space", "7"]
# The characters the keys above type.
TYPED = [ord(c) for c in "grib 7"]


def read_recording(path):
    with open(path) as f:
        return [line.split(" ") for line in f.read().splitlines()]


class InputReplayTest(unittest.TestCase):
    program = None

    def test_recorded_keys_replay_at_the_same_logical_times(self):
        with tempfile.TemporaryDirectory() as folder:
            recorded = os.path.join(folder, "recorded.txt")
            replayed = os.path.join(folder, "replayed.txt")

            game = Game(self.program, ARGUMENTS + ["/RECORDINPUT:" + recorded], os.path.join(folder, "record"))
            self.assertTrue(game.wait_for(MENU_READY), game.text()[-4000:])
            self.assertIsNotNone(game.window())
            game.keys(*KEYS, delay_ms=40)
            # The recording is written at the end; the log says when each key's message went in.
            self.assertTrue(game.wait_for_count(RECORDED_TYPED, len(TYPED), 120), game.text()[-4000:])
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

            game = Game(self.program, ARGUMENTS + ["/REPLAYINPUT:" + recorded, "/RECORDINPUT:" + replayed],
                        os.path.join(folder, "replay"))
            self.assertTrue(game.wait_for(REPLAY_DONE), game.text()[-4000:])
            status, text = game.stop()
            self.assertEqual(status, 0, text[-4000:])
            self.assertEqual(read_recording(replayed), lines)


if __name__ == "__main__":
    sys.exit(run_under_x(InputReplayTest, MARKER))
