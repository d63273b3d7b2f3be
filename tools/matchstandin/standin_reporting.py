"""The reporting address (UDP): availability answers, and the hosted games that heartbeats make known.

A host's first heartbeat is answered with a challenge; the game is listed once the host answers it
with the response its secret key gives. Heartbeats refresh the game's keys, a kind 2 heartbeat
(the game is going away) or two minutes of silence remove it. Every datagram is read with its length
checked; anything malformed is dropped unanswered.
"""
import os
import struct

from standin_ciphers import challenge_response

AVAILABILITY_KIND = 9
HEARTBEAT_KIND = 3
CHALLENGE_ANSWER_KIND = 1
KEEP_ALIVE_KIND = 8
MAX_DATAGRAM = 2048
MAX_GAME_NAME = 31
MAX_GAMES = 256
MAX_KEYS = 128
MAX_PLAYERS = 64
SILENCE_SECONDS = 120.0
HEADER_KEYS = ("localport", "natneg", "statechanged", "gamename", "publicip", "publicport")


def parse_availability(data):
    """The game name of an availability request, or None for anything else."""
    if len(data) < 6 or data[0] != AVAILABILITY_KIND or data[1:5] != b"\0\0\0\0":
        return None
    end = data.find(b"\0", 5)
    if end < 0 or end == 5 or end - 5 > MAX_GAME_NAME:
        return None
    name = data[5:end]
    if any(c < 0x21 or c > 0x7E for c in name):
        return None
    return name.decode("ascii")


def availability_answer(status):
    return bytes([0xFE, 0xFD, AVAILABILITY_KIND]) + struct.pack(">I", status & 0xFFFFFFFF)


def _text(data, at):
    """The zero-terminated text at `at` and the position after it; None when it has no end."""
    end = data.find(b"\0", at)
    if end < 0:
        return None, at
    return data[at:end].decode("latin-1"), end + 1


def parse_heartbeat(data):
    """A heartbeat as (instance key, header dict, server keys, players, teams); None when malformed.

    Players and teams are lists of dicts (key name -> value)."""
    if len(data) < 6 or data[0] != HEARTBEAT_KIND:
        return None
    instance = data[1:5]
    at = 5
    header = {}
    server = {}
    while True:
        key, at = _text(data, at)
        if key is None:
            return None
        if key == "":
            break
        value, at = _text(data, at)
        if value is None:
            return None
        if len(server) + len(header) >= MAX_KEYS:
            return None
        if key in HEADER_KEYS or key.startswith("localip"):
            header[key] = value
        else:
            server[key] = value
    if "gamename" not in header:
        return None
    sections = []
    for _ in range(2):
        if at + 2 > len(data):
            sections.append([])
            continue
        count = data[at] << 8 | data[at + 1]
        at += 2
        names = []
        while True:
            name, at = _text(data, at)
            if name is None or len(names) > MAX_KEYS:
                return None
            if name == "":
                break
            names.append(name)
        if count > MAX_PLAYERS:
            return None
        rows = []
        for _ in range(count):
            row = {}
            for name in names:
                value, at = _text(data, at)
                if value is None:
                    return None
                row[name] = value
            rows.append(row)
        sections.append(rows)
    return instance, header, server, sections[0], sections[1]


def challenge_packet(instance, challenge):
    return b"\xfe\xfd\x01" + instance + challenge + b"\0"


def add_error_packet(instance, code, message):
    return b"\xfe\xfd\x04" + instance + bytes([code & 0xFF]) + message.encode("utf-8") + b"\0"


def is_private(address_text):
    try:
        a, b = [int(x) for x in address_text.split(".")[:2]]
    except ValueError:
        return False
    return a == 10 or (a == 172 and 16 <= b <= 31) or (a == 192 and b == 168)


def dotted_to_bytes(text):
    parts = text.split(".")
    if len(parts) != 4 or not all(p.isdigit() and int(p) <= 255 for p in parts):
        return None
    return bytes(int(p) for p in parts)


class HostedGame:
    def __init__(self, address, port, instance, game_name):
        self.address = address  # dotted public address (the heartbeat's source)
        self.port = port  # public query port
        self.instance = instance
        self.game_name = game_name
        self.private_address = None
        self.private_port = None
        self.server = {}
        self.players = []
        self.teams = []
        self.challenge = None
        self.verified = False
        self.last_heard = 0.0

    def all_keys(self):
        """Every key as the full-keys form has it: server keys, then player_0, ping_0, ..."""
        pairs = list(self.server.items())
        for rows in (self.players, self.teams):
            for index, row in enumerate(rows):
                pairs.extend((name + str(index), value) for name, value in row.items())
        return pairs


