#!/usr/bin/env python3
"""Two copies of the game on this machine play a LAN match together for three turns, in lock step.

Each copy runs under the test's X server with user folders of its own. A fresh user has no team to
bring into a lobby, so each first makes one in the barracks with the keys (the host takes the
proposed name, the guest types one: a lobby refuses a second team of a name). Then one copy
hosts the game "Castle" from the command line ("/LAN /HOST"), the other finds and joins it by
itself ("/LAN /JOIN"); both choose their team in the lobby, the host starts, and the match runs:
the host's player fires in its team's first turn (its keys go to the guest's machine as recorded
input);
after that every turn ends when its time runs out. Both run with "/NET_LOG".

Not yet run by CTest: the match still stops now and then at the hand-over between two turns (each
copy waits for the other), so run it by hand while that is being mended.

The test waits only on lines the games write. It passes when both machines have ended the same
three turns at the same logical times (the lines each machine writes at a turn end), nothing
aborted or replayed the round, and each machine's network debug log is in its user's state
folder in the log's own line format.

Usage: lan_match_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import re
import sys
import tempfile
import unittest

from game_under_x import Game, run_under_x

MARKER = "BRANTLE_LAN_MATCH_UNDER_X"
QUIET = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
GAME_TITLE = "Castle"
HOST_NICK = "anna"
GUEST_NICK = "bert"
# The guest names its team (the host takes the proposal, "Team 1"): the name shows in the log as
# the game read the keys.
GUEST_TEAM = "Berts"
TURNS = 3
WAIT = 240  # seconds for one step, on a busy machine with the sanitizers

# Each machine's record of the match at each turn end: machines in lock step write the same ones.
TURN_END = re.compile(r"Turn-end record of turn (\d+): ([^\r\n]*)")
# Each machine compares its record with the other's.
AGREED = re.compile(r"Turn-end records agree at turn \d+ with ")
# The network debug log's line of the match rules at each turn end, stamped with the logical time.
NET_TURN_END = re.compile(r"\[(\d+)\] GameLogicService\.cpp\(\d+\):\t\tMsgTurnEnded")
# The host's shot, as each machine's match rules count it: the guest's only from the host's keys.
SHOT = "StatsCollectorService: shot fired by Grib "
# What must never show: a network error, a round replayed, a match left.
FAILURES = ("Net.Error.", "Replay round because", "Turn-end records differ", "Game ABORTED", "GS.Error.")
# A timed line of the network debug log: "[<time>] <file>(<line>):" and the text.
NET_LOG_LINE = re.compile(r"^\[(\d+|-)\] [A-Za-z0-9_]+\.cpp\(\d+\):\t")


def arguments(role, nick):
    return QUIET + ["/LAN", role, "/GAME:" + GAME_TITLE, "/NAME:" + nick, "/NET_LOG"]


def turn_ends(text):
    """What each machine wrote at its turn ends, in order."""
    return TURN_END.findall(text)


def net_logs(user):
    """The network debug logs under the user's folders."""
    found = []
    for root, _, files in os.walk(user):
        found += [os.path.join(root, name) for name in files if name.startswith("Net_") and name.endswith(".log")]
    return found


