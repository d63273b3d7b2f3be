#!/usr/bin/env python3
"""Two copies of the game on this machine play a LAN match together, in lock step.

Each copy runs under the test's X server with user folders of its own, fresh for each match. A
fresh user has no team to bring into a lobby, so each first makes one in the barracks with the
keys (the host takes the proposed name, the guest types one: a lobby refuses a second team of a
name). Then one copy hosts the game "Castle" from the command line ("/LAN /HOST"), the other finds and
joins it by itself ("/LAN /JOIN"); both choose their team in the lobby, the host starts, and the
match runs. In every turn the player whose team is in turn fires at once (its keys reach the
other machine as recorded input), so each turn ends a few seconds after its shot. Both run with
"/NET_LOG".

The matches:
- Three turns in lock step, both machines running from a data folder whose schemes drop a crate
  at every turn's end, so each hand-over between two turns waits for a crate to land (the
  following machine runs on to the next turn's start, which it may lead): both machines end the
  same three turns with the same records, each finds the other's record the same, nothing aborts
  or replays the round. The guest runs at ten frames a second ("/MAXFPS:10") with the free camera
  allowed ("/MANUALCAMERA"). The player in turn walks a step and fires. Every hand-over, from a
  turn's end to the next turn clock's start (a crate falls, the hot seat's "Get ready!" runs), takes
  the time the game's clock says on both machines, within a second: each machine logs the
  hand-over's ends with its logic time, its wall time and the frame time its clock dropped (a
  frame longer than the longest step the clock makes, on a busy machine), so the wait the
  network adds is what is measured, not how fast the machine is. While the host's team
  plays, the guest's person presses the aiming keys and every camera and spectator key (the camera
  keys, the spectator's moves, overview, reset and local view, the free camera's key) and moves the
  mouse: that machine only watches and those keys are its own view, so no Grib's aim moves on
  either machine and no record differs (every Grib's weapon angle stays as it was).
- The guest runs from a data folder whose Local bank gives the first Grib a weapon fuse one more
  than the host's: the first turn end finds it on both machines, each names the field, and both
  replay the round instead of playing on apart: each shows the screen before the round with the
  reason over it, and goes on from there to the lobby.

Each match runs from data folders of its own whose games meet on a free port, so two runs on one
machine never hear each other. Afterwards each machine's network debug log is in its user's state
folder, every line in the log's own format.

The test waits only on lines the games write.

Usage: lan_match_test.py PROGRAM [TEST...]   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import re
import shutil
import socket
import sys
import tempfile
import unittest

from game_under_x import SMALL_WINDOW, Game, run_under_x

MARKER = "BRANTLE_LAN_MATCH_UNDER_X"
QUIET = ["/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"] + SMALL_WINDOW
# Every copy of the game on the machine hears the LAN lobby: a run's own game title and nicks keep a
# copy left over from another run (or another tree's tests) from taking the name first.
RUN = "%04d" % (os.getpid() % 10000)
GAME_TITLE = "Castle" + RUN
HOST_NICK = "anna" + RUN
GUEST_NICK = "bert" + RUN
# A second guest, for the match that goes on when one of three leaves.
THIRD_NICK = "cleo" + RUN
THIRD_TEAM = "Cleos"
# The guest names its team (the host takes the proposal, "Team 1"): the name shows in the log as
# the game read the keys.
GUEST_TEAM = "Berts"
TURNS = 3
WAIT = 240  # seconds for one step, on a busy machine with the sanitizers
TURN_WAIT = 300  # seconds for one turn to end, from its start to the records compared

# Each machine's record of the match at each turn end: machines in lock step write the same ones.
TURN_END = re.compile(r"Turn-end record of turn (\d+): ([^\r\n]*)")
# Each machine compares its record with the other's.
AGREED = re.compile(r"Turn-end records agree at turn \d+ with ")
# The network debug log's line of the match rules at each turn end, stamped with the logical time.
NET_TURN_END = re.compile(r"\[(\d+)\] GameLogicService\.cpp\(\d+\):\t\tMsgTurnEnded")
# A shot, as each machine's match rules count it.
SHOT = "StatsCollectorService: shot fired by Grib "
# A crate the match rules drop.
CRATE = "GameLogicService::CreateRandomCrate"
# The team in turn, once a turn; then the turn's clock starts (the hot seat is over).
ACTIVE_TEAM = re.compile(r"Currently active team : ([^\r\n]+)")
TURN_CLOCK = "TimerLogicEntity MsgStartTurn"
# Each machine's hand-over from a turn's end to the next turn clock's start, as it logged both ends.
HAND_OVER = re.compile(r"NetService : (turn ended|turn clock started) at logic (\d+) ms, wall (\d+) ms, "
                       r"frame time dropped (\d+) ms")
HAND_OVER_SLACK_MS = 1000
# The throttle's stops and starts; at a turn clock's start a follower waits there for the leader.
THROTTLE = re.compile(r"NetThrottle: (stalled|runs again) at logic (\d+) ms, wall (\d+) ms")
CLOCK_OR_THROTTLE = re.compile(HAND_OVER.pattern + "|" + THROTTLE.pattern)
# A guest gone from the match: the others are told in the chat, each machine ends the gone
# player's turn at the time the host gave, and the next turn starts.
LEFT = "Chat notice: %s has left."
GONE_TURN_END = re.compile(r"NetService : the turn of (\w+), who has gone, ends at (\d+) ")
# What must never show in a match in lock step: a network error, a round replayed, a match left.
FAILURES = ("Net.Error.", "Replay round because", "Turn-end records differ", "Game ABORTED", "GS.Error.")
# The network debug log: "[<time>] <file>(<line>):<tab>" and the text, or "[-] " for an untimed
# line; the file's name without a folder.
NET_LOG_LINE = re.compile(r"^\[(\d+|-)\] [A-Za-z0-9_.]+\.(cpp|h)\(\d+\):\t")
# It opens with its start and the time it started, both timed.
NET_LOG_START = r"^\[\d+\] NetworkDebugService\.cpp\(\d+\):\t\t"
NET_LOG_FIRST = re.compile(NET_LOG_START + r"NetworkDebugService::Initialize$")
NET_LOG_SECOND = re.compile(NET_LOG_START + r"Run at: \d\d:\d\d:\d\d on \d\d/\d\d/\d{4}\n$")
# A Grib's values in a record, in their order; the weapon angle is the sixteenth.
GRIB_ENTRIES = re.compile(r" (grib\d+)=([^ ]+)")
WEAPON_ANGLE = 15
# The guest's one-unit change: the first Grib record's weapon fuse in the Local bank.
LOCAL_BANK = os.path.join("Data", "Tweak", "Local.xml")
FIRST_GRIB_FUSE = re.compile(r"(<GribDataContainer id='Grib\.Data00-0'>.*?<WeaponFuse>)(\d+)(</WeaponFuse>)", re.S)
FUSE_DIFFERS = re.compile(r"Turn-end records differ at turn 1 with (\w+): field GribCheck\[0\]\.WeaponFuse is (\d+) "
                          r"here and (\d+) there")
REPLAYED = re.compile(r"Replay round because +: Net\.Error\.TurnEndValFailed")
# The match left for the screen the game shows before a replayed round: the data holds it, so it is
# built; the reason pops up over it; from there the lobby.
BEFORE_REPLAY = "Create NEW Menu ZNNET.PreRound"
REPLAY_REASON = "FrontEndService: ZNFEP.DisplayError Net.Error.TurnEndValFailed"
PRE_ROUND_READY = "Menu PreRound takes input"
REASON_READY = "Menu DisplayError takes input"
REASON_CLOSED = "Pop-up ZNFEP.DisplayError closes"
BACK_IN_LOBBY = "Menu GameLobby takes input"
# The port the game's LAN lobby (UDP) and link (TCP) use, the lobby's receiving port 32 above it.
SERVER_PORT = re.compile(r"(<XUintResourceDetails id='Net\.ServerPort'>\s*<Value>)\d+(</Value>)")
LOBBY_PORT_OFFSET = 32
# The schemes' chance of a crate at a turn's end: with a crate every time, every hand-over between
# two turns waits for it to land.
SCHEME_BANKS = [os.path.join("Data", "Tweak", name) for name in ("Local.xml", "DefSave.xml", "MenuTwkXPCCommon.xml")]
CRATE_CHANCE = re.compile(r"(<RandomCrateChancePerTurn>)\d+(</RandomCrateChancePerTurn>)")


# The guest's own switches: a slow frame rate and the free camera.
GUEST_SWITCHES = ["/MAXFPS:10", "/MANUALCAMERA"]
# The watching player's view keys: the camera keys (the number pad), the spectator's moves (W, A, S,
# D), overview (B), reset (C), local view (L), distance (Z), first person (F), the free camera on
# and off (M); then the aiming keys.
WATCHER_KEYS = ["KP_4", "KP_6", "KP_8", "KP_2", "w", "a", "s", "d", "b", "c", "l", "z", "f", "m", "KP_4", "m",
                "Up", "Up", "Down"]


def arguments(role, nick, extra=()):
    return QUIET + ["/LAN", role, "/GAME:" + GAME_TITLE, "/NAME:" + nick, "/NET_LOG", *extra]


def free_lan_port():
    """A port whose TCP and UDP sides and the UDP port 32 above are free on every address: each
    run's games take their own, so two runs on one machine never hear each other."""
    for _ in range(100):
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
            probe.bind(("0.0.0.0", 0))
            port = probe.getsockname()[1]
        if port + LOBBY_PORT_OFFSET > 65535:
            continue
        try:
            with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as tcp, \
                    socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp, \
                    socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as lobby:
                tcp.bind(("0.0.0.0", port))
                udp.bind(("0.0.0.0", port))
                lobby.bind(("0.0.0.0", port + LOBBY_PORT_OFFSET))
            return port
        except OSError:
            continue
    raise AssertionError("no free port for the LAN games")


