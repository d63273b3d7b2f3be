#!/usr/bin/env python3
"""Writes engine object graphs from Python, in both of the engine's stored forms: the binary object
file (".zef": a 64-byte "MOIK" header, one TYPE record per class, the GUID, SCHM and STRS chunks,
then every object's container record) and the XML object archive. Written from the formats'
definitions, independently of the engine's own writer, so the engine's readers can be tested
against it and tools can make data files (levels, banks) without the C++ program.

A class is a ZefClass (name, GUID, layout version, parent); an object is a ZefObject of a class with
its fields in storage order: a derived class's own fields first, those of the class just below
XContainer last (for scene nodes: XNode's Bounds, BoundMode and Name). Each field is a Field: its
name, its value kind and its value.

Value kinds: "bool", "u8", "i8", "u16", "i16", "u32", "i32", "f32", "enum" (a number), "string",
"ref" (a ZefObject or None), "count" (an unsigned count, as a record that writes its own fields
stores a list's length), "guid" (a GUID text), the compounds "vec2", "vec3", "vec4", "color4ub" and "boundsphere" (tuples of
their components), and arrays: Field(name, "u32", [...], array=True).

    import zefobject as zo
    root = zo.ZefObject(MY_CLASS, [zo.Field("Count", "u32", 7), ...])
    data = zo.binary_object_file(root)
    text = zo.xml_archive(root)
"""
import base64
import struct
import uuid

# Component names and layouts of the compound kinds (XML attribute names, binary formats).
COMPOUNDS = {
    "vec2": (("x", "y"), "<2f"),
    "vec3": (("x", "y", "z"), "<3f"),
    "vec4": (("x", "y", "z", "w"), "<4f"),
    "color4ub": (("r", "g", "b", "a"), "<4B"),
    "boundsphere": (("x", "y", "z", "Radius"), "<4f"),
}
SCALARS = {
    "bool": "<B", "u8": "<B", "i8": "<b", "u16": "<H", "i16": "<h", "u32": "<I", "i32": "<i", "f32": "<f",
    "enum": "<I",
}
FORMAT_VERSION = 0x02000000


class ZefClass:
    """A registered class as the files name it: name (at most 31 characters), GUID text, layout
    version and parent (None for the root class, XContainer)."""

    def __init__(self, name, guid, version=0, parent=None, plain=False):
        if len(name.encode()) > 31:
            raise ValueError("class name longer than 31 characters: " + name)
        self.name = name
        self.guid = uuid.UUID(guid)
        self.version = version
        self.parent = parent
        # A plain class writes its own record: its values only, without the container header.
        self.plain = plain

    def lineage(self):
        cls = self
        while cls is not None:
            yield cls
            cls = cls.parent


XCONTAINER = ZefClass("XContainer", "{5E1CD446-48A3-44FE-A55A-E247B8F5E713}")
XNODE = ZefClass("XNode", "{bf1e8b2b-025d-4eb2-b937-05575e5771d3}", parent=XCONTAINER)
XINTERIORNODE = ZefClass("XInteriorNode", "{8be307a9-b705-4753-9d80-55f01b2122f8}", parent=XNODE)
XGRAPHSET = ZefClass("XGraphSet", "{64bf3d0b-3941-40bb-b179-8f882d14449b}", parent=XCONTAINER, plain=True)
# The entry type of a mesh file's geometry graph.
GEOMETRY_GRAPH = "{E4DBE66A-86FA-456B-A73F-F9130E12DFEB}"
KUPDATE_MODE_DYNAMIC = 1


class Field:
    def __init__(self, name, kind, value, array=False):
        if kind not in SCALARS and kind not in COMPOUNDS and kind not in ("string", "ref", "count", "guid"):
            raise ValueError("unknown value kind: " + kind)
        self.name = name
        self.kind = kind
        self.value = value
        self.array = array

    def values(self):
        return list(self.value) if self.array else [self.value]


class ZefObject:
    """An object of a container class; internal_flags are the stored InternalFlags bits (0x0D)."""

    def __init__(self, cls, fields, internal_flags=0):
        self.cls = cls
        self.fields = fields
        self.internal_flags = internal_flags & 0x0D

    def references(self):
        for f in self.fields:
            if f.kind == "ref":
                for v in f.values():
                    if v is not None:
                        yield v


def node_fields(name="", bounds=(0.0, 0.0, 0.0, -1.0), bound_mode=KUPDATE_MODE_DYNAMIC):
    """XNode's own fields (Bounds, BoundMode, Name): the last fields of every scene node."""
    return [Field("Bounds", "boundsphere", bounds), Field("BoundMode", "enum", bound_mode), Field("Name", "string", name)]


def graph_set(entries):
    """A graph set (the root of a mesh file): its entries as (type GUID text, graph, name). The
    set writes its own record: the entry count, then each entry's type, graph and name."""
    fields = [Field("Type", "count", len(entries))]
    for kind, graph, name in entries:
        fields += [Field("Type", "guid", kind), Field("Graph", "ref", graph), Field("Name", "string", name)]
    return ZefObject(XGRAPHSET, fields)


def collect(root):
    """Every object reachable from root, each once, depth first in field order (root first)."""
    order, seen, stack = [], set(), [root]
    while stack:
        obj = stack.pop()
        if obj is None or id(obj) in seen:
            continue
        seen.add(id(obj))
        order.append(obj)
        stack.extend(reversed(list(obj.references())))
    return order


