#!/usr/bin/env python3
"""matchstandin: a stand-in for the matchmaking service's servers, on this machine.

So far it answers the availability probe: a UDP datagram of byte 9, four zero bytes and a
game name with its terminating zero, answered with 0xFE 0xFD 0x09 and a 32-bit big-endian
status (0 available, 1 unavailable, 2 temporarily unavailable). Anything else that arrives is
dropped unanswered.

    matchstandin.py [--address 127.0.0.1] [--availability-port 27900] [--status 0]
                    [--games qorbix,...] [--seconds N]

It prints "ready <port>" once it listens (port 0 picks a free one) and one line per request
it answers. A game outside --games (when given) is told "unavailable". It stops after --seconds
(default: never) or on SIGTERM. Point the game at it in the user's settings file:

    SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\AvailabilityHost = 127.0.0.1
    SOFTWARE\\Quorvane\\Vorple\\Matchmaking\\AvailabilityPort = <port>
"""
import argparse
import select
import signal
import socket
import struct
import sys
import time

REQUEST_KIND = 9
MAX_DATAGRAM = 512
MAX_GAME_NAME = 31


def parse_request(data):
    """The game name of an availability request, or None for anything else."""
    if len(data) < 6 or data[0] != REQUEST_KIND or data[1:5] != b"\0\0\0\0":
        return None
    end = data.find(b"\0", 5)
    if end < 0 or end == 5 or end - 5 > MAX_GAME_NAME:
        return None
    name = data[5:end]
    if any(c < 0x21 or c > 0x7E for c in name):
        return None
    return name.decode("ascii")


def answer(status):
    return bytes([0xFE, 0xFD, REQUEST_KIND]) + struct.pack(">I", status & 0xFFFFFFFF)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--availability-port", type=int, default=27900)
    parser.add_argument("--status", type=int, default=0, choices=(0, 1, 2, 3))
    parser.add_argument("--games", default="")
    parser.add_argument("--seconds", type=float, default=0.0)
    args = parser.parse_args(argv)
    if not 0 <= args.availability_port <= 65535:
        parser.error("the port must be 0 to 65535")
    games = {g for g in args.games.split(",") if g}

    running = [True]
    signal.signal(signal.SIGTERM, lambda *_: running.__setitem__(0, False))
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((args.address, args.availability_port))
    print("ready %d" % sock.getsockname()[1], flush=True)
    deadline = time.monotonic() + args.seconds if args.seconds > 0 else None
    while running[0]:
        wait = 0.2 if deadline is None else max(0.0, min(0.2, deadline - time.monotonic()))
        if deadline is not None and time.monotonic() >= deadline:
            break
        readable, _, _ = select.select([sock], [], [], wait)
        if not readable:
            continue
        try:
            data, sender = sock.recvfrom(MAX_DATAGRAM)
        except OSError:
            continue
        name = parse_request(data)
        if name is None:
            continue
        status = args.status if not games or name in games else 1
        sock.sendto(answer(status), sender)
        print("availability %s %d" % (name, status), flush=True)
    sock.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