def server_port(port):
    """The Local bank's "Net.ServerPort" set to the port."""
    def edit(text):
        changed, count = SERVER_PORT.subn(r"\g<1>%d\g<2>" % port, text)
        if count != 1:
            raise AssertionError("no Net.ServerPort in " + LOCAL_BANK)
        return changed
    return edit


def turn_ends(text):
    """What each machine wrote at its turn ends, in order."""
    return TURN_END.findall(text)


def hand_overs(text):
    """Each hand-over between two turns the machine logged: (ms on the game's clock, ms of wall
    time less the frame time the clock dropped), from a turn's end to the next turn clock's start."""
    found = []
    end = None
    for kind, logic, wall, dropped in HAND_OVER.findall(text):
        point = (int(logic), int(wall) - int(dropped))
        if kind == "turn ended":
            end = point
        elif end is not None:
            found.append((point[0] - end[0], point[1] - end[1]))
            end = None
    return found


def waits_at_turn_clocks(text):
    """The wall ms a machine waited for its leader right at each turn clock's start it logged."""
    waits = []
    clock = stalled = None
    for found in CLOCK_OR_THROTTLE.finditer(text):
        if found.group(1) == "turn clock started":
            clock, stalled = int(found.group(2)), None
        elif found.group(5) == "stalled" and clock is not None and int(found.group(6)) == clock:
            stalled = int(found.group(7))
        elif found.group(5) == "runs again" and stalled is not None:
            waits.append(int(found.group(7)) - stalled)
            clock = stalled = None
        elif found.group(1) == "turn ended":
            clock = stalled = None
    return waits


