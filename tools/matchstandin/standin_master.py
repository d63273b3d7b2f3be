"""The master server (TCP): the list of hosted games a client asks for, enciphered as the client
reads it, and afterwards the additions, changes and removals pushed on the same connection.

A request is a 2-byte big-endian length and the message; the first must be a list request, later
ones may be server-info requests (type 1) and the client's echoes of keep-alives (type 3). Lengths,
texts and counts are checked; a client that sends something else is disconnected.
"""
import os
import socket
import struct

from standin_ciphers import (LIST_CHALLENGE_LENGTH, LIST_HEADER_LENGTH_MASK, LIST_SALT_LENGTH_MASK,
                             ListCipher, mix_list_challenge)
from standin_filter import FilterError, compile_filter
from standin_reporting import dotted_to_bytes

MAX_MESSAGE = 1024
MAX_INPUT = 8192
MAX_OUTPUT = 262144
MAX_FIELDS = 32
OPTION_NO_SERVERS = 2
OPTION_PUSH_UPDATES = 4
OPTION_MAXIMUM = 0x80


def _text(data, at):
    end = data.find(b"\0", at)
    if end < 0:
        raise ValueError("a text has no end")
    return data[at:end].decode("latin-1"), end + 1


def parse_list_request(message):
    """(game version, query-for, query-from, challenge, filter, fields, options) of a list request."""
    if len(message) < 9 or message[2] != 0 or message[3] != 1 or message[4] != 3:
        raise ValueError("not a list request")
    version = struct.unpack("<i", message[5:9])[0]
    query_for, at = _text(message, 9)
    query_from, at = _text(message, at)
    if at + LIST_CHALLENGE_LENGTH > len(message):
        raise ValueError("the challenge is cut")
    challenge = message[at:at + LIST_CHALLENGE_LENGTH]
    at += LIST_CHALLENGE_LENGTH
    filter_text, at = _text(message, at)
    fields, at = _text(message, at)
    if at + 4 > len(message):
        raise ValueError("the options are cut")
    options = struct.unpack(">I", message[at:at + 4])[0]
    at += 4
    if options & OPTION_MAXIMUM:
        at += 4
    if at != len(message):
        raise ValueError("the request is longer than its fields")
    names = [f for f in fields.split("\\") if f]
    if fields and not fields.startswith("\\") or len(names) > MAX_FIELDS:
        raise ValueError("the field list cannot be read")
    return version, query_for, query_from, challenge, filter_text, names, options


def _z(text):
    return text.encode("latin-1", "replace").replace(b"\0", b"") + b"\0"


def server_entry(game, fields, full, pushed_entry):
    """One server in the list's layout. In the list a text value is byte 0xFF and the text; a pushed
    entry has every text bare. `full` adds all keys as pairs."""
    flags = 0x10 | (0x40 if fields else 0) | (0x80 if full else 0)
    private = dotted_to_bytes(game.private_address) if game.private_address else None
    if private is not None:
        flags |= 0x02 | (0x20 if game.private_port else 0)
    out = bytearray([flags])
    out += dotted_to_bytes(game.address) or b"\0\0\0\0"
    out += struct.pack(">H", game.port)
    if private is not None:
        out += private
        if game.private_port:
            out += struct.pack(">H", game.private_port)
    keys = dict(game.all_keys())
    for name in fields:
        out += (b"" if pushed_entry else b"\xff") + _z(keys.get(name, ""))
    if full:
        for name, value in game.all_keys():
            if name:
                out += _z(name) + _z(value)
        out += b"\0"
    return bytes(out)


def pushed(kind, body):
    return struct.pack(">HB", len(body) + 3, kind) + body