class LanMatchTest(unittest.TestCase):
    program = None

    def step(self, game, line, since=0, seconds=WAIT):
        """Waits for the line in the game's log after the mark; fails with the log's end."""
        self.assertTrue(game.wait_for(line, seconds, since), "no '%s' in:\n%s" % (line, game.text()[-4000:]))

    def press_until(self, game, keys, line, tries=3):
        """Presses the keys until the line shows (a key pressed while a menu rebuilds is lost)."""
        for _ in range(tries):
            since = game.mark()
            game.keys(*keys)
            if game.wait_for(line, 30, since):
                return
        self.fail("no '%s' after %s in:\n%s" % (line, keys, game.text()[-4000:]))

    def make_team(self, user, typed_name=None):
        """A human team in the user's barracks, saved in the user's save game."""
        game = Game(self.program, QUIET, user)
        try:
            self.step(game, "Menu SelectLanguage takes input")
            game.keys("Return")
            self.step(game, "Menu MainMenu takes input")
            # Down to the LAN game, right to the teams; a new team played by a person.
            game.keys("Down", "Right", "Return")
            self.step(game, "Menu Barracks takes input")
            self.press_until(game, ["Return"], "Menu NewTeamControl takes input")
            self.press_until(game, ["Return"], "Menu Team Options Menu takes input")
            # The editor opens on the first Grib's name: down past the other five and the page
            # turn to accept, which asks for the team's name; the pop-up opens on the name, whose
            # proposal the first typed letter replaces, and Return accepts it.
            since = game.mark()
            game.keys(*["Down"] * 7, "Return")
            self.step(game, "Menu NewTeamName takes input", since)
            since = game.mark()
            game.keys(*(list(typed_name or "")), "Return")
            self.step(game, "Create NEW Menu ZNFE.Barracks (was ZNFE.TeamOptions)", since)
        finally:
            status, text = game.stop()
        self.assertEqual(status, 0, text[-4000:])

    def choose_team(self, game, nick):
        """In the lobby, once this machine is linked: the team row opens the picker, whose one row
        is the user's team. The team's name as the host added it."""
        self.press_until(game, ["Return"], "Menu SelectTeam takes input")
        since = game.mark()
        game.keys("Return")
        self.step(game, "GameBrowser::AddTeam() - asking host to add team ", since)
        team = re.search(r"asking host to add team ([^\r\n]+)", game.text()[since:]).group(1)
        self.step(game, "Adding team %s for player %s" % (team, nick), since)
        return team

    def test_two_games_on_one_machine_play_three_turns_in_lock_step(self):
        with tempfile.TemporaryDirectory() as host_user, tempfile.TemporaryDirectory() as guest_user:
            self.make_team(host_user)
            self.make_team(guest_user, GUEST_TEAM)
            host = Game(self.program, arguments("/HOST", HOST_NICK), host_user)
            guest = None
            try:
                # The host's lobby, with the host linked to its own game.
                self.step(host, "Menu GameLobby takes input")
                self.step(host, "XOnlineChannel<local>[game~%s]::SignalOnLine : online" % HOST_NICK)
                host_team = self.choose_team(host, HOST_NICK)
                guest = Game(self.program, arguments("/JOIN", GUEST_NICK), guest_user)
                self.step(guest, "Entry to game accepted.")
                self.step(guest, "Menu GameLobby takes input")
                self.step(guest, "XOnlineChannel<local>[game~%s]::SignalOnLine : online" % GUEST_NICK)
                guest_team = self.choose_team(guest, GUEST_NICK)
                # The host learns the guest's team and readiness; then its start opens.
                self.step(host, "Adding team %s for player %s" % (guest_team, GUEST_NICK))
                self.step(host, "Ready status for %s is now 1" % GUEST_NICK)
                # The host's highlight is on its team's row: down past the guest's nick and team
                # rows, out of the list to ready, then start.
                since = host.mark()
                host.keys("Down", "Down", "Down", "Down", "Return")
                self.step(host, "NetService::ProcessMessage g_MsgNetBeginGame", since)
                # The host's player fires in its team's first turn (the first or the second turn of
                # the match, as the match draws), once the hot seat's count is over.
                self.step(host, "Currently active team : ")
                first_team = re.search(r"Currently active team : ([^\r\n]+)", host.text()).group(1)
                turn = 1 if first_team == host_team else 2
                self.assertTrue(host.wait_for_count("TimerLogicEntity MsgStartTurn", turn, WAIT), host.text()[-6000:])
                host.keys("space")
                for game in (host, guest):
                    self.assertTrue(game.wait_for_count_matching(AGREED, TURNS, 900), game.text()[-6000:])
                # What they wrote while they played together (stopping one aborts the other's game).
                played = [host.text(), guest.text()]
            finally:
                host_status, host_text = host.stop()
                guest_status, guest_text = guest.stop() if guest is not None else (0, "")
            for text in played:
                for failure in FAILURES:
                    self.assertNotIn(failure, text, text[-6000:])
                self.assertIn(SHOT, text, text[-6000:])
            self.assertEqual(turn_ends(played[0])[:TURNS], turn_ends(played[1])[:TURNS])
            for user in (host_user, guest_user):
                logs = net_logs(user)
                self.assertEqual(len(logs), 1, logs)
                self.assertTrue(logs[0].startswith(os.path.join(user, "")), logs)
                with open(logs[0], "rb") as log:
                    lines = log.read().decode("utf-8", "replace").split("\r\n")
                self.assertIn("NetworkDebugService::Initialize", lines[0])
                timed = [line for line in lines if NET_LOG_LINE.match(line)]
                self.assertGreater(len(timed), 10, lines[:20])
                self.assertGreaterEqual(len(NET_TURN_END.findall("\n".join(lines))), TURNS, lines[-40:])
            self.assertEqual(host_status, 0, host_text[-4000:])
            self.assertEqual(guest_status, 0, guest_text[-4000:])


if __name__ == "__main__":
    sys.exit(run_under_x(LanMatchTest, MARKER))
