#!/usr/bin/env python3
"""The matchmaking stand-in (tools/matchstandin): its readers refuse broken requests, heartbeats and
filters; a running stand-in answers a real availability request and only that, lists a host only once
it has answered the challenge with the game's key, and keeps serving after a flood of garbage on every
port."""
import os
import random
import socket
import struct
import subprocess
import sys
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..")
TOOL = os.path.join(ROOT, "tools", "matchstandin", "matchstandin.py")
sys.path.insert(0, os.path.dirname(TOOL))
import matchstandin  # noqa: E402
import standin_chat  # noqa: E402
import standin_ciphers  # noqa: E402
import standin_filter  # noqa: E402
import standin_master  # noqa: E402
import standin_reporting  # noqa: E402


def heartbeat(instance=b"\1\2\3\4", kind=None, server=(("hostname", "alice game"),), players=(("alice", "20"),)):
    data = b"\x03" + instance + b"localip0\x00127.0.0.1\x00localport\x006500\x00natneg\x001\x00"
    if kind is not None:
        data += b"statechanged\x00%d\x00" % kind
    data += b"gamename\x00qorbix\x00"
    if kind == 2:
        return data + b"\0"
    for key, value in server:
        data += key.encode() + b"\0" + value.encode() + b"\0"
    data += b"\0" + struct.pack(">H", len(players)) + b"player_\0ping_\0\0"
    for name, ping in players:
        data += name.encode() + b"\0" + ping.encode() + b"\0"
    return data + b"\0\0\0"


def list_request(filter_text=b"", fields=b"\\hostname\\gamemode", options=4, game=b"qorbix"):
    body = b"\0\1\3" + struct.pack("<i", 7) + game + b"\0" + game + b"\0" + b"ABCDEFGH" + filter_text + b"\0" + \
        fields + b"\0" + struct.pack(">I", options)
    return struct.pack(">H", len(body) + 2) + body


class RequestReadingTest(unittest.TestCase):
    def test_a_request_names_its_game(self):
        self.assertEqual(matchstandin.parse_request(b"\x09\0\0\0\0qorbix\0"), "qorbix")
        self.assertEqual(matchstandin.parse_request(b"\x09\0\0\0\0qorbix\0trailing"), "qorbix")

    def test_broken_requests_are_refused(self):
        broken = [
            b"",
            b"\x09",
            b"\x09\0\0\0\0",
            b"\x09\0\0\0\0\0",  # no name
            b"\x09\0\0\0\0qorbix",  # no terminator
            b"\x08\0\0\0\0qorbix\0",  # another kind
            b"\x09\0\0\1\0qorbix\0",  # not zero after the kind
            b"\x09\0\0\0\0" + b"a" * 32 + b"\0",  # too long
            b"\x09\0\0\0\0q rbix\0",  # a blank
            b"\x09\0\0\0\0q\xffbix\0",  # not ASCII
            b"\xfe\xfd\x09\0\0\0\0",  # an answer sent back
        ]
        for data in broken:
            self.assertIsNone(matchstandin.parse_request(data), data)

    def test_the_answer_carries_the_status_big_endian(self):
        self.assertEqual(matchstandin.answer(2), b"\xfe\xfd\x09\0\0\0\x02")


class HeartbeatReadingTest(unittest.TestCase):
    def test_a_heartbeat_gives_its_sections(self):
        instance, header, server, players, teams = standin_reporting.parse_heartbeat(heartbeat())
        self.assertEqual(instance, b"\1\2\3\4")
        self.assertEqual(header["gamename"], "qorbix")
        self.assertEqual(server, {"hostname": "alice game"})
        self.assertEqual(players, [{"player_": "alice", "ping_": "20"}])
        self.assertEqual(teams, [])

    def test_broken_heartbeats_are_refused(self):
        good = heartbeat()
        broken = [
            good[:3],
            good[:40],  # cut inside a text
            good.replace(b"gamename\0qorbix\0", b""),  # no game name
            good[:-3] + b"\xff\xff",  # a team count far beyond what follows
            b"\x03\1\2\3\4" + b"k\0v\0" * 200,  # more keys than a game has, and no end
        ]
        for data in broken:
            self.assertIsNone(standin_reporting.parse_heartbeat(data), data[:60])