def net_logs(user):
    """The network debug logs under the user's folders."""
    found = []
    for root, _, files in os.walk(user):
        found += [os.path.join(root, name) for name in files if name.startswith("Net_") and name.endswith(".log")]
    return found


def data_folder(root, edits, port):
    """A copy of this folder's data in root with the banks edited: edits maps a bank's path to a
    function of its text that gives the new text; the games take the port given. (The game
    follows no link out of its data.)"""
    shutil.copytree("Data", os.path.join(root, "Data"))
    edits = dict(edits)
    earlier = edits.get(LOCAL_BANK, lambda text: text)
    edits[LOCAL_BANK] = lambda text: server_port(port)(earlier(text))
    for bank, edit in edits.items():
        with open(bank, encoding="utf-8") as original:
            text = edit(original.read())
        with open(os.path.join(root, bank), "w", encoding="utf-8") as changed:
            changed.write(text)


def crate_every_turn(text):
    """Every scheme of the bank drops a crate at every turn's end."""
    changed, count = CRATE_CHANCE.subn(r"\g<1>100\g<2>", text)
    if count == 0:
        raise AssertionError("no crate chance in a scheme bank")
    return changed


def first_fuse(text):
    found = FIRST_GRIB_FUSE.search(text)
    if found is None:
        raise AssertionError("no weapon fuse of the first Grib in " + LOCAL_BANK)
    return int(found.group(2))


def one_more_fuse(text):
    """The first Grib's weapon fuse one more."""
    found = FIRST_GRIB_FUSE.search(text)
    return text[:found.start(2)] + str(first_fuse(text) + 1) + text[found.end(2):]