def leb128(value):
    if value < 0:
        raise ValueError("LEB128 of a negative number")
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def _encode_value(kind, value, strings, index_of):
    if kind in SCALARS:
        if kind == "bool":
            value = 1 if value else 0
        return struct.pack(SCALARS[kind], value)
    if kind in COMPOUNDS:
        names, fmt = COMPOUNDS[kind]
        return struct.pack(fmt, *value)
    if kind == "string":
        return leb128(strings[value])
    if kind == "count":
        return leb128(value)
    if kind == "guid":
        return uuid.UUID(value).bytes_le
    return leb128(0 if value is None else index_of[id(value)])


def binary_object_file(root):
    """The bytes of a binary object file holding the graph under root."""
    objects = collect(root)
    # Classes in first-seen order, each followed by its ancestors; objects grouped by class.
    classes = []
    for obj in objects:
        for cls in obj.cls.lineage():
            if all(c is not cls for c in classes):
                classes.append(cls)
    by_class = {id(c): [o for o in objects if o.cls is c] for c in classes}
    numbered = [o for c in classes for o in by_class[id(c)]]
    index_of = {id(o): i + 1 for i, o in enumerate(numbered)}

    texts = {""}
    for obj in objects:
        for f in obj.fields:
            if f.kind == "string":
                texts.update(f.values())
    # Indexes by first use would do as well; sorted order keeps the file easy to read.
    ordered = sorted(texts, key=lambda t: t.encode())
    strings = {t: i for i, t in enumerate(ordered)}

    out = bytearray()
    out += b"MOIK" + struct.pack("<I", FORMAT_VERSION) + bytes(16)
    out += struct.pack("<III", len(classes), len(numbered), index_of[id(root)]) + bytes(28)
    for cls in classes:
        out += b"TYPE" + struct.pack("<B", cls.version) + bytes(3)
        out += struct.pack("<I", len(by_class[id(cls)])) + bytes(4) + cls.guid.bytes_le
        out += cls.name.encode().ljust(32, b"\0")
    out += b"GUID" + struct.pack("<III", 0, 0, 0)
    out += b"SCHM" + struct.pack("<HHII", 1, 0, 0, 0)
    block = bytearray()
    offsets = []
    for text in ordered:
        offsets.append(len(block))
        block += text.encode() + b"\0"
    out += b"STRS" + struct.pack("<II", len(ordered), len(block))
    out += b"".join(struct.pack("<I", o) for o in offsets) + block
    for obj in numbered:
        if not obj.cls.plain:
            out += b"CTNR" + struct.pack("<BBB", obj.internal_flags, 0, 0)
        for f in obj.fields:
            if f.array:
                values = f.values()
                out += leb128(len(values))
                for v in values:
                    out += _encode_value(f.kind, v, strings, index_of)
            else:
                out += _encode_value(f.kind, f.value, strings, index_of)
    return bytes(out)


def _escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _number_text(kind, value):
    if kind == "f32":
        return "%.9g" % struct.unpack("<f", struct.pack("<f", value))[0]
    if kind == "bool":
        return "true" if value else "false"
    return "%d" % value


def _binary_block(data):
    encoded = base64.b64encode(struct.pack("<I", len(data))).decode() + base64.b64encode(bytes(data)).decode()
    lines = "".join("\n" + encoded[i:i + 80] for i in range(0, len(encoded), 80)) if encoded else "\n"
    return "<![CDATA[" + lines + "]]>\n"


def xml_archive(root):
    """The text of an XML object archive holding the graph under root (root first)."""
    objects = collect(root)
    if any(f.kind in ("count", "guid") for o in objects for f in o.fields):
        raise ValueError("records that write their own fields are written in the binary form only")
    ids = {id(o): "id-%d" % i for i, o in enumerate(objects)}
    lines = ["<?xml version='1.0' ?>", "<zefArchive>", "  <zefObjects>"]
    for obj in objects:
        lines.append("    <%s id='%s'>" % (obj.cls.name, ids[id(obj)]))
        if obj.internal_flags:
            lines.append("      <InternalFlags>%d</InternalFlags>" % obj.internal_flags)
        for f in obj.fields:
            if f.array and f.kind in ("u8", "i8", "bool"):
                data = struct.pack("<%d%s" % (len(f.value), SCALARS[f.kind][1]), *[int(v) for v in f.value])
                lines.append("      <%s>%s      </%s>" % (f.name, _binary_block(data), f.name))
                continue
            for v in f.values():
                if f.kind == "ref":
                    lines.append("      <%s href='%s'/>" % (f.name, "Null" if v is None else ids[id(v)]))
                elif f.kind in COMPOUNDS:
                    names, fmt = COMPOUNDS[f.kind]
                    component = "f32" if fmt.endswith("f") else "u8"
                    attributes = "".join("%s='%s' " % (n, _number_text(component, c)) for n, c in zip(names, v))
                    lines.append("      <%s %s/>" % (f.name, attributes))
                elif f.kind == "string":
                    lines.append("      <%s>%s</%s>" % (f.name, _escape(v), f.name))
                else:
                    lines.append("      <%s>%s</%s>" % (f.name, _number_text(f.kind, v), f.name))
        lines.append("    </%s>" % obj.cls.name)
    lines += ["  </zefObjects>", "</zefArchive>"]
    return "\n".join(lines) + "\n"
