"""The byte ciphers the game's matchmaking client expects of the service.

ChatCipher: the chat connection's RC4 keystream from the client's own starting order.
ListCipher: the server list's Sapphire II stream (the stand-in enciphers, the client deciphers).
challenge_response: what a reporting host must answer to the master server's challenge.
"""
import base64

CHAT_START_ORDER = bytes(((k * 167 + 89) & 0xFF) for k in range(256))
LIST_CHALLENGE_LENGTH = 8
LIST_HEADER_LENGTH_MASK = 0xEC
LIST_SALT_LENGTH_MASK = 0xEA


def mix_with_secret_key(data, secret_key):
    key = secret_key.encode("latin-1")
    if not key:
        return bytes(data)
    return bytes(b ^ key[i % len(key)] for i, b in enumerate(data))


class ChatCipher:
    def __init__(self, key):
        self.p = bytearray(CHAT_START_ORDER)
        self.i = 0
        self.j = 0
        if not key:
            return
        running = 0
        for position in range(256):
            running = (running + self.p[position] + key[position % len(key)]) & 0xFF
            self.p[position], self.p[running] = self.p[running], self.p[position]

    def apply(self, data):
        p = self.p
        i, j = self.i, self.j
        out = bytearray(data)
        for n in range(len(out)):
            i = (i + 1) & 0xFF
            j = (j + p[i]) & 0xFF
            p[i], p[j] = p[j], p[i]
            out[n] ^= p[(p[i] + p[j]) & 0xFF]
        self.i, self.j = i, j
        return bytes(out)


def mix_list_challenge(challenge, secret_key, salt):
    out = bytearray(challenge)
    key = secret_key.encode("latin-1")
    if not key:
        return bytes(out)
    for n, s in enumerate(salt):
        target = (n * key[n % len(key)]) % LIST_CHALLENGE_LENGTH
        out[target] ^= out[n % LIST_CHALLENGE_LENGTH] ^ s
    return bytes(out)


class ListCipher:
    def __init__(self, key):
        self.p = bytearray(range(256))
        total = 0
        position_in_key = 0

        def draw(limit):
            nonlocal total, position_in_key
            if limit == 0:
                return 0
            mask = 1
            while mask < limit:
                mask = (mask << 1) + 1
            tries = 0
            while True:
                total = (self.p[total] + key[position_in_key]) & 0xFF
                position_in_key += 1
                if position_in_key >= len(key):
                    position_in_key = 0
                    total = (total + len(key)) & 0xFF
                drawn = mask & total
                tries += 1
                if tries > 11:
                    drawn %= limit
                if drawn <= limit:
                    return drawn

        for position in range(255, -1, -1):
            other = draw(position)
            self.p[position], self.p[other] = self.p[other], self.p[position]
        self.rotor = self.p[1]
        self.ratchet = self.p[3]
        self.avalanche = self.p[5]
        self.last_plain = self.p[7]
        self.last_cipher = self.p[total]

    def encipher(self, data):
        p = self.p
        out = bytearray(data)
        for n in range(len(out)):
            self.ratchet = (self.ratchet + p[self.rotor]) & 0xFF
            self.rotor = (self.rotor + 1) & 0xFF
            swap = p[self.last_cipher]
            p[self.last_cipher] = p[self.ratchet]
            p[self.ratchet] = p[self.last_plain]
            p[self.last_plain] = p[self.rotor]
            p[self.rotor] = swap
            self.avalanche = (self.avalanche + p[swap]) & 0xFF
            plain = out[n]
            self.last_cipher = plain ^ p[(p[self.avalanche] + p[self.rotor]) & 0xFF] ^ \
                p[p[(p[self.last_plain] + p[self.last_cipher] + p[self.ratchet]) & 0xFF]]
            self.last_plain = plain
            out[n] = self.last_cipher
        return bytes(out)


def challenge_response(challenge, secret_key):
    state = list(range(256))
    key = secret_key.encode("latin-1")
    if key:
        j = 0
        for i in range(256):
            j = (j + key[i % len(key)] + state[i]) & 0xFF
            state[i], state[j] = state[j], state[i]
    out = bytearray()
    total = 0
    y = 0
    for d in challenge:
        x = (total + d + 1) & 0xFF
        y = (y + state[x]) & 0xFF
        state[x], state[y] = state[y], state[x]
        out.append(d ^ state[(state[x] + state[y]) & 0xFF])
        total = (total + d + 1) & 0xFF
    return base64.b64encode(bytes(out)).decode("ascii").replace("=", "A")
