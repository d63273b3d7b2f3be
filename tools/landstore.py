#!/usr/bin/env python3
"""Level landscapes (".xan") from Python: the stored land frame and decoration records in the
engine's object-file forms (tools/zefobject.py), for tools that make levels and for the tests.

A level landscape is an object file whose root is a LandFrameStore that is not built itself: its
children are the top frames, each child frame placed in its parent's space, and each frame's
Details are its decorations (DetailEntityStore). Field order and kinds are the records' storage
order: the record's own fields, then XInteriorNode's Children, then XNode's Bounds, BoundMode, Name.

    import landstore as ls
    frame = ls.frame("Hill", size=(4, 2, 4), voxels=[ls.solid(material=3)] * 32, scale=(20, 20, 20))
    root = ls.frame("SLIPPY", children=[frame])
    open("Maps/Hill.xan", "wb").write(ls.zefobject.binary_object_file(root))
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zefobject  # noqa: E402
from zefobject import Field  # noqa: E402

LAND_FRAME_STORE = zefobject.ZefClass("LandFrameStore", "{05D6D0F7-BC9E-4BB6-AAEF-FC9477DEBFA1}",
                                      parent=zefobject.XINTERIORNODE)
DETAIL_ENTITY_STORE = zefobject.ZefClass("DetailEntityStore", "{21651468-1532-4D6B-ADC6-3AFF7901F81D}",
                                         parent=zefobject.XNODE)


def solid(material, second=None, corners=0):
    """A stored voxel word: solid, first material (0-63), an optional second material (0-63) with
    its corner mask (bits 16-23; enabled through bit 8)."""
    word = 1 | (material & 0x3F) << 2
    if second is not None:
        word |= 1 << 8 | (second & 0x3F) << 10 | (corners & 0xFF) << 16
    return word


def voxel_index(size, x, y, z):
    """Position of voxel (x, y, z) in Voxels: y + YSize (x + XSize z)."""
    return y + size[1] * (x + size[0] * z)


def detail(name, resource="", position=(0.0, 0.0, 0.0), orientation=(0.0, 0.0, 0.0), voxel=(0.0, 0.0, 0.0),
           scale=(1.0, 1.0, 1.0)):
    return zefobject.ZefObject(DETAIL_ENTITY_STORE, [
        Field("Name", "string", name),
        Field("ResourceName", "string", resource),
        Field("Position", "vec3", position),
        Field("Orientation", "vec3", orientation),
        Field("VoxelPos", "vec3", voxel),
        Field("Scale", "vec3", scale),
    ] + zefobject.node_fields())


def frame(name, size=(1, 1, 1), voxels=None, position=(0.0, 0.0, 0.0), orientation=(0.0, 0.0, 0.0),
          scale=(1.0, 1.0, 1.0), children=(), details=(), height_map=None, edge_offsets=None, visible=True,
          smooth=False, crinkle=False, falloff=False, peturb_cliffs=0.0, tint=(255, 255, 255, 255),
          floor_tex=((1.0, 0.0, 0.0), (0.0, 0.0, 1.0), (0.0, 0.0)),
          wall_tex=((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0))):
    """A LandFrameStore of size (x, y, z) voxels. voxels defaults to all empty; height_map to
    (x + 1)(z + 1) zeros; edge_offsets to y + 1 zero pairs for both faces ((low, high) lists)."""
    xs, ys, zs = size
    count = xs * ys * zs
    voxels = list(voxels) if voxels is not None else [0] * count
    height_map = list(height_map) if height_map is not None else [0.0] * ((xs + 1) * (zs + 1))
    if edge_offsets is None:
        edge_offsets = ([(0.0, 0.0)] * (ys + 1), [(0.0, 0.0)] * (ys + 1))
    return zefobject.ZefObject(LAND_FRAME_STORE, [
        Field("Name", "string", name),
        Field("Position", "vec3", position),
        Field("Orientation", "vec3", orientation),
        Field("Scale", "vec3", scale),
        Field("FloorTexXVec", "vec3", floor_tex[0]),
        Field("FloorTexYVec", "vec3", floor_tex[1]),
        Field("WallTexXVec", "vec3", wall_tex[0]),
        Field("WallTexYVec", "vec3", wall_tex[1]),
        Field("FloorTexOffset", "vec2", floor_tex[2]),
        Field("WallTexOffset", "vec2", wall_tex[2]),
        Field("CentreOffset", "vec3", (0.0, 0.0, 0.0)),
        Field("EdgeOffset1", "vec2", edge_offsets[0], array=True),
        Field("EdgeOffset2", "vec2", edge_offsets[1], array=True),
        Field("XSize", "u8", xs),
        Field("YSize", "u8", ys),
        Field("ZSize", "u8", zs),
        Field("HeightMap", "f32", height_map, array=True),
        Field("EdgeCrinkle", "bool", crinkle),
        Field("EdgeFalloff", "bool", falloff),
        Field("PeturbCliffs", "f32", peturb_cliffs),
        Field("Visible", "bool", visible),
        Field("SmoothShading", "bool", smooth),
        Field("Tint", "color4ub", tint),
        Field("Voxels", "u32", voxels, array=True),
        Field("Details", "ref", list(details), array=True),
        Field("Children", "ref", list(children), array=True),
    ] + zefobject.node_fields(name))
