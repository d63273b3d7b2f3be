"""The chat front: each game connection is passed through to a real chat server (ngircd), and the
stand-in adds only what a standard server lacks: the enciphered "CRYPT" start, "USRIP", the user and
channel keys ("GETKEY", "GETCKEY", "GETCHANKEY", "SETCKEY", "SETCHANKEY" and the "BCAST" notices of
changed "b_" keys), and "UTM"/"ATM". Those two travel through the chat server as a private message
wrapped like a CTCP request ("\\x01UTM text\\x01") and are unwrapped again for the receiver, so rooms
and their members stay the chat server's business.

Keys live in the stand-in: a "*" query lists the users of a room that are connected through it.
"""
import os
import socket

from standin_ciphers import ChatCipher, mix_with_secret_key

SERVER_NAME = "matchstandin"
MAX_LINE = 1024
MAX_SERVER_LINE = 510
MAX_PENDING = 16384
MAX_KEYS = 32
MAX_KEY_NAME = 63
MAX_VALUE = 255
READ_ONLY_KEYS = ("username",)
TUNNELLED = ("UTM", "ATM")


def parse_line(line):
    """(prefix, command, params) as a chat server line has them; None without a command."""
    prefix = ""
    rest = line
    if rest.startswith(":"):
        prefix, _, rest = rest[1:].partition(" ")
    rest = rest.lstrip(" ")
    command, _, rest = rest.partition(" ")
    if not command:
        return None
    params = []
    rest = rest.lstrip(" ")
    while rest:
        if rest.startswith(":"):
            params.append(rest[1:])
            break
        word, _, rest = rest.partition(" ")
        params.append(word)
        rest = rest.lstrip(" ")
    return prefix, command.upper(), params


def prefix_nick(prefix):
    return prefix.split("!", 1)[0]


def parse_key_names(text):
    """The key names of "\\a\\b" (empty names dropped); None when the text is not such a list."""
    if text in ("", "*"):
        return []
    if not text.startswith("\\"):
        return None
    return [k for k in text.split("\\")[1:] if k]


def parse_pairs(text):
    """The pairs of "\\k\\v\\k\\v"; None when malformed or out of bounds."""
    if not text.startswith("\\"):
        return None
    parts = text.split("\\")[1:]
    if len(parts) % 2 != 0 or len(parts) // 2 > MAX_KEYS:
        return None
    pairs = []
    for n in range(0, len(parts), 2):
        key, value = parts[n], parts[n + 1]
        if not key or len(key) > MAX_KEY_NAME or len(value) > MAX_VALUE or any(c in key for c in " *"):
            return None
        pairs.append((key, value))
    return pairs


