#!/usr/bin/env python3
"""The speech-line check: it finds the speech banks and phrases the game code uses and fails exactly
when a bank is not made or lacks a phrase, and reports a damaged object bank as an error.

Usage: speechnames_test.py SOURCE_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None
ROOT = None


class SpeechNames(unittest.TestCase):
    def setUp(self):
        sys.path.insert(0, os.path.join(ROOT, "tools"))
        import zefsound
        self.zefsound = zefsound
        self.root = tempfile.mkdtemp(prefix="speechnames_")
        self.source = os.path.join(self.root, "src")
        self.data = os.path.join(self.root, "Data")
        self.sounds = os.path.join(self.data, "Audio", "ZNSoundBanks", "PC")
        os.makedirs(os.path.join(self.source, "code"))
        os.makedirs(self.sounds)
        with open(os.path.join(self.source, "code", "Speech.cpp"), "w") as stream:
            stream.write('// "vonever" in a comment is no bank.\n'
                         'const char* const kSpeechLines[] = {".Cheer", ".Yawn"};\n'
                         'const char* kBank = "voclassi";\n'
                         'void F() { Say("Jump"); }\n')

    def tearDown(self):
        shutil.rmtree(self.root)

    def bank(self, name, phrases, three_d=False):
        bank = {"name": name, "id": 1, "samples": [], "objects": []}
        for phrase in phrases:
            bank["samples"].append({"name": phrase, "tone": 440, "ms": 10})
            bank["objects"].append({"name": name[2:] + "." + phrase, "samples": [phrase], "3d": three_d})
        for suffix, data in ((".sab", self.zefsound.sample_bank(bank, self.root)),
                             (".sob", self.zefsound.object_bank(bank, []))):
            with open(os.path.join(self.sounds, name + suffix), "wb") as stream:
                stream.write(data)

    def run_tool(self):
        result = subprocess.run([sys.executable, TOOL, "check", "--source", self.source, "--data", self.data],
                                capture_output=True, text=True)
        return result.returncode, result.stdout

    def test_every_line_in_every_bank_passes(self):
        self.bank("voclassi", ["Cheer", "Yawn", "Jump"], three_d=True)
        code, out = self.run_tool()
        self.assertEqual(code, 0, out)

    def test_a_missing_line_or_bank_fails(self):
        self.bank("voclassi", ["Cheer", "Jump"])
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("the speech bank voclassi has no line Yawn", out)
        os.remove(os.path.join(self.sounds, "voclassi.sab"))
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("the speech bank voclassi is not made", out)

    def test_an_acted_phrase_is_a_line_but_a_teams_voice_is_not(self):
        with open(os.path.join(self.data, "Banks.xml"), "w") as stream:
            stream.write("<a><Acting><Speech>Wave</Speech></Acting>"
                         "<StoredTeamData><Speech>voclassi</Speech></StoredTeamData></a>\n")
        self.bank("voclassi", ["Cheer", "Yawn", "Jump"])
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("the speech bank voclassi has no line Wave", out)
        self.assertNotIn("no line voclassi", out)

    def test_a_damaged_object_bank_is_an_error_not_a_crash(self):
        self.bank("voclassi", ["Cheer", "Yawn", "Jump"])
        path = os.path.join(self.sounds, "voclassi.sob")
        with open(path, "rb") as stream:
            data = stream.read()
        for damaged in (data[:20], b"XXXX" + data[4:], data[:16] + b"\xff" * 40):
            with open(path, "wb") as stream:
                stream.write(damaged)
            code, out = self.run_tool()
            self.assertEqual(code, 2, out)


if __name__ == "__main__":
    ROOT = sys.argv.pop(1)
    TOOL = os.path.join(ROOT, "tools", "speechnames.py")
    unittest.main()
