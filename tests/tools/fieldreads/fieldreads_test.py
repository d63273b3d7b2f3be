#!/usr/bin/env python3
"""The field-read check: it finds the fields the data layer's records register and fails exactly
on one nothing outside the data layer reads, unless the allow-list says why, and on an allow-list
entry that is no longer needed.

Usage: fieldreads_test.py SOURCE_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None

RECORD = '''#pragma once
#define ZN_SAMPLE_FIELDS(FIELD, ARRAY)                                                                 \\
    FIELD(0, ReadMember, float, 0.0f, 0.0f)                                                              \\
    FIELD(1, ReadAccessor, int32_t, 0, 0)                                                                \\
    FIELD(2, ReadByName, bool, false, false)                                                             \\
    FIELD(3, ReadByScript, uint32_t, 0, 0)                                                               \\
    FIELD(4, ReadThroughGetter, float, 0.0f, 0.0f)                                                       \\
    FIELD(5, WrittenOnly, float, 0.0f, 0.0f)                                                             \\
    ARRAY(6, Planted, XString)

class Sample : public XContainer
{
    ZN_DECLARE_RECORD(Sample, XContainer, "{00000000-0000-0000-0000-000000000001}", ZN_SAMPLE_FIELDS)

public:
    float Strength() const { return m_ReadThroughGetter * 2.0f; }
};

#define ZN_TEAM_FIELDS(first, n, FIELD, ARRAY)                                                         \\
    FIELD(first + 0, T##n##_Name, XString, "", "")                                                       \\
    FIELD(first + 1, T##n##_Flag, XString, "", "")

#define ZN_TEAMS_FIELDS(FIELD, ARRAY) ZN_TEAM_FIELDS(0, 1, FIELD, ARRAY) ZN_TEAM_FIELDS(1, 2, FIELD, ARRAY)

class Teams : public XContainer
{
    ZN_DECLARE_RECORD(Teams, XContainer, "{00000000-0000-0000-0000-000000000002}", ZN_TEAMS_FIELDS)
};
'''

USE = '''// sample.m_Planted is only mentioned in a comment
void Use(Sample& sample, const Sample* other, const Teams& teams)
{
    float a = sample.m_ReadMember;
    int32_t b = other->GetReadAccessor();
    Lookup("ReadByName");
    float c = sample.Strength();
    sample.m_WrittenOnly = 2.0f;
    Show(teams.m_T1_Name, teams.m_T2_Name, teams.GetTeamFlag(0));
}
'''

# The slots' flags are read through a table of member pointers the data layer indexes.
SLOTS = '''#define SLOT_MEMBERS(Name) {&Teams::m_T1_##Name, &Teams::m_T2_##Name}
constexpr XString Teams::*kFlag[] = SLOT_MEMBERS(Flag);
const XString& Teams::GetTeamFlag(uint32_t slot) const
{
    return this->*kFlag[slot];
}
'''

IDS = '''#pragma once
#define ZN_IDS(ID) ID(kBazooka, Bazooka) ID(kGrenade, Grenade)
#define ZN_PERMS_FIELDS(FIELD, ARRAY) FIELD(0, AllowBazooka, int8_t, 1, 1) FIELD(1, AllowGrenade, int8_t, 1, 1) FIELD(2, AllowPipe, int8_t, 1, 1)
class Perms : public XContainer
{
    ZN_DECLARE_RECORD(Perms, XContainer, "{00000000-0000-0000-0000-000000000003}", ZN_PERMS_FIELDS)
public:
    uint8_t IsAllowed(uint32_t id) const;
};
#define ZN_OTHER_FIELDS(FIELD, ARRAY) FIELD(0, AllowBazooka, int8_t, 1, 1)
class Other : public XContainer
{
    ZN_DECLARE_RECORD(Other, XContainer, "{00000000-0000-0000-0000-000000000004}", ZN_OTHER_FIELDS)
};
'''

PERMS = '''constexpr Table<int8_t Perms::*> kPermissionFields = [] {
    Table<int8_t Perms::*> table;
#define PERMISSION_FIELD(id, Name) table.Fields[id] = &Perms::m_Allow##Name;
    ZN_IDS(PERMISSION_FIELD)
#undef PERMISSION_FIELD
    return table;
}();
uint8_t Perms::IsAllowed(uint32_t id) const
{
    return this->*kPermissionFields[id];
}
'''

# Amounts reached by id through tables of member pointers: one filled by an entry macro run over a list
# macro of the data layer, one written out and read through a helper of the same file. A field of the
# same name in another class is not read by them.
AMOUNTS = '''#pragma once
#define ZN_AMOUNTS_FIELDS(FIELD, ARRAY)                                                                \\
    FIELD(0, ById, uint8_t, 0, 0)                                                                        \\
    FIELD(1, InText, uint8_t, 0, 0)                                                                      \\
    FIELD(2, ThroughHelper, uint8_t, 0, 0)

#define ZN_AMOUNT_IDS(ID) ID(1, ById)

class Amounts : public XContainer
{
    ZN_DECLARE_RECORD(Amounts, XContainer, "{00000000-0000-0000-0000-000000000003}", ZN_AMOUNTS_FIELDS)
};

#define ZN_DELAYS_FIELDS(FIELD, ARRAY) FIELD(0, InText, uint8_t, 0, 0)

class Delays : public XContainer
{
    ZN_DECLARE_RECORD(Delays, XContainer, "{00000000-0000-0000-0000-000000000004}", ZN_DELAYS_FIELDS)
};
'''

AMOUNT_TABLES = '''using Field = uint8_t Amounts::*;
constexpr FieldTable kById = [] {
    FieldTable table;
#define ZN_BY_ID(id, Name) table.Fields[id] = &Amounts::m_##Name;
    ZN_AMOUNT_IDS(ZN_BY_ID)
#undef ZN_BY_ID
    return table;
}();
constexpr Field kTextOrder[] = {&Amounts::m_InText};
const struct { int Id; Field Member; } kHelped[] = {{2, &Amounts::m_ThroughHelper}};
Field Helped(int id)
{
    return kHelped[0].Id == id ? kHelped[0].Member : nullptr;
}
uint8_t Amounts::GetAmount(uint32_t id) const
{
    return this->*kById[id];
}
void Amounts::ToText(XString* text) const
{
    for (Field field : kTextOrder)
        Append(text, this->*field);
}
uint8_t Amounts::GetHelped(int id) const
{
    return this->*Helped(id);
}
'''

AMOUNT_USE = '''void Count(const Amounts& amounts, XString* text)
{
    Show(amounts.GetAmount(1), amounts.GetHelped(2));
    amounts.ToText(text);
}
'''

SCRIPT = '''function Initialise()
    local value = QueryContainer("Sample").ReadByScript
end
'''


class FieldReads(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="fieldreads_")
        for folder in ("code/brantle/data/world", "code/game", "Data/scripts"):
            os.makedirs(os.path.join(self.root, folder))
        self.write("code/brantle/data/world/Sample.h", RECORD)
        self.write("code/brantle/data/world/Teams.cpp", SLOTS)
        self.write("code/game/Use.cpp", USE)
        self.write("code/brantle/data/world/Amounts.h", AMOUNTS)
        self.write("code/brantle/data/world/Amounts.cpp", AMOUNT_TABLES)
        self.write("code/game/Count.cpp", AMOUNT_USE)
        self.write("Data/scripts/level.lua", SCRIPT)
        self.allow = os.path.join(self.root, "allow.txt")
        self.write("allow.txt", "Sample.WrittenOnly: a planted write-only field\nSample.Planted: a planted field\n"
                   "Delays.InText: only the other record's text reads a field of this name\n")

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        with open(os.path.join(self.root, path), "w") as stream:
            stream.write(text)

    def run_tool(self, command="check"):
        result = subprocess.run([sys.executable, TOOL, command, "--source", self.root, "--allow", self.allow],
                                capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def test_every_way_of_reading_counts_and_the_listed_rest_passes(self):
        code, out = self.run_tool()
        self.assertEqual(code, 0, out)
        code, out = self.run_tool("list")
        self.assertEqual(code, 0, out)
        expected = {"Sample.ReadMember": "member", "Sample.ReadAccessor": "member", "Sample.ReadByName": "by name",
                    "Sample.ReadByScript": "level script", "Sample.ReadThroughGetter": "through Strength",
                    "Sample.WrittenOnly": "unread", "Sample.Planted": "unread", "Teams.T1_Name": "member",
                    "Teams.T2_Name": "member", "Teams.T1_Flag": "through GetTeamFlag",
                    "Teams.T2_Flag": "through GetTeamFlag", "Amounts.ById": "through GetAmount",
                    "Amounts.InText": "through ToText", "Amounts.ThroughHelper": "through GetHelped",
                    "Delays.InText": "unread"}
        seen = dict(line.split(None, 1) for line in out.splitlines())
        self.assertEqual(seen, expected)

    def test_a_table_filled_from_an_id_list_reads_its_own_records_listed_members(self):
        # Permissions looked up by id through a table a lambda fills from an id list: the listed
        # members of that record are read through the look-up; an unlisted one, or the same name
        # in another record, is not.
        self.write("code/brantle/data/world/Ids.h", IDS)
        self.write("code/brantle/data/world/Perms.cpp", PERMS)
        self.write("code/game/Ask.cpp", "bool Ask(const Perms& p) { return p.IsAllowed(1) != 0; }\n")
        code, out = self.run_tool("list")
        self.assertEqual(code, 0, out)
        seen = dict(line.split(None, 1) for line in out.splitlines())
        self.assertEqual(seen["Perms.AllowBazooka"], "through IsAllowed")
        self.assertEqual(seen["Perms.AllowGrenade"], "through IsAllowed")
        self.assertEqual(seen["Perms.AllowPipe"], "unread")
        self.assertEqual(seen["Other.AllowBazooka"], "unread")

    def test_a_planted_unread_field_fails_until_listed(self):
        self.write("allow.txt", "Sample.WrittenOnly: a planted write-only field\n")
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("code/brantle/data/world/Sample.h: Sample.Planted is read by nothing outside the data layer",
                      out)

    def test_a_field_written_but_never_read_fails(self):
        self.write("allow.txt", "Sample.Planted: a planted field\n")
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("Sample.WrittenOnly is read by nothing", out)

    def test_an_entry_no_longer_needed_or_naming_nothing_fails(self):
        self.write("allow.txt", "Sample.WrittenOnly: x\nSample.Planted: y\nSample.ReadMember: read after all\n"
                   "Sample.Gone: no such field\n")
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("the allow-list entry Sample.ReadMember is not needed any more (read member)", out)
        self.assertIn("the allow-list entry Sample.Gone names no registered field", out)

    def test_a_field_only_a_table_names_is_read_only_when_the_table_is_used(self):
        self.write("code/game/Count.cpp", "void Count(const Amounts& amounts) { Show(amounts.GetAmount(1)); }\n")
        code, out = self.run_tool()
        self.assertEqual(code, 1)
        self.assertIn("Amounts.InText is read by nothing", out)
        self.assertIn("Amounts.ThroughHelper is read by nothing", out)
        self.assertNotIn("Amounts.ById", out)

    def test_an_entry_without_a_reason_is_refused(self):
        self.write("allow.txt", "Sample.Planted\n")
        code, out = self.run_tool()
        self.assertEqual(code, 2)
        self.assertIn("not \"Class.Field: why\"", out)


if __name__ == "__main__":
    TOOL = os.path.join(sys.argv.pop(1), "tools", "fieldreads.py")
    unittest.main()
