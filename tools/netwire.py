#!/usr/bin/env python3
"""Reads net messages in the net stream's byte form, independently of the game's own reader.

A message is one container: a class index byte (its position in the stream's class table), then
every field of the class, the parent's first, little-endian: Boolean, Int8, Uint8 1 byte; Int16,
Uint16 2; Int32, Uint32, Float32, Enum 4; a text and its zero byte; a contained container whole
(0xFF for an empty field); Vector3f 12 bytes; Matrix4f 64. An array is a 16-bit count and its
elements. Other types travel as nothing.

The net messages' fields are listed here; the game's data records they carry (schemes, stored
teams, custom weapons) are read from their field tables in the data library's headers.

Decoded records are {"class": name, "fields": {"Name#index": value}}: numbers, Booleans and
enumerations as integers, floats as their 32-bit patterns, texts as strings (one character per
byte), vectors as lists of patterns, arrays as lists, contained records as records (None when
empty).

Usage: netwire.py [--lobby] HEX   prints the decoded record of one packet as JSON
"""
import json
import os
import re
import struct
import sys

NO_CONTAINER = 0xFF
MAX_DEPTH = 16

WIDTHS = {"bool": 1, "u8": 1, "i8": 1, "u16": 2, "i16": 2, "u32": 4, "i32": 4, "f32": 4, "enum": 4}

# The net messages and lobby records: class -> (parent, [(field, kind, is array)]).
# A kind is a fixed type above, "str", "vec3", "mat4", "none" (travels as nothing) or ("ref", class).
NET_CLASSES = {
    "BaseNetMsg": (None, [("MsgId", "u16", False)]),
    "StringNetMsg": ("BaseNetMsg", [("Text", "str", False)]),
    "ClientGameLoadCompleteMsg": ("BaseNetMsg", []),
    "TeamMessage": ("BaseNetMsg", [("Nick", "str", False), ("Team", ("ref", "StoredTeamData"), False),
                                   ("Action", "enum", False), ("Alliance", "u32", False),
                                   ("GribCount", "u32", False), ("Handicap", "i32", False),
                                   ("InvertX", "bool", False), ("InvertY", "bool", False),
                                   ("InvertYFP", "bool", False), ("Sanctioned", "bool", False)]),
    "BrowserWelcomeMessage": ("BaseNetMsg", [("Host", "str", False), ("Level", "str", False),
                                             ("Theme", "str", False), ("TimeOfDay", "str", False),
                                             ("LogicalSeed", "u32", False), ("Gribpot1", "u32", False),
                                             ("Gribpot2", "u32", False), ("Gribpot3", "u32", False),
                                             ("UniqueId", "str", False)]),
    "BrowserReadyStateMessage": ("BaseNetMsg", [("Nick", "str", False), ("IsReady", "u32", False)]),
    "ClientMsg": ("BaseNetMsg", [("DispatchTime", "u32", False)]),
    "NetStoredMessageArray": ("ClientMsg", [("Msg", "u32", True), ("Time", "u32", True)]),
    "NetStoredStringMessageArray": ("NetStoredMessageArray", [("Text", "str", True)]),
    "NetStoredIntMessageArray": ("NetStoredMessageArray", [("Value1", "i32", True)]),
    "NetStoredTwoIntMessageArray": ("NetStoredMessageArray", [("Value1", "i32", True), ("Value2", "i32", True)]),
    "NetStoredFloatMessageArray": ("NetStoredMessageArray", [("Value1", "f32", True)]),
    "NetStoredTwoFloatMessageArray": ("NetStoredMessageArray", [("Value1", "f32", True), ("Value2", "f32", True)]),
    "ClientTimeSyncMsg": ("ClientMsg", []),
    "GameDataSetupMsg": ("ClientMsg", [("SchemeData", ("ref", "SchemeData"), False), ("LevelName", "str", False),
                                       ("LevelSeed", "u32", False), ("LogicalSeed", "u32", False),
                                       ("GribMovement", "u32", False)]),
    "GameStartMsg": ("ClientMsg", []),
    "GameStateValidationMsg": ("ClientMsg", [
        ("GribIndex", "u8", False), ("SourceOfValidation", "u8", False), ("Random", "u32", False),
        ("GribCheck", ("ref", "GribDataChecksums"), True), ("TaskVerificationString", "str", False),
        ("AllianceInventoryChecksum", "u32", False), ("TeamInventoryChecksum", "u32", False),
        ("GribInventoryChecksum", "u32", False), ("ViewMatrixChecksum", "u32", False),
        ("CurrentCamera", "str", False), ("TargetPositionChecksum", "u32", False),
        ("TargetLookAtChecksum", "u32", False), ("TargetUpVectorChecksum", "u32", False),
        ("TargetLookAheadChecksum", "u32", False), ("LookAheadChecksum", "u32", False),
        ("ObjectPosChecksum", "u32", False), ("ObjectRotChecksum", "u32", False),
        ("ObjectVelocityChecksum", "u32", False), ("fYaw", "f32", False), ("fPitch", "f32", False),
        ("fLookAbove", "f32", False), ("fDist", "f32", False), ("fTargetDist", "f32", False),
        ("PositionChecksum", "u32", False), ("LookAtChecksum", "u32", False), ("UpVectorChecksum", "u32", False),
        ("RoundTime", "u32", False), ("HotSeattime", "u32", False), ("TurnTime", "u32", False)]),
    "ClientToClientMsg": ("ClientMsg", [("DestClient", "str", False)]),
    "AllianceMsg": ("ClientMsg", []),
    "GlobalChat": ("ClientMsg", [("SourceClient", "str", False), ("Content", "str", False)]),
    "GlobalAnonChat": ("GlobalChat", []),
    "GlobalActionChat": ("GlobalChat", []),
    "PlayerChat": ("ClientToClientMsg", [("SourceClient", "str", False), ("Content", "str", False)]),
    "AllianceChat": ("AllianceMsg", [("SourceClient", "str", False), ("Content", "str", False)]),
    "ClientSurrenderMsg": ("ClientMsg", [("SurrenderingPlayerIndex", "u32", False)]),
    "ClientReplayRoundMsg": ("ClientMsg", [("Reason", "str", False)]),
    "GribDataChecksums": (None, [
        ("WeaponFuse", "u8", False), ("Team", "u8", False), ("PoisonRate", "u8", False),
        ("PendingPoison", "u8", False), ("Weapon", "u8", False), ("Energy", "u16", False),
        ("DamagePending", "i16", False), ("InitialEnergy", "u16", False), ("CurrentEnergy", "u16", False),
        ("Pos", "u32", False), ("Rot", "u32", False), ("Vel", "u32", False), ("LastColNorm", "u32", False),
        ("SlopeAngle", "f32", False), ("WeaponAng", "f32", False), ("AfterTouch", "u32", False),
        ("GunWobblePitch", "f32", False), ("GunWobbleYaw", "f32", False)]),
    "Player": (None, [
        ("Nick", "str", False), ("Location", "str", False), ("IpAddress", "str", False),
        ("PublicIp", "str", False), ("PrivateIp", "str", False), ("Ready", "bool", False),
        ("Host", "bool", False), ("Local", "bool", False), ("Firewalled", "bool", False),
        ("IsAliveTimeoutId", "u32", False), ("IsAliveTimeoutValue", "u32", False), ("ProfileId", "i32", False),
        ("Auth", "str", False), ("Version", "u32", False), ("Validate", "bool", False),
        ("Timeout", "u32", False), ("Channel", "none", False), ("GameLoaded", "bool", False),
        ("SurrenderNextTurn", "bool", False), ("TeamData", ("ref", "StoredTeamData"), False)]),
}