class ListRequestReadingTest(unittest.TestCase):
    def test_a_request_gives_its_fields(self):
        version, query_for, _, challenge, filter_text, fields, options = \
            standin_master.parse_list_request(list_request(b"groupid is null")[:])
        self.assertEqual((version, query_for, challenge, filter_text, fields, options),
                         (7, "qorbix", b"ABCDEFGH", "groupid is null", ["hostname", "gamemode"], 4))

    def test_broken_requests_are_refused(self):
        good = list_request()
        broken = [good[:8], good[:20], good[:-1], good + b"x", good[:2] + b"\1" + good[3:],
                  list_request(fields=b"hostname"), list_request(fields=b"\\a" * 40)]
        for data in broken:
            with self.assertRaises(ValueError, msg=data):
                standin_master.parse_list_request(data)


class FilterTest(unittest.TestCase):
    KEYS = {"gamever": "7", "numplayers": "1", "maxplayers": "4", "gamemode": "OpenStaging", "hostname": "Bo's"}

    def test_filters_read_as_the_lobby_writes_them(self):
        cases = [
            ("", True),
            ("groupid is null", True),
            ("groupid = 3", False),
            ("(groupid is null) AND (gamever = 7 and numplayers != maxplayers and gamemode = 'openstaging')", True),
            ("gamever = 8", False),
            ("numplayers < maxplayers", True),
            ("not gamever = 7 or hostname like 'bo%'", True),
            ("hostname is not null and gamemode <> 'closedplaying'", True),
        ]
        for text, expected in cases:
            self.assertEqual(standin_filter.compile_filter(text)(self.KEYS.get), expected, text)

    def test_broken_filters_are_refused_whole(self):
        for text in ["(", "a =", "a = = b", "'x", "a is 3", "a = 1 )", "(" * 20 + "a=1" + ")" * 20, "a" * 300,
                     "a ; drop"]:
            with self.assertRaises(standin_filter.FilterError, msg=text):
                standin_filter.compile_filter(text)


class ChatReadingTest(unittest.TestCase):
    def test_lines_keys_and_pairs(self):
        self.assertEqual(standin_chat.parse_line(":a!b@c PRIVMSG #r :hi there"), ("a!b@c", "PRIVMSG", ["#r", "hi there"]))
        self.assertIsNone(standin_chat.parse_line(":only.prefix"))
        self.assertEqual(standin_chat.parse_key_names("\\b_flags\\username"), ["b_flags", "username"])
        self.assertIsNone(standin_chat.parse_key_names("b_flags"))
        self.assertEqual(standin_chat.parse_pairs("\\b_flags\\sh"), [("b_flags", "sh")])
        for broken in ["b_flags\\sh", "\\b_flags", "\\\\v", "\\a b\\v", "\\k\\" + "v" * 300, "\\k\\v" * 40]:
            self.assertIsNone(standin_chat.parse_pairs(broken), broken)

    def test_the_chat_cipher_deciphers_what_it_enciphered(self):
        key = standin_ciphers.mix_with_secret_key(b"0123456789abcdef", "Qm71Zt")
        sender, receiver = standin_ciphers.ChatCipher(key), standin_ciphers.ChatCipher(key)
        sent = sender.apply(b"USRIP\r\n") + sender.apply(b"NICK a\r\n")
        self.assertEqual(receiver.apply(sent), b"USRIP\r\nNICK a\r\n")