class LanMatchTest(unittest.TestCase):
    program = None

    def setUp(self):
        # Each match has fresh users (the host and the guest) and a data folder of its own.
        self.folders = [tempfile.TemporaryDirectory() for _ in range(5)]
        self.users = {"host": self.folders[0].name, "guest": self.folders[1].name, "third": self.folders[4].name}
        # Data folders of the match's own: each run's games meet on a port of their own.
        self.data = self.folders[2].name
        self.other_data = self.folders[3].name
        self.port = free_lan_port()
        self.games = []

    def tearDown(self):
        for folder in self.folders:
            folder.cleanup()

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

    def make_teams(self):
        self.make_team(self.users["host"])
        self.make_team(self.users["guest"], GUEST_TEAM)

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

    def join(self, user, nick, switches=(), folder=None):
        """A guest in the lobby, linked, with its team chosen: (game, team)."""
        guest = Game(self.program, arguments("/JOIN", nick, switches), user, cwd=folder)
        self.games.append(guest)
        self.step(guest, "Entry to game accepted.")
        self.step(guest, "Menu GameLobby takes input")
        self.step(guest, "XOnlineChannel<local>[game~%s]::SignalOnLine : online" % nick)
        return guest, self.choose_team(guest, nick)

    def start_match(self, host_folder=None, guest_folder=None, third=False):
        """Host and guest (and with third a second guest) in a started match, each run in its
        folder (this one when None): (host, guest, the host's team, the guest's team), and with
        third (third, its team) after them. The games are in self.games, to be stopped by the
        caller."""
        self.make_teams()
        if third:
            self.make_team(self.users["third"], THIRD_TEAM)
        host = Game(self.program, arguments("/HOST", HOST_NICK), self.users["host"], cwd=host_folder)
        self.games.append(host)
        # The host's lobby, with the host linked to its own game.
        self.step(host, "Menu GameLobby takes input")
        self.step(host, "XOnlineChannel<local>[game~%s]::SignalOnLine : online" % HOST_NICK)
        host_team = self.choose_team(host, HOST_NICK)
        guest, guest_team = self.join(self.users["guest"], GUEST_NICK, GUEST_SWITCHES, guest_folder)
        joined = [(GUEST_NICK, guest_team)]
        if third:
            third_game, third_team = self.join(self.users["third"], THIRD_NICK, (), guest_folder)
            joined.append((THIRD_NICK, third_team))
        # The host learns each guest's team and readiness; then its start opens.
        for nick, team in joined:
            self.step(host, "Adding team %s for player %s" % (team, nick))
            self.step(host, "Ready status for %s is now 1" % nick)
        # The host's highlight is on its team's row: down past each guest's nick and team rows,
        # out of the list to ready, then start.
        since = host.mark()
        host.keys(*["Down"] * (2 * len(joined) + 2), "Return")
        self.step(host, "NetService::ProcessMessage g_MsgNetBeginGame", since)
        if third:
            return host, guest, host_team, guest_team, third_game, third_team
        return host, guest, host_team, guest_team

    def team_in_turn(self, game, turn):
        """The name of the team whose turn the match's turn is, as the game logged it."""
        self.assertTrue(game.wait_for_count_matching(ACTIVE_TEAM, turn, TURN_WAIT), game.text()[-6000:])
        return ACTIVE_TEAM.findall(game.text())[turn - 1]

    def turn_clock_started(self, game, turn):
        self.assertTrue(game.wait_for_count(TURN_CLOCK, turn, TURN_WAIT), game.text()[-6000:])

    def stop_games(self):
        """Stops every game (the host first): their exit statuses and logs."""
        return [game.stop() for game in self.games]

    def check_net_log(self, user):
        logs = net_logs(user)
        self.assertEqual(len(logs), 1, logs)
        self.assertTrue(logs[0].startswith(os.path.join(user, "")), logs)
        with open(logs[0], "rb") as log:
            text = log.read().decode("utf-8", "replace")
        self.assertTrue(text.endswith("\r\n"), text[-200:])
        lines = text.split("\r\n")[:-1]
        self.assertRegex(lines[0], NET_LOG_FIRST)
        self.assertRegex(lines[1], NET_LOG_SECOND)
        for line in lines:
            self.assertRegex(line, NET_LOG_LINE)
        self.assertGreater(len(lines), 10, lines[:20])
        return "\n".join(lines)

    def test_two_games_on_one_machine_play_three_turns_in_lock_step(self):
        data_folder(self.data, {bank: crate_every_turn for bank in SCHEME_BANKS}, self.port)
        try:
            host, guest, host_team, guest_team = self.start_match(self.data, self.data)
            machines = {host_team: host, guest_team: guest}
            for turn in range(1, TURNS + 1):
                team = self.team_in_turn(host, turn)
                self.assertIn(team, machines, host.text()[-6000:])
                playing = machines[team]
                if playing is host:
                    # The guest's person turns their own view and aims while the host's team
                    # plays: the guest only watches.
                    self.turn_clock_started(guest, turn)
                    guest.keys(*WATCHER_KEYS, delay_ms=100)
                    guest.mouse_moves([(300, 200), (500, 420), (120, 80)])
                self.turn_clock_started(playing, turn)
                playing.keys("w", "d", "space")
                for game in (host, guest):
                    self.assertTrue(game.wait_for_count_matching(AGREED, turn, TURN_WAIT), game.text()[-6000:])
            # The last turn's end, after its record: the match rules end the turn.
            for game in (host, guest):
                self.assertTrue(game.wait_for_count("\t\tMsgTurnEnded", TURNS, TURN_WAIT), game.text()[-6000:])
            # What they wrote while they played together (stopping one aborts the other's game).
            played = [host.text(), guest.text()]
        finally:
            stopped = self.stop_games()
        (host_status, host_text), (guest_status, guest_text) = stopped
        records = []
        for text in played:
            for failure in FAILURES:
                self.assertNotIn(failure, text, text[-6000:])
            self.assertEqual(text.count(SHOT), TURNS, text[-6000:])
            self.assertGreaterEqual(text.count(CRATE), TURNS - 1, text[-6000:])
            records.append(turn_ends(text)[:TURNS])
        self.assertEqual(records[0], records[1])
        # Every hand-over took the clock's time on both machines.
        for name, text in zip(("host", "guest"), played):
            overs = hand_overs(text)
            self.assertGreaterEqual(len(overs), TURNS - 1, text[-6000:])
            for clock, wall in overs:
                sys.stderr.write("hand-over on the %s: %d ms on the game's clock, %d ms of wall time\n"
                                 % (name, clock, wall))
            for wait in waits_at_turn_clocks(text):
                sys.stderr.write("the %s then waited %d ms for its leader at the turn clock's start\n" % (name, wait))
                self.assertLessEqual(abs(wall - clock), HAND_OVER_SLACK_MS,
                                     "a hand-over on the %s took %d ms for the clock's %d ms:\n%s"
                                     % (name, wall, clock, "\n".join(" ".join(line) for line in HAND_OVER.findall(text))))
        # Nobody aimed on either machine: every Grib's weapon angle is in every record what it
        # was in the first record that lists it (a turn ended early on a slow machine can come
        # before the last Grib is placed, so a later record may list one more).
        first = {}
        for _, record in records[0]:
            for grib, values in GRIB_ENTRIES.findall(record):
                angle = values.split(",")[WEAPON_ANGLE]
                self.assertEqual(first.setdefault(grib, angle), angle, record)
        self.assertTrue(first)
        for user in (self.users["host"], self.users["guest"]):
            self.assertGreaterEqual(len(NET_TURN_END.findall(self.check_net_log(user))), TURNS)
        self.assertEqual(host_status, 0, host_text[-4000:])
        self.assertEqual(guest_status, 0, guest_text[-4000:])

    def test_a_bank_one_unit_apart_is_caught_at_the_first_turn_end_on_both_machines(self):
        data_folder(self.data, {LOCAL_BANK: one_more_fuse}, self.port)
        data_folder(self.other_data, {}, self.port)
        with open(LOCAL_BANK, encoding="utf-8") as bank:
            fuse = first_fuse(bank.read())
        try:
            host, guest, host_team, guest_team = self.start_match(self.other_data, self.data)
            playing = host if self.team_in_turn(host, 1) == host_team else guest
            self.turn_clock_started(playing, 1)
            playing.keys("space")
            for game in (host, guest):
                self.assertTrue(game.wait_for_count_matching(FUSE_DIFFERS, 1, TURN_WAIT), game.text()[-6000:])
                # The round is replayed: the match goes back to the menus, nothing waits for ever.
                self.assertTrue(game.wait_for_count_matching(REPLAYED, 1, TURN_WAIT), game.text()[-6000:])
                since = REPLAYED.search(game.text()).end()
                self.step(game, BEFORE_REPLAY, since, TURN_WAIT)
                self.step(game, REPLAY_REASON, since)
            for game in (host, guest):
                # Return closes the reason's box, then takes the screen's Continue to the lobby.
                since = game.text().rfind(BEFORE_REPLAY)
                self.step(game, PRE_ROUND_READY, since)
                self.step(game, REASON_READY, since)
                self.press_until(game, ["Return"], REASON_CLOSED)
                self.press_until(game, ["Return"], BACK_IN_LOBBY)
            played = [host.text(), guest.text()]
        finally:
            self.stop_games()
        # Each names the field with its own value first (in its log and its network debug log).
        self.assertEqual(set(FUSE_DIFFERS.findall(played[0])), {(GUEST_NICK, str(fuse), str(fuse + 1))})
        self.assertEqual(set(FUSE_DIFFERS.findall(played[1])), {(HOST_NICK, str(fuse + 1), str(fuse))})
        for text in played:
            self.assertNotIn("Turn-end records agree", text)
            self.assertIn("Turn-end record of turn 1 here: ", text)
        for user in (self.users["host"], self.users["guest"]):
            self.assertIn("Turn-end records differ at turn 1", self.check_net_log(user))

    @staticmethod
    def leaving(text):
        """What a machine wrote about a player leaving and the turns around it, for a failure."""
        found = [line for line in text.splitlines() if re.search(
            r"Chat notice|ClientDisconnected|who has gone|Currently active team|channel down|Turn-end record|"
            r"MsgStartTurn|removed channel|Game ABORTED|Net\.Error", line)]
        return "\n".join(found[-60:]) + "\n...\n" + text[-2000:]

    def test_a_guest_killed_in_its_own_turn_is_named_at_once_and_the_next_turn_starts(self):
        data_folder(self.data, {}, self.port)
        try:
            host, guest, host_team, guest_team, third, third_team = self.start_match(self.data, self.data, third=True)
            machines = {host_team: host, guest_team: guest, third_team: third}
            # The player in turn fires until the second guest's team is in turn.
            turn = 1
            while True:
                team = self.team_in_turn(host, turn)
                self.assertIn(team, machines, host.text()[-6000:])
                if machines[team] is third:
                    break
                self.assertLess(turn, len(machines), "the second guest's team had no turn")
                playing = machines[team]
                self.turn_clock_started(playing, turn)
                playing.keys("w", "d", "space")
                for game in (host, guest, third):
                    self.assertTrue(game.wait_for_count_matching(AGREED, turn, TURN_WAIT), game.text()[-6000:])
                turn += 1
            # Its turn runs on its machine: the machine goes away without a word.
            self.turn_clock_started(third, turn)
            marks = {game: game.mark() for game in (host, guest)}
            third.process.kill()
            third.process.wait()
            for game in (host, guest):
                self.assertTrue(game.wait_for(LEFT % THIRD_NICK, 5, marks[game]), self.leaving(game.text()))
            # Its turn ends at the time the host gave, on both, and the next turn starts; the two
            # records of that turn end agree.
            for game in (host, guest):
                self.assertTrue(game.wait_for_count_matching(GONE_TURN_END, 1, WAIT), self.leaving(game.text()))
                self.assertTrue(game.wait_for_count_matching(AGREED, turn, TURN_WAIT), self.leaving(game.text()))
                self.assertTrue(game.wait_for_count_matching(ACTIVE_TEAM, turn + 1, TURN_WAIT),
                                self.leaving(game.text()))
            played = [host.text(), guest.text()]
        finally:
            self.stop_games()
        ends = [GONE_TURN_END.findall(text) for text in played]
        self.assertEqual(ends[0][0][0], THIRD_NICK)
        self.assertEqual(ends[0][0], ends[1][0])
        # Neither machine ended the turn later than the time the host gave.
        for text in played:
            self.assertNotIn("A message is being sent too late", text, text[-6000:])
            for failure in FAILURES:
                self.assertNotIn(failure, text, text[-6000:])
        # The next turn is not the gone player's.
        for text in played:
            self.assertNotEqual(ACTIVE_TEAM.findall(text)[turn], third_team)


if __name__ == "__main__":
    sys.exit(run_under_x(LanMatchTest, MARKER))
