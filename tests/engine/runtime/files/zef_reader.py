#!/usr/bin/env python3
"""Independent reader of binary object files (".zef"), used by the C++ tests to check the
writer against a second implementation of the format.

Usage: zef_reader.py FILE [--node CLASS ...]

Prints one line per fact:
  version <hex>
  header <type count> <object count> <root index>
  type <name> <count> <layout version> <guid>
  string <index> <text>
  node <index> <name> <next index> <child indexes, comma separated or ->
for every object whose class is named with --node (records laid out as a graph node:
tag, three bytes, name string, 32-bit value, next reference, children, tags).
Exits with status 2 on a malformed file.
"""
import struct
import sys


class Malformed(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise Malformed("file ends at %d, wanted %d bytes" % (self.pos, n))
        piece = self.data[self.pos:self.pos + n]
        self.pos += n
        return piece

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def leb(self):
        value = 0
        for i in range(5):
            b = self.take(1)[0]
            value |= (b & 0x7F) << (7 * i)
            if not b & 0x80:
                if value > 0xFFFFFFFF:
                    raise Malformed("number beyond 32 bits")
                return value
        raise Malformed("number longer than five bytes")


def guid_text(raw):
    d1, d2, d3 = struct.unpack("<IHH", raw[:8])
    rest = raw[8:].hex().upper()
    return "{%08X-%04X-%04X-%s-%s}" % (d1, d2, d3, rest[:4], rest[4:])


def parse(data, node_classes):
    r = Reader(data)
    header = r.take(64)
    if header[:4] != b"MOIK":
        raise Malformed("magic")
    version, = struct.unpack("<I", header[4:8])
    type_count, object_count, root = struct.unpack("<III", header[24:36])
    out = ["version %08x" % version, "header %d %d %d" % (type_count, object_count, root)]
    ranges = []
    first = 1
    for _ in range(type_count):
        rec = r.take(64)
        if rec[:4] != b"TYPE":
            raise Malformed("TYPE record")
        count, = struct.unpack("<I", rec[8:12])
        name = rec[32:64].split(b"\0", 1)[0].decode("latin-1")
        out.append("type %s %d %d %s" % (name, count, rec[4], guid_text(rec[16:32])))
        ranges.append((name, first, count))
        first += count
    if first - 1 != object_count:
        raise Malformed("type counts do not add up")
    if version >= 0x02000000:
        g = r.take(16)
        if g[:4] != b"GUID":
            raise Malformed("GUID chunk")
        r.take(16 * struct.unpack("<I", g[4:8])[0])
    s = r.take(16)
    if s[:4] != b"SCHM":
        raise Malformed("SCHM chunk")
    r.take(struct.unpack("<I", s[8:12])[0])
    st = r.take(12)
    if st[:4] != b"STRS":
        raise Malformed("STRS chunk")
    count, size = struct.unpack("<II", st[4:12])
    offsets = [r.u32() for _ in range(count)]
    block = r.take(size)
    strings = []
    for i, off in enumerate(offsets):
        end = block.find(b"\0", off)
        if off >= size or end < 0:
            raise Malformed("string offset")
        strings.append(block[off:end].decode("utf-8", "replace"))
        out.append("string %d %s" % (i, strings[-1]))
    # Object records in index order; only graph nodes are decoded, anything else must not
    # come before them (its length is unknown here).
    for name, first_index, n in ranges:
        for k in range(n):
            if name not in node_classes:
                return out
            if r.take(4) != b"CTNR":
                raise Malformed("CTNR tag of object %d" % (first_index + k))
            r.take(3)
            label = strings[r.leb()]
            r.take(4)
            nxt = r.leb()
            children = [r.leb() for _ in range(r.leb())]
            tags = r.leb()
            for _ in range(tags):
                r.leb()
            for ref in [nxt] + children:
                if ref > object_count:
                    raise Malformed("reference beyond the objects")
            out.append("node %d %s %d %s" % (first_index + k, label, nxt,
                                             ",".join(map(str, children)) or "-"))
    return out


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 1
    nodes = set()
    args = argv[2:]
    while args:
        if args[0] == "--node" and len(args) > 1:
            nodes.add(args[1])
            args = args[2:]
        else:
            print("unknown argument %s" % args[0], file=sys.stderr)
            return 1
    with open(argv[1], "rb") as f:
        data = f.read()
    try:
        lines = parse(data, nodes)
    except Malformed as e:
        print("malformed: %s" % e, file=sys.stderr)
        return 2
    sys.stdout.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