class ListClient:
    def __init__(self, sock, address, server):
        self.sock = sock
        self.address = address
        self.server = server
        self.input = bytearray()
        self.output = bytearray()
        self.cipher = None
        self.request = None  # (game name, fields, predicate) once the list request was read
        self.closing = False

    def fileno(self):
        return self.sock.fileno()

    def send(self, data, enciphered=True):
        if len(self.output) + len(data) > MAX_OUTPUT:
            self.closing = True
            return
        self.output += self.cipher.encipher(data) if enciphered else data

    def received(self, data):
        self.input += data
        if len(self.input) > MAX_INPUT:
            self.closing = True
            return
        while len(self.input) >= 2 and not self.closing:
            length = self.input[0] << 8 | self.input[1]
            if length < 3 or length > MAX_MESSAGE:
                self.closing = True
                return
            if len(self.input) < length:
                return
            message = bytes(self.input[:length])
            del self.input[:length]
            try:
                self.message(message)
            except (ValueError, FilterError) as problem:
                self.server.log("master: dropped %s: %s" % (self.address[0], problem))
                self.closing = True

    def message(self, message):
        if self.request is None:
            self.list_request(message)
        elif message[2] == 1 and len(message) == 9:
            address = "%d.%d.%d.%d" % tuple(message[3:7])
            port = message[7] << 8 | message[8]
            game = self.server.reporting.games.get((address, port))
            if game is not None and game.verified and game.game_name == self.request[0]:
                self.send(pushed(2, server_entry(game, self.request[1], True, True)))
        elif message[2] == 3:
            pass  # the echo of a keep-alive
        else:
            raise ValueError("unknown message type %d" % message[2])

    def list_request(self, message):
        _, query_for, _, challenge, filter_text, fields, options = parse_list_request(message)
        secret = self.server.reporting.secret_keys.get(query_for)
        if secret is None:
            self.output += b"Query Error: unknown game\0"
            self.closing = True
            return
        salt = os.urandom(14)
        skip = os.urandom(2)
        header = bytes([len(skip) ^ LIST_HEADER_LENGTH_MASK]) + skip + bytes([len(salt) ^ LIST_SALT_LENGTH_MASK]) + salt
        self.output += header
        self.cipher = ListCipher(mix_list_challenge(challenge, secret, salt))
        own = dotted_to_bytes(self.address[0]) or b"\0\0\0\0"
        try:
            predicate = compile_filter(filter_text)
        except FilterError as problem:
            self.send(own + b"\xff\xff" + _z("Bad filter: %s" % problem))
            self.request = (query_for, fields, lambda keys: False)
            return
        self.request = (query_for, fields, predicate)
        self.send(own + struct.pack(">H", 6500))
        if options & OPTION_NO_SERVERS:
            return
        body = bytearray([len(fields)])
        for name in fields:
            body += b"\0" + _z(name)
        body += b"\0"  # no popular values
        for game in self.server.reporting.listed(query_for):
            if self.matches(game):
                body += server_entry(game, fields, False, False)
        body += b"\0\xff\xff\xff\xff"
        self.send(bytes(body))
        self.server.log("list %s for %s" % (query_for, self.address[0]))
        if not options & OPTION_PUSH_UPDATES:
            self.closing = True

    def matches(self, game):
        keys = dict(game.all_keys())
        return self.request[2](lambda name: keys.get(name))

    def game_changed(self, game):
        if self.request is None or self.cipher is None or game.game_name != self.request[0]:
            return
        if self.matches(game):
            self.send(pushed(2, server_entry(game, self.request[1], False, True)))
        else:
            self.game_removed(game)

    def game_removed(self, game):
        if self.request is None or self.cipher is None or game.game_name != self.request[0]:
            return
        self.send(pushed(4, (dotted_to_bytes(game.address) or b"\0\0\0\0") + struct.pack(">H", game.port)))

    def flush(self):
        if not self.output:
            return True
        try:
            sent = self.sock.send(self.output)
        except BlockingIOError:
            return True
        except OSError:
            return False
        del self.output[:sent]
        return True


class MasterServer:
    MAX_CLIENTS = 64

    def __init__(self, listener, reporting, log):
        self.listener = listener
        self.reporting = reporting
        self.log = log
        self.clients = []
        self.forget = lambda sock: None  # told of every socket before it closes
        reporting.listeners.append(self)

    def accept(self):
        try:
            sock, address = self.listener.accept()
        except OSError:
            return
        if len(self.clients) >= self.MAX_CLIENTS:
            sock.close()
            return
        sock.setblocking(False)
        self.clients.append(ListClient(sock, address, self))

    def game_changed(self, game):
        for client in self.clients:
            client.game_changed(game)

    def game_removed(self, game):
        for client in self.clients:
            client.game_removed(game)

    def readable(self, client):
        try:
            data = client.sock.recv(4096)
        except BlockingIOError:
            return
        except OSError:
            data = b""
        if not data:
            self.drop(client)
            return
        client.received(data)

    def after_io(self):
        for client in list(self.clients):
            if not client.flush() or (client.closing and not client.output):
                self.drop(client)

    def drop(self, client):
        if client in self.clients:
            self.clients.remove(client)
        self.forget(client.sock)
        try:
            client.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        client.sock.close()
