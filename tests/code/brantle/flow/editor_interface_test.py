#!/usr/bin/env python3
"""The level editor's interface in the built game: "/STARTUP:EDIT" makes the service, which listens
on 127.0.0.1 only; the test connects as an editor would and drives every request over frames,
then sends broken frames, each answered with the reason before the game drops the editor, and
connects again.

A frame is a 32-bit little-endian body length, then the body: the request kind and a zero word,
the request's fields, and the texts and arrays its fields name by offset and length. An answer
is the kind, a status word (0 done, 1 refused) and the answer's fields; an error frame's kind is
0xFFFF. Every answer is waited for on the socket, never after a fixed wait.

The editor's start-up says in the log what it loaded: the level music, the game's sound banks and
the "voclassi" speech bank (unless the machine has no sound, which the log says instead), and the
particle data. A second run starts on a copy of the data with sound banks missing or broken and a
broken particle bank: the log says what did not load, and the editor is served all the same.

Usage: editor_interface_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs xvfb-run and xdotool (see game_under_x.py).
"""
import os
import re
import shutil
import socket
import struct
import sys
import tempfile

from game_under_x import DriveTest, Game, run_under_x

MARKER = "BRANTLE_EDITOR_INTERFACE_UNDER_X"
ARGUMENTS = ["/STARTUP:EDIT", "/EDITORPORT:0", "/NOLOGOMOVIE", "/NOMOVIES", "/NOATTRACT"]
LISTENING = re.compile(r"Editor interface listening on 127\.0\.0\.1:(\d+)")

SOUND_OFF = "Editor start-up: sound is off"
SOUNDS = ["Editor start-up: the level music plays"] + [
    "Editor start-up: sound bank %s loaded" % bank for bank in ("weapons", "cheer", "streamfx")
] + ["Editor start-up: speech bank voclassi loaded"]
PARTICLES = "Editor start-up: particle data loaded"
NO_PARTICLES = "Editor start-up: particle data did not load"
SOUND_FOLDER = os.path.join("Data", "Audio", "ZNSoundBanks", "PC")

(HANDSHAKE, REVISION, BANK_NAME, ALLOC, FREE, ADD_REF, ADD_VIS, REMOVE_VIS, UPDATE, BOUNDS, POLY_COUNT, SURROUND,
 COLLISION, THEME, SHOW_WATER, HIDE_WATER, LIGHTING, RESHADOW, CAMERA, IN_GAME, MATERIALS, FLUSH, RANDOM_LAND, MOVIE,
 PARTICLE, EXPORT) = range(26)
DONE, REFUSED, ERROR = 0, 1, 0xFFFF
ANSWER_SECONDS = 120  # a busy machine may take long over a frame; the answer ends the wait


class Request:
    """A request body: fixed fields, then the referenced bytes appended in order."""

    def __init__(self, kind):
        self.fixed = bytearray(struct.pack("<HH", kind, 0))
        self.refs = []

    def pack(self, fmt, *values):
        self.fixed += struct.pack("<" + fmt, *values)
        return self

    def ref(self, data):
        self.refs.append((len(self.fixed), bytes(data)))
        self.fixed += struct.pack("<II", 0, len(data))
        return self

    def body(self):
        body = bytearray(self.fixed)
        for at, data in self.refs:
            struct.pack_into("<I", body, at, len(body))
            body += data
        return bytes(body)