# The network game service's table (a class's position is its number on the wire) and the lobby's.
GAME_TABLE = [
    "StringNetMsg", "ClientGameLoadCompleteMsg", "ClientMsg", "NetStoredMessageArray",
    "NetStoredStringMessageArray", "NetStoredIntMessageArray", "NetStoredTwoIntMessageArray",
    "NetStoredFloatMessageArray", "NetStoredTwoFloatMessageArray", "ClientTimeSyncMsg", "GameDataSetupMsg",
    "GameStateValidationMsg", "ClientToClientMsg", "AllianceMsg", "GlobalChat", "GlobalAnonChat",
    "GlobalActionChat", "PlayerChat", "AllianceChat", "SchemeData", "WeaponSettingsData", "GribDataChecksums",
    "ClientSurrenderMsg", "ClientReplayRoundMsg", "GameStartMsg", "BrowserReadyStateMessage", "TeamMessage",
    "BrowserWelcomeMessage", "Player", "StoredTeamData", "WeaponFactoryContainer", "SchemeData",
    "WeaponSettingsData",
]
LOBBY_TABLE = ["TeamMessage", "BrowserWelcomeMessage", "BrowserReadyStateMessage", "Player", "StoredTeamData",
               "WeaponFactoryContainer", "WeaponSettingsData"]

# The data library's headers that declare the records net messages carry.
RECORD_HEADERS = ["code/brantle/data/setup/SchemeData.h", "code/brantle/data/setup/StoredTeamData.h",
                  "code/brantle/data/setup/WeaponFactoryContainer.h"]

CXX_KINDS = {"bool": "bool", "int8_t": "i8", "uint8_t": "u8", "int16_t": "i16", "uint16_t": "u16",
             "int32_t": "i32", "uint32_t": "u32", "float": "f32", "XString": "str", "XVector3": "vec3",
             "ZnVector2f": "none", "ZnColor3f": "none", "Color4ub": "none"}


class WireError(ValueError):
    """A packet the reader refuses."""


