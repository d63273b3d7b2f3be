#!/usr/bin/env python3
"""Two copies of the game on this machine meet through the internet lobby and play a turn together.

The matchmaking service is the project's stand-in (tools/matchstandin) in front of a real chat
server (Debian's ngircd), both on free loopback ports; each copy's settings file points it there.
The host starts with "/HOST": it connects, enters the title room and waits on the host-game menu,
whose Host creates the game (a staging room, reported to the stand-in), named after the host's
nick. The guest starts with "/JOIN" and that name: it finds the game in the listing, joins the
staging room, and the join handshake gives each the other's address. Both link, choose their team,
the host starts, and the first turn's records agree on both machines.

The test waits only on lines the games write; the teams are made as the LAN match test makes them.

Usage: online_match_test.py PROGRAM [TEST...]   (run in the build folder that holds the built Data)
Needs xvfb-run, xdotool and ngircd (see game_under_x.py); without ngircd it passes with a note.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile

import lan_match_test as lan
from game_under_x import Game, run_under_x, until

MARKER = "BRANTLE_ONLINE_MATCH_UNDER_X"
STAND_IN = os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "tools", "matchstandin", "matchstandin.py")
SETTING = "SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def arguments(role, nick, game):
    return lan.QUIET + [role, "/GAME:" + game, "/NAME:" + nick, "/NET_LOG"]


class OnlineMatchTest(lan.LanMatchTest):
    def setUp(self):
        self.chat_server = shutil.which("ngircd") or next(
            (p for p in ("/usr/sbin/ngircd", "/usr/bin/ngircd") if os.path.exists(p)), None)
        if self.chat_server is None:
            self.skipTest("ngircd is not installed")
        super().setUp()
        self.service = tempfile.TemporaryDirectory()
        self.processes = []
        chat_port = free_port()
        folder = self.service.name
        os.makedirs(os.path.join(folder, "include"))
        config = os.path.join(folder, "ngircd.conf")
        with open(config, "w", encoding="utf-8") as out:
            out.write("[Global]\nName = chat.test\nInfo = Brantle test chat server\nAdminInfo1 = tests\n"
                      "AdminInfo2 = tests\nAdminEMail = tests@chat.test\nListen = 127.0.0.1\nPorts = %d\n"
                      "MotdPhrase = test server\nPidFile = %s/ngircd.pid\n[Limits]\nMaxNickLength = 30\n"
                      "MaxConnectionsIP = 0\n[Options]\nPAM = no\nIdent = no\nDNS = no\nIncludeDir = %s/include\n"
                      % (chat_port, folder, folder))
        with open(os.path.join(folder, "ngircd.log"), "w", encoding="utf-8") as log:
            self.processes.append(subprocess.Popen([self.chat_server, "--nodaemon", "--config", config],
                                                   stdout=log, stderr=subprocess.STDOUT))
        self.assertTrue(until(lambda: self.accepts(chat_port), 30), "ngircd did not take connections")
        stand_in_log = open(os.path.join(folder, "standin.log"), "w", encoding="utf-8")
        self.addCleanup(stand_in_log.close)
        stand_in = subprocess.Popen([sys.executable, "-u", STAND_IN, "--chat-server", "127.0.0.1:%d" % chat_port,
                                     "--report-port", "0", "--master-port", "0", "--chat-port", "0"],
                                    stdout=subprocess.PIPE, stderr=stand_in_log, text=True)
        self.processes.append(stand_in)
        # "ready <report port> <master port> <chat port>" once it listens.
        ready = stand_in.stdout.readline().split()
        self.assertEqual(len(ready), 4, ready)
        self.assertEqual(ready[0], "ready", ready)
        report, master, chat = ready[1:]
        for user in self.users.values():
            with open(os.path.join(user, "settings.conf"), "w", encoding="utf-8") as out:
                for name, value in (("AvailabilityHost", "127.0.0.1"), ("AvailabilityPort", report),
                                    ("ReportHost", "127.0.0.1"), ("ReportPort", report),
                                    ("MasterHost", "127.0.0.1"), ("MasterPort", master),
                                    ("ChatHost", "127.0.0.1"), ("ChatPort", chat)):
                    out.write("%s%s = %s\n" % (SETTING, name, value))

    def tearDown(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            if process.stdout is not None:
                process.stdout.close()
        self.service.cleanup()
        super().tearDown()

    @staticmethod
    def accepts(port):
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return True
        except OSError:
            return False

    # The LAN match test's own matches are not run here.
    test_two_games_on_one_machine_play_three_turns_in_lock_step = None
    test_a_bank_one_unit_apart_is_caught_at_the_first_turn_end_on_both_machines = None

    def test_two_games_meet_through_the_internet_lobby_and_agree_at_the_first_turn_end(self):
        self.make_teams()
        # The games' link takes a port of this run's own.
        lan.data_folder(self.data, {}, self.port)
        try:
            host = Game(self.program, arguments("/HOST", lan.HOST_NICK, lan.GAME_TITLE), self.users["host"],
                        cwd=self.data)
            self.games.append(host)
            self.step(host, "Menu HostGame takes input")
            self.press_until(host, ["Return"], "Menu GameLobby takes input")
            self.step(host, "XOnlineChannel<local>[game~%s]::SignalOnLine : online" % lan.HOST_NICK)
            host_team = self.choose_team(host, lan.HOST_NICK)
            # Hosted from the title room, the game is named after the host's nick.
            guest = Game(self.program, arguments("/JOIN", lan.GUEST_NICK, lan.HOST_NICK), self.users["guest"],
                         cwd=self.data)
            self.games.append(guest)
            self.step(guest, "Join success received and it's replying to our request.")
            self.step(guest, "Menu GameLobby takes input")
            self.step(guest, "XOnlineChannel<local>[game~%s]::SignalOnLine : online" % lan.GUEST_NICK)
            guest_team = self.choose_team(guest, lan.GUEST_NICK)
            self.step(host, "Adding team %s for player %s" % (guest_team, lan.GUEST_NICK))
            self.step(host, "Ready status for %s is now 1" % lan.GUEST_NICK)
            since = host.mark()
            host.keys("Down", "Down", "Down", "Down", "Return")
            self.step(host, "NetService::ProcessMessage g_MsgNetBeginGame", since)
            playing = host if self.team_in_turn(host, 1) == host_team else guest
            self.turn_clock_started(playing, 1)
            playing.keys("space")
            for game in (host, guest):
                self.assertTrue(game.wait_for_count_matching(lan.AGREED, 1, lan.TURN_WAIT), game.text()[-6000:])
            played = [host.text(), guest.text()]
        finally:
            self.stop_games()
        for text in played:
            for failure in lan.FAILURES:
                self.assertNotIn(failure, text, text[-6000:])
        self.assertEqual(lan.turn_ends(played[0])[:1], lan.turn_ends(played[1])[:1])


if __name__ == "__main__":
    sys.exit(run_under_x(OnlineMatchTest, MARKER))