def land_frame(index, version, x, y, z, voxel=1):
    """A frame of x by y by z solid voxels (the editor's planes hold x + 1 rows of y + 1 per layer)."""
    r = Request(UPDATE).pack("HHi", index, x * y * z, version).ref(b"EDITORBOX")
    r.pack("12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)
    r.pack("9f", 0, 0, 0, 1, 1, 1, 0, 0, 0)
    r.pack("16f", *([0] * 6 + [1, 1]) * 2)
    r.pack("8B", x + 1, y + 1, z + 1, 0, 0, 1, 0, 0).pack("fI", 0.0, 0xFFFFFFFF)
    plane = z * (x + 1) * (y + 1)
    r.ref(bytes([voxel]) * plane).ref(bytes(plane)).ref(bytes(plane))
    r.ref(bytes(4 * (z + 1) * (x + 1))).ref(bytes(4 * 128))
    return r.pack("i", 0).body()


def heightmap(version, size, height):
    return Request(UPDATE).pack("HHii", 0xFFFF, 0, version, size).ref(struct.pack("<%df" % (size * size),
                                                                                  *[height] * (size * size))).body()


class Editor:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=ANSWER_SECONDS)

    def close(self):
        self.sock.close()

    def read_exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def send_raw(self, data):
        self.sock.sendall(data)

    def read_answer(self):
        """(kind, status, fields), or None when the game closed the connection."""
        prefix = self.read_exactly(4)
        if prefix is None:
            return None
        body = self.read_exactly(struct.unpack("<I", prefix)[0])
        if body is None or len(body) < 4:
            return None
        kind, status = struct.unpack_from("<HH", body)
        return kind, status, body[4:]

    def ask(self, body):
        self.send_raw(struct.pack("<I", len(body)) + body)
        return self.read_answer()

    def closed_by_game(self):
        try:
            return self.sock.recv(1) == b""
        except ConnectionResetError:
            return True


def text(fields, at=0):
    (n,) = struct.unpack_from("<H", fields, at)
    return fields[at + 2:at + 2 + n].decode()


def link_or_copy(source, target):
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