class ChatKeysTest(unittest.TestCase):
    """Keys between three players of the chat front, without sockets: what each is sent."""

    def setUp(self):
        self.front = standin_chat.ChatFront(None, None, {}, lambda text: None)
        self.players = {}
        for nick in ("alice", "bob", "eve"):
            client = standin_chat.ChatClient(None, ("127.0.0.1", 1), self.front)
            client.nick = nick
            client.user_name = "X%sX|0" % nick
            self.front.clients.append(client)
            self.players[nick] = client
        for nick in ("alice", "bob"):
            self.players[nick].channels.add("#room")
            self.players[nick].server_line(":srv 353 %s = #room :@alice bob" % nick)
        for client in self.players.values():
            client.to_client.clear()

    def sent(self, nick):
        lines = bytes(self.players[nick].to_client).decode("latin-1").split("\r\n")[:-1]
        self.players[nick].to_client.clear()
        return lines

    def test_players_set_their_own_keys_and_the_room_hears_of_b_keys(self):
        alice = self.players["alice"]
        alice.client_line("SETCKEY #room alice :\\b_flags\\sh\\score\\3")
        alice.client_line("SETCKEY #room bob :\\b_flags\\r")  # not hers to set
        alice.client_line("SETCKEY #room alice :\\username\\forged")  # the stand-in's own
        self.assertEqual(self.sent("bob"), [":matchstandin 702 bob #room alice BCAST :\\b_flags\\sh"])
        self.assertEqual(self.sent("eve"), [])
        self.players["bob"].client_line("GETCKEY #room * 001 0 :\\username\\b_flags\\score")
        self.assertEqual(self.sent("bob"), [
            ":matchstandin 702 bob #room alice 001 :\\XaliceX|0\\sh\\3",
            ":matchstandin 702 bob #room bob 001 :\\XbobX|0\\\\",
            ":matchstandin 703 bob #room 001 :End of GETCKEY"])
        # Someone outside the room learns nothing of it.
        self.players["eve"].client_line("GETCKEY #room * 002 0 :\\username")
        self.assertEqual(self.sent("eve"), [":matchstandin 703 eve #room 002 :End of GETCKEY"])

    def test_only_operators_set_a_rooms_own_keys(self):
        self.players["bob"].client_line("SETCHANKEY #room :\\b_map\\forged")
        self.players["alice"].client_line("SETCHANKEY #room :\\b_map\\island")
        self.assertEqual(self.sent("bob"), [":matchstandin 704 bob #room BCAST :\\b_map\\island"])
        self.players["bob"].client_line("GETCHANKEY #room 003 0 :*")
        self.assertEqual(self.sent("bob"), [":matchstandin 704 bob #room 003 :\\b_map\\island"])

    def test_user_to_user_messages_travel_wrapped_and_arrive_unwrapped(self):
        alice = self.players["alice"]
        alice.client_line("UTM #room :JGR \x01nick\x02alice")
        self.assertEqual(bytes(alice.to_server), b"PRIVMSG #room :\x01UTM JGR \x01nick\x02alice\x01\r\n")
        bob = self.players["bob"]
        bob.server_line(":alice!XaliceXx0@127.0.0.1 PRIVMSG #room :\x01UTM JGR \x01nick\x02alice\x01")
        self.assertEqual(self.sent("bob"), [":alice!Xalice" + "X|0@127.0.0.1 UTM #room :JGR \x01nick\x02alice"])
        # One the chat server would hang up on is not passed on; the sender hears why.
        alice.to_server.clear()
        alice.client_line("UTM #room :" + "x" * 495)
        self.assertEqual(bytes(alice.to_server), b"")
        self.assertEqual(self.sent("alice"), [":matchstandin NOTICE alice :Line too long for the chat server, not sent"])