def _cxx_kind(type_name, enums, array):
    ref = re.fullmatch(r"ZnRecordRef<(\w+)>", type_name)
    if ref:
        return ("ref", ref.group(1))
    if array and type_name.endswith("*"):
        return ("ref", type_name[:-1])
    if type_name in CXX_KINDS:
        return CXX_KINDS[type_name]
    if type_name in enums:
        return "enum"
    raise WireError(f"unknown field type {type_name}")


def read_record_headers(root):
    """The records the headers declare: class -> (parent, fields), from their field tables."""
    texts = []
    for header in RECORD_HEADERS:
        with open(os.path.join(root, header), encoding="utf-8") as f:
            texts.append(f.read().replace("\\\n", " "))
    text = "\n".join(texts)
    enums = set(re.findall(r"ZN_DECLARE_RECORD_ENUM\((\w+),", text))
    # Enumerations declared in headers the ones above include.
    for folder, _, files in os.walk(os.path.join(root, "code/brantle/data")):
        for name in files:
            if name.endswith(".h"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    enums.update(re.findall(r"ZN_DECLARE_RECORD_ENUM\((\w+),", f.read()))
    tables = {}
    for m in re.finditer(r"#define (ZN_\w+_FIELDS)\(FIELD, ARRAY\)(.*)", text):
        rows = []
        for row in re.finditer(r"\b(FIELD|ARRAY)\((\d+),\s*(\w+),\s*([\w<>*]+)", m.group(2)):
            rows.append((row.group(3), _cxx_kind(row.group(4), enums, row.group(1) == "ARRAY"),
                         row.group(1) == "ARRAY"))
        tables[m.group(1)] = rows
    classes = {}
    for m in re.finditer(r"ZN_DECLARE_RECORD\((\w+),\s*(\w+),\s*\"[^\"]*\",\s*(\w+)\)", text):
        parent = None if m.group(2) == "XContainer" else m.group(2)
        classes[m.group(1)] = (parent, tables[m.group(3)])
    return classes


class Catalogue:
    def __init__(self, root):
        self.classes = dict(read_record_headers(root))
        self.classes.update(NET_CLASSES)

    def fields(self, name):
        parent, own = self.classes[name]
        return (self.fields(parent) if parent else []) + own

    def derives(self, name, base):
        while name is not None:
            if name == base:
                return True
            name = self.classes[name][0]
        return False


class Reader:
    def __init__(self, data, table, catalogue):
        self.data = bytes(data)
        self.at = 0
        self.table = table
        self.catalogue = catalogue

    def take(self, n):
        if n > len(self.data) - self.at:
            raise WireError(f"the packet ends early at byte {self.at}")
        piece = self.data[self.at:self.at + n]
        self.at += n
        return piece

    def text(self):
        end = self.data.find(b"\0", self.at)
        if end < 0:
            raise WireError(f"a text at byte {self.at} has no end")
        value = self.data[self.at:end].decode("latin-1")
        self.at = end + 1
        return value

    def value(self, kind, depth):
        if isinstance(kind, tuple):
            return self.container(depth + 1, kind[1])
        if kind == "str":
            return self.text()
        if kind == "vec3":
            return list(struct.unpack("<3I", self.take(12)))
        if kind == "mat4":
            return list(struct.unpack("<16I", self.take(64)))
        form = {"bool": "<B", "u8": "<B", "i8": "<b", "u16": "<H", "i16": "<h", "u32": "<I", "i32": "<i",
                "f32": "<I", "enum": "<I"}[kind]
        return struct.unpack(form, self.take(WIDTHS[kind]))[0]

    def container(self, depth=0, held=None):
        index = self.take(1)[0]
        if index == NO_CONTAINER and held is not None:
            return None
        if depth > MAX_DEPTH:
            raise WireError("containers nest too deep")
        if index >= len(self.table):
            raise WireError(f"class index {index} is beyond the table of {len(self.table)}")
        name = self.table[index]
        if held is not None and not self.catalogue.derives(name, held):
            raise WireError(f"a field of class {held} holds a {name}")
        fields = {}
        for number, (field, kind, array) in enumerate(self.catalogue.fields(name)):
            if kind == "none":
                continue
            key = f"{field}#{number}"
            if array:
                count = struct.unpack("<H", self.take(2))[0]
                fields[key] = [self.value(kind, depth) for _ in range(count)]
            else:
                fields[key] = self.value(kind, depth)
        return {"class": name, "fields": fields}


def decode(data, catalogue, table=None):
    """The record of one packet; WireError when the packet is bad or holds more than one record."""
    reader = Reader(data, table if table is not None else GAME_TABLE, catalogue)
    record = reader.container()
    if reader.at != len(reader.data):
        raise WireError(f"{len(reader.data) - reader.at} bytes follow the record")
    return record


def main(argv):
    args = argv[1:]
    table = GAME_TABLE
    if args and args[0] == "--lobby":
        table = LOBBY_TABLE
        args = args[1:]
    if len(args) != 1:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    try:
        print(json.dumps(decode(bytes.fromhex(args[0]), Catalogue(root), table), indent=2))
    except (WireError, ValueError) as error:
        print(f"netwire: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