class Reporting:
    """The games hosts report; listeners (the master server) hear of additions, changes and removals."""

    def __init__(self, secret_keys, status, games, log):
        self.secret_keys = secret_keys  # game name -> secret key
        self.status = status
        self.games_allowed = games
        self.log = log
        self.games = {}  # (address, port) -> HostedGame
        self.listeners = []

    def availability_status(self, name):
        return self.status if not self.games_allowed or name in self.games_allowed else 1

    def handle(self, data, sender, now, send):
        """One datagram from `sender` (address, port); `send(bytes, address)` answers."""
        if not data:
            return
        kind = data[0]
        if kind == AVAILABILITY_KIND:
            name = parse_availability(data)
            if name is not None:
                status = self.availability_status(name)
                send(availability_answer(status), sender)
                self.log("availability %s %d" % (name, status))
        elif kind == HEARTBEAT_KIND:
            self.heartbeat(data, sender, now, send)
        elif kind == CHALLENGE_ANSWER_KIND:
            self.challenge_answer(data, sender, now, send)
        elif kind == KEEP_ALIVE_KIND and len(data) == 5:
            game = self.games.get(sender)
            if game is not None and game.instance == data[1:5]:
                game.last_heard = now

    def heartbeat(self, data, sender, now, send):
        parsed = parse_heartbeat(data)
        if parsed is None:
            return
        instance, header, server, players, teams = parsed
        name = header["gamename"]
        if name not in self.secret_keys:
            return
        game = self.games.get(sender)
        if header.get("statechanged") == "2":
            if game is not None and game.instance == instance:
                self.remove(sender)
            return
        if game is None or game.instance != instance:
            if game is not None:
                self.remove(sender)
            if len(self.games) >= MAX_GAMES:
                return
            game = HostedGame(sender[0], sender[1], instance, name)
            self.games[sender] = game
        game.last_heard = now
        game.server = server
        game.players = players
        game.teams = teams
        game.private_address = None
        for index in range(5):
            local = header.get("localip%d" % index)
            if local is not None and is_private(local) and dotted_to_bytes(local) is not None:
                game.private_address = local
                break
        try:
            game.private_port = int(header.get("localport", ""))
        except ValueError:
            game.private_port = None
        if game.private_port is not None and not 0 < game.private_port < 65536:
            game.private_port = None
        if not game.verified:
            if game.challenge is None or header.get("statechanged") == "3":
                # The public address and port ride at the end, as the host reads them.
                a, b, c, d = dotted_to_bytes(sender[0]) or b"\0\0\0\0"
                game.challenge = os.urandom(3).hex().encode("ascii") + \
                    ("%08X%04X" % ((a << 24) | (b << 16) | (c << 8) | d, sender[1])).encode("ascii")
            send(challenge_packet(instance, game.challenge), sender)
            return
        self.log("heartbeat %s:%d %s" % (sender[0], sender[1], server.get("hostname", "")))
        for listener in self.listeners:
            listener.game_changed(game)

    def challenge_answer(self, data, sender, now, send):
        game = self.games.get(sender)
        if game is None or game.verified or game.challenge is None or len(data) < 6 or data[1:5] != game.instance:
            return
        answer, _ = _text(data, 5)
        expected = challenge_response(game.challenge, self.secret_keys[game.game_name])
        if answer != expected:
            send(add_error_packet(game.instance, 1, "Bad challenge response"), sender)
            self.log("refused %s:%d (bad challenge response)" % sender)
            self.games.pop(sender, None)
            return
        game.verified = True
        game.last_heard = now
        self.log("listed %s:%d %s" % (sender[0], sender[1], game.server.get("hostname", "")))
        for listener in self.listeners:
            listener.game_changed(game)

    def remove(self, key):
        game = self.games.pop(key, None)
        if game is not None and game.verified:
            self.log("removed %s:%d" % key)
            for listener in self.listeners:
                listener.game_removed(game)

    def expire(self, now):
        for key in [k for k, g in self.games.items() if now - g.last_heard > SILENCE_SECONDS]:
            self.remove(key)

    def listed(self, game_name):
        return [g for g in self.games.values() if g.verified and g.game_name == game_name]