class RunningStandInTest(unittest.TestCase):
    def setUp(self):
        # A chat server that takes connections and says nothing stands in for ngircd.
        self.quiet = socket.socket()
        self.quiet.bind(("127.0.0.1", 0))
        self.quiet.listen(64)
        self.child = subprocess.Popen(
            [sys.executable, TOOL, "--report-port", "0", "--master-port", "0", "--chat-port", "0",
             "--chat-server", "127.0.0.1:%d" % self.quiet.getsockname()[1], "--seconds", "60"],
            stdout=subprocess.PIPE, text=True)
        _, report, master, chat = self.child.stdout.readline().split()
        self.report, self.master, self.chat = int(report), int(master), int(chat)
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp.settimeout(10)

    def tearDown(self):
        self.udp.close()
        self.child.terminate()
        self.child.wait(10)
        self.child.stdout.close()
        self.quiet.close()

    def next_line(self, start):
        while True:
            line = self.child.stdout.readline()
            self.assertTrue(line, "the stand-in ended")
            if line.startswith(start):
                return line.strip()

    def test_only_a_request_is_answered(self):
        self.udp.sendto(b"garbage", ("127.0.0.1", self.report))
        self.udp.sendto(b"\x09\0\0\0\0" + b"x" * 600, ("127.0.0.1", self.report))
        self.udp.sendto(b"\x09\0\0\0\0qorbix\0", ("127.0.0.1", self.report))
        data, _ = self.udp.recvfrom(64)
        self.assertEqual(data, b"\xfe\xfd\x09\0\0\0\0")
        self.assertEqual(self.next_line("availability"), "availability qorbix 0")

    def test_a_host_is_listed_only_with_the_right_challenge_answer(self):
        for answer_key, expected in (("wrong", b"\xfe\xfd\x04"), ("Qm71Zt", None)):
            host = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            host.settimeout(10)
            host.bind(("127.0.0.1", 0))
            host.sendto(heartbeat(), ("127.0.0.1", self.report))
            challenge, _ = host.recvfrom(256)
            self.assertEqual(challenge[:7], b"\xfe\xfd\x01\1\2\3\4")
            text = challenge[7:challenge.index(b"\0", 7)]
            # The host's public address and port ride at the end of the challenge.
            self.assertEqual(text[-12:], b"7F000001%04X" % host.getsockname()[1])
            answer = standin_ciphers.challenge_response(text, answer_key).encode()
            host.sendto(b"\x01\1\2\3\4" + answer + b"\0", ("127.0.0.1", self.report))
            if expected is not None:
                self.assertEqual(host.recvfrom(256)[0][:3], expected)
                self.assertEqual(self.next_line("refused"), "refused 127.0.0.1:%d (bad challenge response)"
                                 % host.getsockname()[1])
            else:
                self.assertEqual(self.next_line("listed"), "listed 127.0.0.1:%d alice game" % host.getsockname()[1])
                host.sendto(heartbeat(kind=2), ("127.0.0.1", self.report))
                self.assertEqual(self.next_line("removed"), "removed 127.0.0.1:%d" % host.getsockname()[1])
            host.close()

    def test_garbage_on_every_port_leaves_it_serving(self):
        rng = random.Random(89)
        for _ in range(300):
            self.udp.sendto(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 300))), ("127.0.0.1", self.report))
        attacks = [
            (self.master, b"\xff\xff" + b"x" * 100),  # a length beyond any message
            (self.master, b"\0\2"),  # a length below the header
            (self.master, list_request()[:30]),  # a request that never ends
            (self.master, list_request(filter_text=b"((((")),  # a filter that cannot be read
            (self.master, list_request(game=b"unknown")),
            (self.chat, b"x" * 5000),  # a line without end
            (self.chat, b"CRYPT des 1 unknown\r\n"),
            (self.chat, b"CRYPT\r\nUSRIP\r\nGETCKEY\r\nSETCKEY #a b :\\\\\r\nUTM\r\nGETKEY a b c :x\r\n"),
        ]
        for _ in range(20):
            attacks.append((rng.choice([self.master, self.chat]),
                            bytes(rng.randrange(256) for _ in range(rng.randrange(1, 2000)))))
        connections = []
        for port, data in attacks:
            sock = socket.create_connection(("127.0.0.1", port))
            sock.sendall(data)
            connections.append(sock)
        # It still answers, and a well-formed list request still gets its reply's header.
        self.udp.sendto(b"\x09\0\0\0\0qorbix\0", ("127.0.0.1", self.report))
        self.assertEqual(self.udp.recvfrom(64)[0], b"\xfe\xfd\x09\0\0\0\0")
        with socket.create_connection(("127.0.0.1", self.master), timeout=10) as sock:
            sock.sendall(list_request())
            first = sock.recv(1)
            self.assertEqual(len(first), 1)
            self.assertEqual(first[0] ^ standin_ciphers.LIST_HEADER_LENGTH_MASK, 2)
        for sock in connections:
            sock.close()
        self.assertIsNone(self.child.poll())


if __name__ == "__main__":
    unittest.main()