class EditorInterfaceTest(DriveTest):
    def ask(self, editor, body, status=DONE):
        answer = editor.ask(body)
        self.assertIsNotNone(answer, "the game closed the connection")
        kind, got, fields = answer
        self.assertEqual(kind, struct.unpack_from("<H", body)[0])
        self.assertEqual(got, status, "kind %d" % kind)
        return fields

    def test_an_editor_drives_every_request_and_a_broken_frame_drops_it(self):
        with tempfile.TemporaryDirectory() as user:
            game = Game(self.program, ARGUMENTS, user)
            try:
                self.assertTrue(game.until(lambda: LISTENING.search(game.text()), 180), game.text()[-4000:])
                port = int(LISTENING.search(game.text()).group(1))
                self.check_start_up_loads(game.text())
                self.drive(game, port)
                self.break_frames(game, port)
                self.refuse_other_addresses(port)
            finally:
                status, log = game.stop()
            self.assertEqual(status, 0, log[-4000:])

    def check_start_up_loads(self, log):
        self.assertIn(PARTICLES, log)
        if SOUND_OFF in log:
            return  # a machine without sound: the editor runs silent
        for line in SOUNDS:
            self.assertIn(line, log)
        self.assertNotIn("did not load", log)

    def test_missing_and_broken_banks_are_logged_and_the_editor_is_served(self):
        # Beside the built data, so that its files can be hard links: the game refuses symbolic links
        # that lead out of its data.
        with tempfile.TemporaryDirectory(dir=os.getcwd()) as folder:
            # The built data, each file linked; a bank under test is unlinked before it is written.
            shutil.copytree("Data", os.path.join(folder, "Data"), symlinks=True, copy_function=link_or_copy)
            sounds = os.path.join(folder, SOUND_FOLDER)
            for name in ("cheer.sob", "cheer.sab"):
                os.remove(os.path.join(sounds, name))
            broken = {
                os.path.join(sounds, "voclassi.sob"): b"\xff" * 64,
                os.path.join(sounds, "voclassi.sab"): struct.pack("<4I", 0x7FFFFFFF, 0xFFFFFFFF, 3, 0),
                os.path.join(folder, "Data", "Tweak", "PartTwk.xml"): b"<ZefArchive><Broken",
                os.path.join(folder, "Data", "Tweak", "PartTwk.zef"): b"ZEF\0" + b"\xff" * 60,
            }
            for path, data in broken.items():
                if os.path.lexists(path):
                    os.remove(path)
                with open(path, "wb") as out:
                    out.write(data)
            user = os.path.join(folder, "user")
            os.mkdir(user, 0o700)
            game = Game(self.program, ARGUMENTS, user, cwd=folder)
            try:
                self.assertTrue(game.until(lambda: LISTENING.search(game.text()), 180), game.text()[-4000:])
                log = game.text()
                self.assertIn(NO_PARTICLES, log)
                self.assertNotIn("a link leads outside", log)
                if SOUND_OFF not in log:
                    self.assertIn("Editor start-up: sound bank cheer did not load", log)
                    self.assertIn("Editor start-up: speech bank voclassi did not load", log)
                    self.assertIn("Editor start-up: sound bank weapons loaded", log)
                editor = Editor(int(LISTENING.search(log).group(1)))
                try:
                    self.assertEqual(struct.unpack("<i", self.ask(editor, Request(HANDSHAKE).body()))[0], 12)
                    # An effect of the particle data that did not load is refused, not a crash.
                    self.ask(editor, Request(PARTICLE).pack("i3f", 0, 0, 50, 0).ref(b"ZNPF_Firework1").pack("ii", 0, 0)
                             .body(), REFUSED)
                finally:
                    editor.close()
            finally:
                status, log = game.stop()
            self.assertEqual(status, 0, log[-4000:])

    def drive(self, game, port):
        editor = Editor(port)
        try:
            self.ask(editor, Request(SHOW_WATER).body(), REFUSED)
            self.assertTrue(game.wait_for("is NOT a handshake message"))
            self.assertEqual(struct.unpack("<i", self.ask(editor, Request(HANDSHAKE).body()))[0], 12)
            self.assertTrue(text(self.ask(editor, Request(REVISION).pack("i", 2).body())).startswith("V0.3"))
            self.assertTrue(text(self.ask(editor, Request(BANK_NAME).pack("i", 0).body())))
            self.ask(editor, Request(BANK_NAME).pack("i", 30).body(), REFUSED)
            slot = self.ask(editor, Request(ALLOC).pack("H", 64).body())
            self.assertEqual(struct.unpack_from("<HB", slot), (0, 0))
            self.ask(editor, land_frame(0, 1, 4, 4, 4))
            unchanged = self.ask(editor, land_frame(0, 1, 4, 4, 4))
            self.assertEqual(struct.unpack_from("<iH", unchanged), (0, 0), "the same version is not built again")
            for kind in (ADD_REF, ADD_VIS, REMOVE_VIS):
                self.ask(editor, Request(kind).pack("H", 0).body())
            hit = self.ask(editor, Request(COLLISION).pack("6fi", 0, 500, 0, 0, -1, 0, 1000).body())
            self.assertEqual(len(hit), 5)
            self.ask(editor, heightmap(-2, 100, 0.1))
            bounds = self.ask(editor, Request(BOUNDS).body())
            self.assertEqual(struct.unpack_from("<ii", bounds, 24), (100, 100))
            polygons = self.ask(editor, Request(POLY_COUNT).pack("i", 3).ref(struct.pack("<9f", *[0.5] * 9)).body())
            self.assertEqual(struct.unpack("<i", polygons)[0], 8)
            surround = self.ask(editor, Request(SURROUND).body())
            self.assertEqual(struct.unpack_from("<i", surround, 32)[0], 10000)
            self.ask(editor, Request(THEME).ref(b"CAMELOT").ref(b"DAY").body())
            self.ask(editor, Request(THEME).ref(b"ATLANTIS").ref(b"DAY").body(), REFUSED)
            for body in (Request(HIDE_WATER).body(), Request(SHOW_WATER).body(), Request(LIGHTING).pack("i", 0).body(),
                         Request(LIGHTING).pack("i", 1).body(), Request(RESHADOW).body(), Request(CAMERA).body(),
                         Request(IN_GAME).pack("i", 1).body(), Request(IN_GAME).pack("i", 0).body()):
                self.ask(editor, body)
            status = self.ask(editor, Request(PARTICLE).pack("i3f", 5, 0, 0, 0).ref(b"").pack("ii", 0, 0).body())
            self.assertEqual(len(status), 4)
            # An effect of the loaded particle data starts and answers its id.
            effect = self.ask(editor, Request(PARTICLE).pack("i3f", 0, 0, 50, 0).ref(b"ZNPF_Firework1").pack("ii", 0, 0)
                              .body())
            self.assertGreater(struct.unpack("<i", effect)[0], 0)
            # The land as one mesh object, written in the game's folder.
            self.ask(editor, Request(EXPORT).ref(b"EditorExportTest.zef").body())
            try:
                self.assertGreater(os.path.getsize("EditorExportTest.zef"), 0)
            finally:
                os.remove("EditorExportTest.zef")
            self.ask(editor, Request(EXPORT).ref(b"../EditorExport.zef").body(), REFUSED)
            self.ask(editor, Request(EXPORT).ref(b"/tmp/EditorExport.zef").body(), REFUSED)
            self.ask(editor, Request(FREE).pack("H", 0).body())
            self.ask(editor, Request(FREE).pack("H", 0).body())
            self.ask(editor, Request(MATERIALS).ref(b"ThemeCamelot/ThemeCamelot.txt").body())
            self.ask(editor, Request(MATERIALS).ref(b"../../etc/passwd").body(), REFUSED)
            self.ask(editor, Request(FLUSH).body())
            self.ask(editor, Request(RANDOM_LAND).ref(b"ARABIAN").body(), REFUSED)
            self.ask(editor, Request(RANDOM_LAND).ref(b"CAMELOT").body())
            # A movie that does not exist ends at once, and the editor's view comes back.
            self.ask(editor, Request(MOVIE).ref(b"NoSuchMovie").pack("B", 1).body())
            self.assertTrue(game.wait_for("EFMV player enables network interrupts"))
            self.ask(editor, Request(CAMERA).body())
            self.ask(editor, Request(FLUSH).body())
            # The world was rebuilt: slots are handed out from 0 again and take frames.
            slot = self.ask(editor, Request(ALLOC).pack("H", 27).body())
            self.assertEqual(struct.unpack_from("<H", slot)[0], 0)
            self.ask(editor, land_frame(0, 1, 3, 3, 3))
        finally:
            editor.close()

    def break_frames(self, game, port):
        broken = [
            ("a frame index past the slots", struct.pack("<I", 6) + Request(FREE).pack("H", 5000).body(),
             "frame index 5000 is not below 1024"),
            ("a text reaching past the frame", struct.pack("<I", 12) + struct.pack("<HHII", EXPORT, 0, 8, 100),
             "past the end of the frame"),
            ("an unknown kind", struct.pack("<I", 4) + struct.pack("<HH", 77, 0), "kind 77 is no request"),
            ("a frame longer than the limit", struct.pack("<I", 0x7FFFFFFF) + b"\0" * 16, "is refused"),
            ("an empty frame", struct.pack("<I", 0), "is refused"),
        ]
        for what, data, reason in broken:
            editor = Editor(port)
            try:
                # A new editor starts with the handshake.
                self.assertEqual(struct.unpack("<i", self.ask(editor, Request(HANDSHAKE).body()))[0], 12)
                editor.send_raw(data)
                answer = editor.read_answer()
                self.assertIsNotNone(answer, what)
                self.assertEqual(answer[0], ERROR, what)
                self.assertIn(reason, text(answer[2]), what)
                self.assertTrue(editor.closed_by_game(), what)
            finally:
                editor.close()
        self.assertTrue(game.wait_for("the editor is dropped"))

    def refuse_other_addresses(self, port):
        # The service listens on the loopback only: any other address of the machine is refused.
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            probe.connect(("192.0.2.1", 9))  # no packet is sent; it only picks the outgoing address
            own = probe.getsockname()[0]
        except OSError:
            return
        finally:
            probe.close()
        if own.startswith("127."):
            return
        with self.assertRaises(OSError):
            socket.create_connection((own, port), timeout=30).close()


if __name__ == "__main__":
    sys.exit(run_under_x(EditorInterfaceTest, MARKER))
