#!/usr/bin/env python3
"""The independent reader of the net stream (tools/netwire.py) decodes the game's golden messages to
the same fields the game holds, and Python's own CRC-32 and float packing give the validation's
checksums.

Usage: netwire_test.py SOURCE_ROOT NET_WIRE_DUMP_PROGRAM
"""
import json
import os
import struct
import subprocess
import sys
import unittest
import zlib


class NetWireReaderTest(unittest.TestCase):
    root = None
    dump = None
    lines = None
    netwire = None

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, os.path.join(cls.root, "tools"))
        import netwire
        cls.netwire = netwire
        cls.catalogue = netwire.Catalogue(cls.root)
        out = subprocess.run([cls.dump], check=True, capture_output=True, text=True).stdout
        # The engine may print lines of its own; the dump's are the JSON ones.
        cls.lines = [json.loads(line) for line in out.splitlines() if line.startswith("{")]

    def messages(self):
        return {line["name"]: line for line in self.lines if line["kind"] == "message"}

    def test_every_golden_message_decodes_to_the_fields_the_game_holds(self):
        messages = self.messages()
        self.assertGreater(len(messages), 33, "the dump holds a message of every class of the table")
        for name, message in messages.items():
            with self.subTest(name):
                decoded = self.netwire.decode(bytes.fromhex(message["hex"]), self.catalogue)
                self.assertEqual(decoded, message["record"])

    def test_the_fixed_forms_hold(self):
        messages = self.messages()
        empty = bytes.fromhex(messages["EmptyValidation"]["hex"])
        self.assertEqual(len(empty), 109)
        self.assertEqual(empty, bytes([11]) + bytes(108))
        self.assertEqual(messages["PlayerChat"]["hex"], "1100000403020162006100686900")
        client = self.netwire.decode(bytes.fromhex("020000e8030000"), self.catalogue)
        self.assertEqual(client, {"class": "ClientMsg", "fields": {"MsgId#0": 0, "DispatchTime#1": 1000}})
        setup = bytes.fromhex(messages["GameDataSetup"]["hex"])
        self.assertEqual(setup[7], 19, "a contained scheme is written at 19")
        at_31 = setup[:7] + bytes([31]) + setup[8:]
        self.assertEqual(self.netwire.decode(at_31, self.catalogue), messages["GameDataSetup"]["record"])

    def test_broken_packets_are_refused(self):
        good = bytes.fromhex(self.messages()["FilledValidation"]["hex"])
        for cut in range(len(good)):
            with self.assertRaises(self.netwire.WireError):
                self.netwire.decode(good[:cut], self.catalogue)
        with self.assertRaises(self.netwire.WireError):
            self.netwire.decode(bytes([33]), self.catalogue)
        with self.assertRaises(self.netwire.WireError):
            self.netwire.decode(good + b"\0", self.catalogue)

    def test_the_checksums_agree_with_pythons_own(self):
        kinds = {line["kind"] for line in self.lines}
        self.assertTrue({"inventory", "vector", "matrix"} <= kinds)
        for line in self.lines:
            if line["kind"] == "inventory":
                self.assertEqual(zlib.crc32(line["text"].encode("ascii")), line["checksum"], line["text"])
            elif line["kind"] == "vector":
                x, y, z = line["bits"]
                self.assertEqual((((x ^ 0xCDCDCDCD) + y) & 0xFFFFFFFF) ^ z, line["checksum"])
            elif line["kind"] == "matrix":
                self.assertEqual((0x45454545 + sum(line["bits"])) & 0xFFFFFFFF, line["checksum"])
        one, two, three = (struct.unpack("<I", struct.pack("<f", v))[0] for v in (1.0, 2.0, 3.0))
        self.assertEqual((((one ^ 0xCDCDCDCD) + two) & 0xFFFFFFFF) ^ three, 0x720DCDCD)


if __name__ == "__main__":
    NetWireReaderTest.root, NetWireReaderTest.dump = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
