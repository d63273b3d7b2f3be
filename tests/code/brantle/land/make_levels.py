#!/usr/bin/env python3
"""Writes the landscape tests' level files with the independent object-file writer of tools/:

  make_levels.py SOURCE_ROOT OUT_DIR NAME

OUT_DIR/Maps/NAME.xan        the level as a binary object file
OUT_DIR/Maps/NAMEXml.xan     the same level as an XML object archive
OUT_DIR/NAME.expected        one line per solid voxel: frame index, x, y, z, first material
"""
import os
import sys

sys.path.insert(0, os.path.join(sys.argv[1], "tools"))
import landstore as ls  # noqa: E402
import zefobject  # noqa: E402


def hill():
    size = (9, 4, 3)
    voxels = [0] * (size[0] * size[1] * size[2])
    solid = []
    for z in range(size[2]):
        for x in range(size[0]):
            for y in range(size[1]):
                if (x + y + z) % 3 != 0 and y <= x % 4:
                    material = (x * 7 + z) % 5
                    second = (material + 1) % 5
                    voxels[ls.voxel_index(size, x, y, z)] = ls.solid(material, second, corners=(x * 37) & 0xFF)
                    solid.append((x, y, z, material))
    heights = [((i * 13) % 7) * 0.1 for i in range((size[0] + 1) * (size[2] + 1))]
    low = [(0.1 * i, -0.05 * i) for i in range(size[1] + 1)]
    high = [(-0.2 * i, 0.15 * i) for i in range(size[1] + 1)]
    return size, voxels, solid, heights, (low, high)


def main():
    root_dir, name = sys.argv[2], sys.argv[3]
    os.makedirs(os.path.join(root_dir, "Maps"), exist_ok=True)
    size, voxels, solid, heights, edges = hill()
    tree = ls.detail("VISIBLE MORTAL tree", resource="ENGLAND_Tree", position=(1.0, 2.0, 0.5), voxel=(2.0, 1.0, 1.0),
                     scale=(2.0, 2.0, 2.0))
    gate = ls.detail("CODE GATE", resource="Gate", voxel=(1.0, 0.0, 0.0))
    block = ls.frame("TOWER NOSHADOW", size=(2, 3, 2), voxels=[ls.solid(4)] * 12, position=(3.0, 1.0, -2.0),
                     orientation=(0.0, 0.5, 0.0), scale=(10.0, 10.0, 10.0), details=[gate])
    empty_wrapper = ls.frame("WRAPPER", size=(1, 1, 1), children=[block], position=(50.0, 0.0, 0.0))
    main_frame = ls.frame("HILL PERM", size=size, voxels=voxels, scale=(20.0, 10.0, 20.0), position=(-5.0, 0.0, 2.0),
                          orientation=(0.1, 0.2, -0.3), height_map=heights, edge_offsets=edges, details=[tree],
                          peturb_cliffs=0.3, crinkle=True, tint=(10, 20, 30, 40))
    root = ls.frame("SLIPPY", children=[main_frame, empty_wrapper])

    with open(os.path.join(root_dir, "Maps", name + ".xan"), "wb") as f:
        f.write(zefobject.binary_object_file(root))
    with open(os.path.join(root_dir, "Maps", name + "Xml.xan"), "w") as f:
        f.write(zefobject.xml_archive(root))
    # Frame 0 is the hill, frame 1 the tower (the empty wrapper is dropped).
    with open(os.path.join(root_dir, name + ".expected"), "w") as f:
        for x, y, z, material in solid:
            f.write("0 %d %d %d %d\n" % (x, y, z, material))
        for z in range(2):
            for x in range(2):
                for y in range(3):
                    f.write("1 %d %d %d 4\n" % (x, y, z))


if __name__ == "__main__":
    main()
