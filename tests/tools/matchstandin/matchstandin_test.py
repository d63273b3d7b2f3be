#!/usr/bin/env python3
"""The matchmaking stand-in (tools/matchstandin): its reading of requests refuses broken
datagrams, and a running stand-in answers a real datagram and only that."""
import os
import socket
import subprocess
import sys
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..")
TOOL = os.path.join(ROOT, "tools", "matchstandin", "matchstandin.py")
sys.path.insert(0, os.path.dirname(TOOL))
import matchstandin  # noqa: E402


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


class RunningStandInTest(unittest.TestCase):
    def test_only_a_request_is_answered(self):
        child = subprocess.Popen([sys.executable, TOOL, "--availability-port", "0", "--seconds", "30"],
                                 stdout=subprocess.PIPE, text=True)
        try:
            port = int(child.stdout.readline().split()[1])
            sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            sock.settimeout(10)
            sock.sendto(b"garbage", ("127.0.0.1", port))
            sock.sendto(b"\x09\0\0\0\0" + b"x" * 600, ("127.0.0.1", port))
            sock.sendto(b"\x09\0\0\0\0qorbix\0", ("127.0.0.1", port))
            data, _ = sock.recvfrom(64)
            self.assertEqual(data, b"\xfe\xfd\x09\0\0\0\0")
            self.assertEqual(child.stdout.readline().strip(), "availability qorbix 0")
            sock.close()
        finally:
            child.terminate()
            child.wait(10)


if __name__ == "__main__":
    unittest.main()
