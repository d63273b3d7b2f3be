#!/usr/bin/env python3
"""The level maker: a description becomes a level landscape in both object-file forms and a
heightmap of the stored layout; every broken description is refused with where and why and
writes nothing; random damage to a good description never crashes the reader.

Usage: zeflevel_test.py SOURCE_ROOT
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

TOOLS = None
GOOD = """# a test level
level Test
root SLIPPY
material 1
frame PERM_Base at 0 0 0 size 4 2 4 scale 10 material 3 solid
frame Hill at 0 40 0 size 6 5 6 scale 10 material 2 hill 1
frame Arch at 60 40 0 size 8 4 2 scale 10 material 2 arch 2
detail Hill VISIBLE_Tree Scenery.Tree 3 5 3
detail Hill PNTLGHT_255_0_0_40_KEY-LAMP - 1 top 1 2.5
heightmap 0.1 0.3 0.8
"""


def contents(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


class ZefLevelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, TOOLS)
        global zeflevel, zefobject
        import zeflevel  # noqa: F401
        import zefobject  # noqa: F401

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zeflevel_")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_tool(self, text, *options):
        path = os.path.join(self.folder, "level.txt")
        with open(path, "w") as f:
            f.write(text)
        return subprocess.run([sys.executable, os.path.join(TOOLS, "zeflevel.py")] + list(options) + [path, self.folder],
                              capture_output=True, text=True)

    def test_writes_the_landscape_in_both_forms_and_the_heightmap(self):
        result = self.run_tool(GOOD)
        self.assertEqual(result.returncode, 0, result.stderr)
        xan = contents(os.path.join(self.folder, "Test.xan"))
        self.assertEqual(xan[:4], b"MOIK")
        xml = contents(os.path.join(self.folder, "Test.xan.xml"), "r")
        self.assertIn("<LandFrameStore", xml)
        self.assertIn("<Name>PERM Base</Name>", xml)
        self.assertIn("<Name>PNTLGHT 255 0 0 40 KEY-LAMP</Name>", xml)
        hmp = contents(os.path.join(self.folder, "Test.hmp"))
        self.assertEqual(len(hmp), 50000)
        heights = struct.unpack("<10000f", hmp[:40000])
        self.assertTrue(all(0 <= h <= 1 for h in heights))
        self.assertGreater(max(heights), min(heights))

    def test_the_xml_form_is_well_formed(self):
        if shutil.which("xmllint") is None:
            if os.environ.get("CI") == "true":
                self.fail("xmllint is missing (tools/deps.sh installs it)")
            self.skipTest("no xmllint")
        self.assertEqual(self.run_tool(GOOD).returncode, 0)
        result = subprocess.run(["xmllint", "--noout", os.path.join(self.folder, "Test.xan.xml")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_piece_is_one_frame_in_one_mesh_file(self):
        piece = "level girder\nframe Girder at 0 0 0 size 8 1 1 scale 4 material 5 solid\n"
        result = self.run_tool(piece, "--piece")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(self.folder)), ["girder.zef", "level.txt"])
        data = contents(os.path.join(self.folder, "girder.zef"))
        self.assertEqual(data[:4], b"MOIK")
        # A mesh file: a graph set over the piece's landscape.
        self.assertIn(b"XGraphSet", data)
        self.assertIn(b"LandFrameStore", data)
        os.remove(os.path.join(self.folder, "girder.zef"))
        result = self.run_tool(GOOD, "--piece")
        self.assertEqual(result.returncode, 2)
        self.assertIn("one frame", result.stderr)
        self.assertEqual(os.listdir(self.folder), ["level.txt"])

    def test_shapes_fill_the_voxels_they_describe(self):
        level = zeflevel.read(GOOD)
        hill = level.frames[1]
        words = zeflevel._voxels(hill, level.materials)
        size = hill["size"]
        top = [max(y + 1 for y in range(size[1]) if words[zeflevel.landstore.voxel_index(size, x, y, z)])
               for x in range(size[0]) for z in range(size[2])]
        self.assertEqual(max(top), 5)  # full height in the middle
        self.assertEqual(min(top), 1)  # the rim
        arch = level.frames[2]
        words = zeflevel._voxels(arch, level.materials)
        middle = zeflevel.landstore.voxel_index(arch["size"], 4, 0, 1)
        side = zeflevel.landstore.voxel_index(arch["size"], 0, 0, 1)
        self.assertEqual(words[middle], 0)
        self.assertNotEqual(words[side], 0)

    def test_a_detail_on_top_stands_on_the_highest_voxel_of_its_column(self):
        level = zeflevel.read(GOOD)
        root = zeflevel.landscape(level)
        hill = next(c for c in root.fields if c.name == "Children").value[1]
        lamp = next(c for c in hill.fields if c.name == "Details").value[1]
        fields = {f.name: f.value for f in lamp.fields}
        self.assertEqual(fields["VoxelPos"], (1.0, 2.0, 1.0))  # the column (1, 1) is 3 voxels tall
        self.assertEqual(fields["Position"], (1 - 3, 3 - 2.5, 1 - 3))  # less the frame's centre

    def test_refuses_broken_descriptions_and_writes_nothing(self):
        cases = {
            "no level line": "frame A at 0 0 0 size 1 1 1 scale 1 material 1 solid\n",
            "no frame": "level T\n",
            "unknown word": "level T\ncube 1\n",
            "frame too large": "level T\nframe A at 0 0 0 size 33 1 1 scale 1 material 1 solid\n",
            "no number": "level T\nframe A at 0 x 0 size 1 1 1 scale 1 material 1 solid\n",
            "not finite": "level T\nframe A at 0 nan 0 size 1 1 1 scale 1 material 1 solid\n",
            "bad shape": "level T\nframe A at 0 0 0 size 1 1 1 scale 1 material 1 cone\n",
            "shape lacks its height": "level T\nframe A at 0 0 0 size 1 1 1 scale 1 material 1 hill\n",
            "second frame": "level T\nframe A at 0 0 0 size 1 1 1 scale 1 material 1 solid\n"
                            "frame A at 0 0 0 size 1 1 1 scale 1 material 1 solid\n",
            "detail of no frame": "level T\nframe A at 0 0 0 size 1 1 1 scale 1 material 1 solid\n"
                                  "detail B x - 0 0 0\n",
            "too many voxels": "level T\n" + "".join("frame F%d at 0 0 0 size 32 32 32 scale 1 material 1 solid\n" % i
                                                    for i in range(2)),
            "detail on air": "level T\nframe A at 0 0 0 size 2 4 2 scale 1 material 1 hill 1\ndetail A x - 0 4 0\n",
            "detail outside its frame": "level T\nframe A at 0 0 0 size 2 2 2 scale 1 material 1 solid\n"
                                        "detail A x - 3 top 0\n",
            "team base without its digit": "level T\nframe TEAMBASE_A at 0 0 0 size 1 1 1 scale 1 material 1 solid\n",
            "code without its four characters": "level T\nframe CODE_AB at 0 0 0 size 1 1 1 scale 1 material 1 solid\n",
            "too many frames": "level T\n" + "".join("frame F%d at 0 0 0 size 1 1 1 scale 1 material 1 solid\n" % i
                                                    for i in range(1025)),
            "too many codes": "level T\n" + "".join("frame CODE_C%03d at 0 0 0 size 1 1 1 scale 1 material 1 solid\n"
                                                   % i for i in range(100)),
            "bad level name": "level ../T\n",
            "material too large": "level T\nmaterial 64\n",
            "not ASCII": "level T\nframe \u00e9 at 0 0 0 size 1 1 1 scale 1 material 1 solid\n",
        }
        for name, text in cases.items():
            result = self.run_tool(text)
            self.assertEqual(result.returncode, 2, name)
            self.assertTrue(result.stderr.startswith("zeflevel: "), name)
            self.assertEqual(sorted(f for f in os.listdir(self.folder) if f != "level.txt"), [], name)
        fifo = os.path.join(self.folder, "fifo")
        os.mkfifo(fifo)
        result = subprocess.run([sys.executable, os.path.join(TOOLS, "zeflevel.py"), fifo, self.folder],
                                capture_output=True, text=True, timeout=20)
        self.assertEqual(result.returncode, 2)
        self.assertIn("not a plain file", result.stderr)
        self.assertEqual(subprocess.run([sys.executable, os.path.join(TOOLS, "zeflevel.py")],
                                        capture_output=True).returncode, 1)

    def test_random_damage_never_crashes_the_reader(self):
        rng = random.Random(59)
        lines = GOOD.splitlines()
        for _ in range(2000):
            damaged = list(lines)
            for _ in range(rng.randint(1, 4)):
                i = rng.randrange(len(damaged))
                words = damaged[i].split(" ")
                j = rng.randrange(len(words))
                words[j] = rng.choice(["", "-1", "1e9", "nan", "33", "x", "solid", "frame", "0.5", "#", words[j] * 3])
                damaged[i] = " ".join(words)
            try:
                zeflevel.landscape(zeflevel.read("\n".join(damaged)))
            except zeflevel.LevelError:
                pass


if __name__ == "__main__":
    TOOLS = os.path.join(sys.argv.pop(1), "tools")
    unittest.main()
