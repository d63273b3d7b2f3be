#!/usr/bin/env python3
"""The command line hosts a LAN game by itself: /LAN with /HOST and /GAME opens the game's lobby.

The built game starts under an X server with the nick and the game's title on its command line;
without a key pressed it checks its nick with the network, hosts the game under that title and
shows the game's lobby. It runs from a data folder of its own whose games take a free port, so
two runs on one machine never meet.

Usage: lan_host_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import sys
import tempfile
import unittest

from game_under_x import Game, run_under_x
from lan_match_test import data_folder, free_lan_port

MARKER = "BRANTLE_LAN_HOST_UNDER_X"
LAN_CHOSEN = "Hosting or joining a game on the LAN"
AUTO_HOST = "m_bHost = true"
# A run's own game title and nick: every copy of the game on the machine hears the LAN lobby.
RUN = "%04d" % (os.getpid() % 10000)
TITLE = "m_sGameName = Castle" + RUN
LOBBY_OPEN = "Create NEW Menu ZNNET.GameLobby"
ARGUMENTS = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT", "/LAN", "/HOST", "/GAME:Castle" + RUN, "/NAME:anna" + RUN]


class LanHostTest(unittest.TestCase):
    program = None

    def test_the_command_line_hosts_a_lan_game(self):
        with tempfile.TemporaryDirectory() as user, tempfile.TemporaryDirectory() as data:
            data_folder(data, {}, free_lan_port())
            game = Game(self.program, ARGUMENTS, user, cwd=data)
            try:
                self.assertTrue(game.wait_for(LAN_CHOSEN), game.text()[-3000:])
                self.assertTrue(game.wait_for(LOBBY_OPEN, 120), game.text()[-3000:])
                text = game.text()
                self.assertIn(AUTO_HOST, text)
                self.assertIn(TITLE, text)
                self.assertNotIn("GS.Error.", text)
            finally:
                game.stop()


if __name__ == "__main__":
    sys.exit(run_under_x(LanHostTest, MARKER))