class ChatClient:
    def __init__(self, sock, address, front):
        self.sock = sock
        self.address = address
        self.front = front
        self.upstream = None
        self.from_client = bytearray()
        self.from_server = bytearray()
        self.to_client = bytearray()
        self.to_server = bytearray()
        self.receive_cipher = None
        self.send_cipher = None
        self.nick = ""
        self.user_name = ""
        self.channels = set()  # lower-cased names of the rooms the chat server confirmed
        self.operators = {}  # room -> lower-cased nicks the chat server showed this client as operators
        self.closing = False
        self.upstream_closed = False

    # Sending -----------------------------------------------------------------------------------
    def reply(self, line):
        data = (line + "\r\n").encode("latin-1", "replace")
        if self.send_cipher is not None:
            data = self.send_cipher.apply(data)
        if len(self.to_client) + len(data) > MAX_PENDING:
            self.closing = True
            return
        self.to_client += data

    def numeric(self, number, *params):
        words = [self.nick or "*"] + list(params)
        last = words.pop()
        self.reply(":%s %s %s :%s" % (SERVER_NAME, number, " ".join(words), last))

    def upstream_line(self, line):
        # A standard chat server hangs up on a line over 512 bytes; the player is told instead.
        if len(line.encode("latin-1", "replace")) > MAX_SERVER_LINE:
            self.reply(":%s NOTICE %s :Line too long for the chat server, not sent" % (SERVER_NAME, self.nick or "*"))
            return
        if len(self.to_server) + len(line) + 2 > MAX_PENDING:
            self.closing = True
            return
        self.to_server += (line + "\r\n").encode("latin-1", "replace")

    def fail(self, reason):
        self.reply("ERROR :%s" % reason)
        self.closing = True

    # From the game -----------------------------------------------------------------------------
    def client_bytes(self, data):
        if self.receive_cipher is not None:
            data = self.receive_cipher.apply(data)
        self.from_client += data
        while not self.closing:
            ends = [i for i in (self.from_client.find(b"\r"), self.from_client.find(b"\n")) if i >= 0]
            if not ends:
                if len(self.from_client) > MAX_LINE:
                    self.fail("Line too long")
                return
            end = min(ends)
            if end > MAX_LINE:
                self.fail("Line too long")
                return
            line = bytes(self.from_client[:end]).decode("latin-1").rstrip(" ")
            del self.from_client[:end + 1]
            if line and b"\0" not in line.encode("latin-1"):
                self.client_line(line)

    def client_line(self, line):
        parsed = parse_line(line)
        if parsed is None:
            return
        _, command, params = parsed
        handler = {
            "CRYPT": self.on_crypt, "USRIP": self.on_usrip, "USER": self.on_user, "GETKEY": self.on_getkey,
            "GETCKEY": self.on_getckey, "GETCHANKEY": self.on_getchankey, "SETCKEY": self.on_setckey,
            "SETCHANKEY": self.on_setchankey, "UTM": self.on_tunnelled, "ATM": self.on_tunnelled,
            "PING": self.on_ping,
        }.get(command)
        if handler is not None:
            handler(command, params, line)
        elif self.upstream is not None:
            self.upstream_line(line)

    def on_crypt(self, command, params, line):
        if self.receive_cipher is not None or len(params) != 3 or params[0].lower() != "des":
            self.fail("Bad CRYPT")
            return
        secret = self.front.secret_keys.get(params[2])
        if secret is None:
            self.fail("Unknown game")
            return
        first = os.urandom(8).hex()
        second = os.urandom(8).hex()
        self.reply(":%s 705 * %s %s" % (SERVER_NAME, first, second))
        # The client enciphers with the first challenge and deciphers with the second.
        self.receive_cipher = ChatCipher(mix_with_secret_key(first.encode("ascii"), secret))
        self.send_cipher = ChatCipher(mix_with_secret_key(second.encode("ascii"), secret))
        # What is left of the buffer came before the client heard the challenges: plain text.

    def on_usrip(self, command, params, line):
        self.reply(":%s 302 * :=+@%s" % (SERVER_NAME, self.address[0]))

    def on_user(self, command, params, line):
        if len(params) != 4:
            self.upstream_line(line)
            return
        # The service's user names carry the player's address and profile ("X...X|0"), which a
        # standard server refuses; it gets a plain form and the stand-in shows the real one.
        self.user_name = params[0][:127]
        plain = "".join(c if c.isascii() and c.isalnum() else "x" for c in self.user_name)[:16] or "player"
        self.upstream_line("USER %s %s %s :%s" % (plain, params[1], params[2], params[3]))

    def on_ping(self, command, params, line):
        if params:
            self.upstream_line(line)
        else:
            self.reply(":%s PONG %s :%s" % (SERVER_NAME, SERVER_NAME, SERVER_NAME))

    def on_tunnelled(self, command, params, line):
        if len(params) != 2 or not params[0] or not params[1]:
            return
        self.upstream_line("PRIVMSG %s :\x01%s %s\x01" % (params[0], command, params[1]))

    def values_of(self, keys, stored, user):
        text = ""
        for key in keys:
            if key == "b_*":
                continue
            value = user.user_name if user is not None and key == "username" else stored.get(key, "")
            text += "\\" + value
        if "b_*" in keys:
            for key, value in stored.items():
                if key.startswith("b_"):
                    text += "\\%s\\%s" % (key, value)
        return text

    def on_getkey(self, command, params, line):
        if len(params) != 4 or parse_key_names(params[3]) is None:
            return
        target, query, keys = params[0], params[1], parse_key_names(params[3])
        if target.startswith("#"):
            for user in self.front.members(target):
                self.numeric("700", user.nick, query, self.values_of(keys, {}, user))
            self.numeric("701", target, query, "End of GETKEY")
            return
        user = self.front.find(target or self.nick)
        if user is not None:
            self.numeric("700", user.nick, query, self.values_of(keys, {}, user))
        else:
            self.numeric("701", target, query, "End of GETKEY")

    def on_getckey(self, command, params, line):
        if len(params) != 5 or parse_key_names(params[4]) is None:
            return
        channel, who, query, keys = params[0], params[1], params[2], parse_key_names(params[4])
        # A room's keys are for those in it.
        members = self.front.members(channel) if channel.lower() in self.channels else []
        users = members if who == "*" else [u for u in members if u.nick.lower() == who.lower()]
        for user in users:
            stored = self.front.user_keys.get((channel.lower(), user.nick.lower()), {})
            self.numeric("702", channel, user.nick, query, self.values_of(keys, stored, user))
        self.numeric("703", channel, query, "End of GETCKEY")

    def on_getchankey(self, command, params, line):
        if len(params) != 4 or parse_key_names(params[3]) is None:
            return
        channel, query, keys = params[0], params[1], parse_key_names(params[3])
        stored = self.front.channel_keys.get(channel.lower(), {}) if channel.lower() in self.channels else {}
        if keys:
            values = self.values_of(keys, stored, None)
        else:
            values = "".join("\\%s\\%s" % pair for pair in stored.items())
        self.numeric("704", channel, query, values)

    def store(self, store, key, pairs):
        current = store.setdefault(key, {})
        changed = []
        for name, value in pairs:
            if name in READ_ONLY_KEYS or (name not in current and len(current) >= MAX_KEYS):
                continue
            if current.get(name) != value:
                changed.append((name, value))
            current[name] = value
        return [(k, v) for k, v in changed if k.startswith("b_")]

    def on_setckey(self, command, params, line):
        if len(params) != 3 or params[0].lower() not in self.channels:
            return
        channel, who, pairs = params[0], params[1], parse_pairs(params[2])
        # Nobody sets another player's keys.
        if pairs is None or who.lower() != self.nick.lower():
            return
        changed = self.store(self.front.user_keys, (channel.lower(), self.nick.lower()), pairs)
        if changed:
            text = "".join("\\%s\\%s" % pair for pair in changed)
            for user in self.front.members(channel):
                if user is not self:
                    user.numeric("702", channel, self.nick, "BCAST", text)

    def on_setchankey(self, command, params, line):
        # A room's own keys are its operators' to set.
        if len(params) != 2 or self.nick.lower() not in self.operators.get(params[0].lower(), ()):
            return
        channel, pairs = params[0], parse_pairs(params[1])
        if pairs is None:
            return
        changed = self.store(self.front.channel_keys, channel.lower(), pairs)
        if changed:
            text = "".join("\\%s\\%s" % pair for pair in changed)
            for user in self.front.members(channel):
                if user is not self:
                    user.numeric("704", channel, "BCAST", text)

    def mode_changed(self, channel, modes, arguments):
        adding = True
        arguments = list(arguments)
        for letter in modes:
            if letter in "+-":
                adding = letter == "+"
            elif letter in "ovbkeI" or (letter == "l" and adding):
                argument = arguments.pop(0) if arguments else ""
                if letter == "o" and argument:
                    ops = self.operators.setdefault(channel, set())
                    (ops.add if adding else ops.discard)(argument.lower())

    # From the chat server ----------------------------------------------------------------------
    def server_bytes(self, data):
        self.from_server += data
        while True:
            end = self.from_server.find(b"\n")
            if end < 0:
                if len(self.from_server) > MAX_PENDING:
                    self.fail("The chat server sent too long a line")
                return
            line = bytes(self.from_server[:end]).decode("latin-1").rstrip("\r")
            del self.from_server[:end + 1]
            self.server_line(line)

    def server_line(self, line):
        parsed = parse_line(line)
        if parsed is not None:
            prefix, command, params = parsed
            line = self.front.real_user_names(line, prefix, command, params)
            prefix = parse_line(line)[0]
            sender = prefix_nick(prefix)
            own = sender.lower() == self.nick.lower() and self.nick
            if command == "001" and params:
                self.nick = params[0]
            elif command == "NICK" and params and own:
                self.front.renamed(self, params[0])
                self.nick = params[0]
            elif command == "JOIN" and params and own:
                self.channels.add(params[0].lower())
            elif command == "PART" and params and own:
                self.front.left(self, params[0])
            elif command == "KICK" and len(params) >= 2 and params[1].lower() == self.nick.lower():
                self.front.left(self, params[0])
            self.track_operators(command, sender, params)
            if command == "PRIVMSG" and len(params) == 2:
                text = params[1]
                for kind in TUNNELLED:
                    if text.startswith("\x01%s " % kind) and text.endswith("\x01"):
                        line = ":%s %s %s :%s" % (prefix, kind, params[0], text[len(kind) + 2:-1])
        self.reply(line)

    def track_operators(self, command, sender, params):
        if command in ("PART", "KICK") and params:
            gone = params[1] if command == "KICK" and len(params) >= 2 else sender
            self.operators.get(params[0].lower(), set()).discard(gone.lower())
        elif command in ("QUIT", "NICK"):
            for ops in self.operators.values():
                if sender.lower() in ops:
                    ops.discard(sender.lower())
                    if command == "NICK" and params:
                        ops.add(params[0].lower())
        elif command == "353" and len(params) == 4 and params[2].lower() in self.channels:
            ops = self.operators.setdefault(params[2].lower(), set())
            ops.update(n[1:].lower() for n in params[3].split() if n.startswith("@"))
        elif command == "MODE" and len(params) >= 2 and params[0].lower() in self.channels:
            self.mode_changed(params[0].lower(), params[1], params[2:])


