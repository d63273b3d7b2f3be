#!/usr/bin/env python3
"""matchstandin: a stand-in for the matchmaking service's servers, on this machine.

It serves what the game's matchmaking client talks to:
- UDP (--report-port, 27900): the availability answer, and the heartbeats of hosted games, each
  listed once its host has answered the challenge with the game's secret key;
- TCP (--master-port, 28910): the master server's list of hosted games, and its pushed updates;
- TCP (--chat-port, 6667): the chat server, passed through to a real one (--chat-server, Debian's
  ngircd) with the service's own commands added (the enciphered start, USRIP, keys, UTM and ATM).

    matchstandin.py [--address 127.0.0.1] [--report-port 27900] [--master-port 28910]
                    [--chat-port 6667] [--chat-server 127.0.0.1:6668] [--game qorbix:Qm71Zt]
                    [--status 0] [--games qorbix,...] [--seconds N]

Port 0 picks a free one. It prints "ready <report port> <master port> <chat port>" once it listens
and one line per thing it does; it stops after --seconds (default: never) or on SIGTERM. Without
--chat-server it serves no chat. See README.md for pointing the game at it.
"""
import argparse
import selectors
import signal
import socket
import sys
import time

from standin_chat import ChatFront
from standin_master import MasterServer
from standin_reporting import MAX_DATAGRAM, Reporting, availability_answer, parse_availability

# Kept for the availability tests, which read requests through this module.
parse_request = parse_availability
answer = availability_answer


def port_number(text):
    value = int(text)
    if not 0 <= value <= 65535:
        raise argparse.ArgumentTypeError("a port is 0 to 65535")
    return value


def host_and_port(text):
    host, _, port = text.rpartition(":")
    if not host:
        raise argparse.ArgumentTypeError("give host:port")
    return host, port_number(port)


def game_and_key(text):
    name, _, key = text.partition(":")
    if not name or not key or len(name) > 31 or len(key) > 63:
        raise argparse.ArgumentTypeError("give game:secretkey")
    return name, key


def tcp_listener(address, port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((address, port))
    sock.listen(16)
    sock.setblocking(False)
    return sock


def log(text):
    print(text, flush=True)


class StandIn:
    def __init__(self, args):
        self.selector = selectors.DefaultSelector()
        secret_keys = dict(args.game or [("qorbix", "Qm71Zt")])
        self.reporting = Reporting(secret_keys, args.status, {g for g in args.games.split(",") if g}, log)
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp.bind((args.address, args.report_port))
        self.udp.setblocking(False)
        self.selector.register(self.udp, selectors.EVENT_READ, ("udp", None))
        self.master = MasterServer(tcp_listener(args.address, args.master_port), self.reporting, log)
        self.master.forget = self.unregister
        self.selector.register(self.master.listener, selectors.EVENT_READ, ("master-accept", None))
        self.chat = None
        if args.chat_server is not None:
            self.chat = ChatFront(tcp_listener(args.address, args.chat_port), args.chat_server, secret_keys, log)
            self.chat.forget = self.unregister
            self.selector.register(self.chat.listener, selectors.EVENT_READ, ("chat-accept", None))

    def ports(self):
        chat = self.chat.listener.getsockname()[1] if self.chat else 0
        return self.udp.getsockname()[1], self.master.listener.getsockname()[1], chat

    def step(self, wait):
        for key, _ in self.selector.select(wait):
            kind, owner = key.data
            try:
                self.handle(kind, owner)
            except Exception as problem:  # one bad peer must never stop the service
                log("dropped a peer after an error: %r" % (problem,))
                if kind == "master":
                    self.master.drop(owner)
                elif kind in ("chat", "upstream"):
                    self.drop_chat(owner)
        now = time.monotonic()
        self.reporting.expire(now)
        self.master_io()
        if self.chat is not None:
            self.chat_io()

    def handle(self, kind, owner):
        if kind == "udp":
            for _ in range(64):
                try:
                    data, sender = self.udp.recvfrom(MAX_DATAGRAM)
                except (BlockingIOError, ConnectionError):
                    return
                self.reporting.handle(data, sender, time.monotonic(), self.send_udp)
        elif kind == "master-accept":
            before = set(self.master.clients)
            self.master.accept()
            for client in set(self.master.clients) - before:
                self.selector.register(client.sock, selectors.EVENT_READ, ("master", client))
        elif kind == "master":
            self.master.readable(owner)
        elif kind == "chat-accept":
            client = self.chat.accept()
            if client is not None:
                self.selector.register(client.sock, selectors.EVENT_READ, ("chat", client))
                if client.upstream is not None:
                    self.selector.register(client.upstream, selectors.EVENT_READ, ("upstream", client))
        elif kind == "chat":
            data = self.receive(owner.sock)
            if not data:
                self.drop_chat(owner)
            else:
                owner.client_bytes(data)
        elif kind == "upstream":
            data = self.receive(owner.upstream)
            if not data:
                owner.upstream_closed = True
                self.unregister(owner.upstream)
                owner.fail("The chat server closed the connection")
            else:
                owner.server_bytes(data)

    @staticmethod
    def receive(sock):
        try:
            return sock.recv(4096)
        except BlockingIOError:
            return None
        except OSError:
            return b""

    def send_udp(self, data, address):
        try:
            self.udp.sendto(data, address)
        except OSError:
            pass

    def master_io(self):
        for client in list(self.master.clients):
            if not client.flush() or (client.closing and not client.output):
                self.master.drop(client)

    def chat_io(self):
        for client in list(self.chat.clients):
            ok = self.flush(client.sock, client.to_client)
            if client.upstream is not None and not client.upstream_closed:
                ok = self.flush(client.upstream, client.to_server) and ok
            if not ok or (client.closing and not client.to_client):
                self.drop_chat(client)

    @staticmethod
    def flush(sock, pending):
        if not pending:
            return True
        try:
            sent = sock.send(pending)
        except BlockingIOError:
            return True
        except OSError:
            return False
        del pending[:sent]
        return True

    def unregister(self, sock):
        try:
            self.selector.unregister(sock)
        except (KeyError, ValueError):
            pass

    def drop_chat(self, client):
        self.chat.drop(client)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--report-port", "--availability-port", type=port_number, default=27900)
    parser.add_argument("--master-port", type=port_number, default=28910)
    parser.add_argument("--chat-port", type=port_number, default=6667)
    parser.add_argument("--chat-server", type=host_and_port)
    parser.add_argument("--game", type=game_and_key, action="append")
    parser.add_argument("--status", type=int, default=0, choices=(0, 1, 2, 3))
    parser.add_argument("--games", default="")
    parser.add_argument("--seconds", type=float, default=0.0)
    args = parser.parse_args(argv)

    running = [True]
    signal.signal(signal.SIGTERM, lambda *_: running.__setitem__(0, False))
    stand_in = StandIn(args)
    log("ready %d %d %d" % stand_in.ports())
    deadline = time.monotonic() + args.seconds if args.seconds > 0 else None
    while running[0]:
        if deadline is not None and time.monotonic() >= deadline:
            break
        # Sends wait for the next pass; a short wait keeps them prompt without polling hard.
        pending = stand_in.chat is not None and any(c.to_client or c.to_server for c in stand_in.chat.clients)
        pending = pending or any(c.output for c in stand_in.master.clients)
        stand_in.step(0.01 if pending else 0.2)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