class ChatFront:
    MAX_CLIENTS = 64

    def __init__(self, listener, chat_server, secret_keys, log):
        self.listener = listener
        self.chat_server = chat_server  # (host, port) of the real chat server
        self.secret_keys = secret_keys
        self.log = log
        self.clients = []
        self.user_keys = {}  # (room, nick) -> {key: value}
        self.channel_keys = {}  # room -> {key: value}
        self.forget = lambda sock: None  # told of every socket before it closes

    def members(self, channel):
        return [c for c in self.clients if channel.lower() in c.channels]

    def find(self, nick):
        return next((c for c in self.clients if c.nick and c.nick.lower() == nick.lower()), None)

    def real_user_names(self, line, prefix, command, params):
        """The line with the user names of the stand-in's own clients as they gave them."""
        nick, bang, rest = prefix.partition("!")
        user = self.find(nick) if bang else None
        if user is not None and user.user_name:
            host = rest.partition("@")[2]
            line = ":%s!%s@%s%s" % (nick, user.user_name, host, line[1 + len(prefix):])
        if command == "352" and len(params) == 8:
            user = self.find(params[5])
            if user is not None and user.user_name and params[2] != user.user_name:
                head = ":%s 352 %s" % (prefix, " ".join(params[:2]))
                line = "%s %s %s :%s" % (head, user.user_name, " ".join(params[3:7]), params[7])
        return line

    def renamed(self, client, new_nick):
        for (room, nick) in list(self.user_keys):
            if nick == client.nick.lower():
                self.user_keys[(room, new_nick.lower())] = self.user_keys.pop((room, nick))

    def left(self, client, channel):
        client.channels.discard(channel.lower())
        client.operators.pop(channel.lower(), None)
        self.user_keys.pop((channel.lower(), client.nick.lower()), None)
        if not self.members(channel):
            self.channel_keys.pop(channel.lower(), None)

    def accept(self):
        try:
            sock, address = self.listener.accept()
        except OSError:
            return None
        if len(self.clients) >= self.MAX_CLIENTS:
            sock.close()
            return None
        sock.setblocking(False)
        client = ChatClient(sock, address, self)
        try:
            upstream = socket.create_connection(self.chat_server, timeout=5)
            upstream.setblocking(False)
            client.upstream = upstream
        except OSError:
            client.fail("The chat server cannot be reached")
        self.clients.append(client)
        self.log("chat connection from %s:%d" % address)
        return client

    def drop(self, client):
        if client not in self.clients:
            return
        for channel in list(client.channels):
            self.left(client, channel)
        self.clients.remove(client)
        for sock in (client.sock, client.upstream):
            if sock is None:
                continue
            self.forget(sock)
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            sock.close()
        self.log("chat connection closed %s:%d" % client.address)
