// Value types: the type table, the stored forms through the object streams and the text forms.
#include "tests/support/RecordingObjectStream.h"

#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace {

// Writes a guid in the braced form the tables use: 2 braces, 32 digits and 4 dashes make 38
// characters, which fit in the buffer with the closing zero.
std::string GuidText(const ZefGuid& g)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

struct PrimitiveRow
{
    const char* Name;
    uint32_t Code;
    uint32_t Size;     // in memory on this machine
    uint32_t FileSize; // in the 32-bit stored layout
    const char* Guid;
};

// The codes have gaps (2, 13, 14 and 16 to 20), so a row's place in the table is not its code.
// String, Pointer, Interface and Container take 8 bytes in memory but 4 in a file, which is why
// the two sizes are kept apart.
const PrimitiveRow kPrimitives[] = {
    {"Void", 0, 0, 0, "{CE61C954-F17C-4D5F-B7F7-F9E232A08E26}"},
    {"Boolean", 1, 1, 1, "{FC53F81E-CCD0-4FC4-AB84-A216BC8EA2DE}"},
    {"Int8", 3, 1, 1, "{8C42ED17-BA15-420F-9162-303BEB067B97}"},
    {"Uint8", 4, 1, 1, "{B552DFA8-DBC0-463D-B6B2-168118E3953E}"},
    {"Int16", 5, 2, 2, "{7B950678-0A90-4147-811A-1E635E99561D}"},
    {"Uint16", 6, 2, 2, "{06850F61-4543-409C-9203-E6DF78A85126}"},
    {"Int32", 7, 4, 4, "{5636F1D3-91E6-4E21-A0A0-24DA20F9B0C8}"},
    {"Uint32", 8, 4, 4, "{FB4DC887-9EDB-41D8-94F2-219526ACF3BF}"},
    {"Int64", 9, 8, 8, "{EFF6A261-142A-4B70-96B0-27393F4214C9}"},
    {"Uint64", 10, 8, 8, "{C083C1A3-3CBB-4268-8523-746B038FE124}"},
    {"Float32", 11, 4, 4, "{74CDDA86-DFBB-47C5-A1B3-1836608728E9}"},
    {"Float64", 12, 8, 8, "{126A9E43-ABDC-4152-ADDF-F0D5CCCEBD20}"},
    {"String", 15, 8, 4, "{8E9BDCB0-84B8-40A7-BA17-E49F22425880}"},
    {"Pointer", 21, 8, 4, "{DC17C8D5-55BF-4805-8687-571270FEF7AB}"},
    {"Enum", 22, 4, 4, "{D9FDBD94-B5EF-4675-A860-571FBCFA5D85}"},
    {"Interface", 23, 8, 4, "{F0DF85A7-1311-42E3-B4D2-9FE3DFF7299F}"},
    {"Container", 24, 8, 4, "{09086EBD-D8E1-4274-90F2-87756F5AAAE0}"},
    {"Bitfield32", 25, 4, 4, "{4609155A-B354-49E0-9DF7-A9FEF3F8DECE}"},
    {"Bitfield64", 26, 8, 8, "{DB3DCD95-C3CF-4C4F-B0B7-002BA104087B}"},
};

// Components is compared as one text with what ComponentText builds, so names, offsets, order and
// spacing all have to match.
struct CompoundRow
{
    const char* Name;
    uint32_t Size;
    const char* Components; // "name:offset name:offset ..."
    const char* Guid;
};

// Coord3f, Normal3f and Vector3f have the same size and components and differ just in name and
// guid, so a type cannot be told by its layout. The components lie back to back: in Matrix43f each
// float starts 4 bytes after the one before, row by row, up to m43 at 44. Color4444 and Color1555
// show their packed 16 bits as a single component.
const CompoundRow kCompounds[] = {
    {"Color1f", 4, "r:0", "{31F02DFD-5D4D-4502-90A9-8272970CB494}"},
    {"Color2f", 8, "r:0 g:4", "{3874556C-D5D6-4F5E-A5F8-0607D8870D79}"},
    {"Color3f", 12, "r:0 g:4 b:8", "{F50BB895-5506-4652-AF6B-12CCDB6AF1FB}"},
    {"Color4f", 16, "r:0 g:4 b:8 a:12", "{5E9461D7-5F39-455F-B295-11E305437AD8}"},
    {"Color1ub", 1, "r:0", "{0082E18A-212F-4FC9-B98F-E6E8A7F41236}"},
    {"Color2ub", 2, "r:0 g:1", "{CC4C90CC-C057-4DE6-AA4D-955EFC7DCC49}"},
    {"Color3ub", 3, "r:0 g:1 b:2", "{388F84BD-1886-4187-9DDD-680377E67EBF}"},
    {"Color4ub", 4, "r:0 g:1 b:2 a:3", "{D72ACEB0-ADB4-4103-97E5-284CFA405F2A}"},
    {"Color4444", 2, "color:0", "{7D8BC4D4-771A-4317-9896-34800B353672}"},
    {"Color1555", 2, "color:0", "{56FA75A5-E36B-44B3-99A9-60B15D704B83}"},
    {"Coord1f", 4, "x:0", "{8C5C5D79-E3CF-4441-AE85-2AD40118EFC1}"},
    {"Coord2f", 8, "x:0 y:4", "{E1CA01B9-2AA2-4361-83AB-05A6C423526F}"},
    {"Coord3f", 12, "x:0 y:4 z:8", "{839943B5-B4CE-495A-A911-F6C1C43CF465}"},
    {"Coord4f", 16, "x:0 y:4 z:8 w:12", "{D43AFF27-4AA2-4A04-B100-34802231C609}"},
    {"Coord1s", 2, "x:0", "{365CF250-E8E7-4C33-BDF4-2CA6BA336F96}"},
    {"Coord2s", 4, "x:0 y:2", "{6046C9D2-5975-409E-8298-58C7108C34AD}"},
    {"Coord3s", 6, "x:0 y:2 z:4", "{C965B27B-5651-4F98-BDB5-C2F5608AB583}"},
    {"Coord4s", 8, "x:0 y:2 z:4 w:6", "{4F63B1B8-752B-4E3D-9F81-ABF6A2BCC914}"},
    {"Coord1b", 1, "x:0", "{0CD2F893-4F8D-4C8D-98EF-C1A982305502}"},
    {"Coord2b", 2, "x:0 y:1", "{335513EF-B926-4041-9F30-81169D96925E}"},
    {"Coord3b", 3, "x:0 y:1 z:2", "{B81F4EAF-FBBE-4968-B542-B5CE5FFC0147}"},
    {"Coord4b", 4, "x:0 y:1 z:2 w:3", "{8702367D-E1E4-42F2-AD47-AB195C2B56F7}"},
    {"Normal2f", 8, "x:0 y:4", "{ACCF5579-2CC5-490C-88BE-8B690E0FF648}"},
    {"Normal3f", 12, "x:0 y:4 z:8", "{BB138221-A815-4782-8E0C-2A778B0A6947}"},
    {"Normal4f", 16, "x:0 y:4 z:8 w:12", "{0A9286F0-2DA0-4BBC-B28E-DBE4183B88FE}"},
    {"Normal2s", 4, "x:0 y:2", "{1743AAA9-80F9-4368-8882-85523CD57B51}"},
    {"Normal3s", 6, "x:0 y:2 z:4", "{6930DCAA-05DE-46D9-8B71-E44FCE76AE5E}"},
    {"Normal4s", 8, "x:0 y:2 z:4 w:6", "{87F8C75E-379B-47D3-9619-F2E7983CE415}"},
    {"Normal2b", 2, "x:0 y:1", "{9EE97B90-9588-4EA9-A135-E10014CA58A1}"},
    {"Normal3b", 3, "x:0 y:1 z:2", "{E90CE874-18EB-4559-9CD9-A257222B6740}"},
    {"Normal4b", 4, "x:0 y:1 z:2 w:3", "{06F5F6C0-85E8-4651-BF31-17529DD97ED5}"},
    {"Vector2f", 8, "x:0 y:4", "{7A70C78C-E7AE-487C-B1B5-33819AEA1483}"},
    {"Vector3f", 12, "x:0 y:4 z:8", "{FDA0E1C0-003F-4B28-9054-95020CC7C058}"},
    {"Vector4f", 16, "x:0 y:4 z:8 w:12", "{65DCFF3F-CEA2-4177-830F-13C3533DC5AE}"},
    {"Vector2s", 4, "x:0 y:2", "{FA15179A-7F41-49C6-A2F4-81FC1041A9D9}"},
    {"Vector3s", 6, "x:0 y:2 z:4", "{57935B7D-13C1-4FD1-8786-B048693259B3}"},
    {"Vector4s", 8, "x:0 y:2 z:4 w:6", "{14C4919A-BB0A-45F5-B794-3693E57A04F8}"},
    {"Vector2b", 2, "x:0 y:1", "{B64F62F9-B716-4A25-A449-B40EB38E1656}"},
    {"Vector3b", 3, "x:0 y:1 z:2", "{59D0593D-B878-4644-90AE-36EBD814E122}"},
    {"Vector4b", 4, "x:0 y:1 z:2 w:3", "{018C80C7-5C0B-4D1D-B4CD-7A2E19057E1E}"},
    {"Matrix3f", 36, "m11:0 m12:4 m13:8 m21:12 m22:16 m23:20 m31:24 m32:28 m33:32",
     "{E16EE891-5ED4-4814-BF8F-2A18DC81F98F}"},
    {"Matrix43f", 48, "m11:0 m12:4 m13:8 m21:12 m22:16 m23:20 m31:24 m32:28 m33:32 m41:36 m42:40 m43:44",
     "{5F02C23A-771A-4910-904E-C60FA3F689F7}"},
    {"Matrix4f", 64,
     "m11:0 m12:4 m13:8 m14:12 m21:16 m22:20 m23:24 m24:28 m31:32 m32:36 m33:40 m34:44 m41:48 m42:52 m43:56 m44:60",
     "{6834753B-31FF-4A1F-97C6-5CC32CE19E20}"},
    {"BoundSphere", 16, "x:0 y:4 z:8 Radius:12", "{7E9C59C9-C9FA-48C7-ACAC-45AF3F17CD87}"},
    {"BoundBox", 24, "min_x:0 min_y:4 min_z:8 max_x:12 max_y:16 max_z:20", "{1271093E-0016-4F9E-B725-C41542E54277}"},
    {"Frustum", 28, "Left:0 Right:4 Top:8 Bottom:12 Front:16 Back:20 Parallel:24",
     "{360E15F1-439E-4BE1-B912-AB2B92C0BAED}"},
    {"Ray", 28, "Pos_x:0 Pos_y:4 Pos_z:8 Dir_x:12 Dir_y:16 Dir_z:20 Infinite:24",
     "{26CEA868-7FD1-4C16-B9FC-EF0EEF70D39A}"},
    {"Quat", 16, "x:0 y:4 z:8 w:12", "{F691809D-F7F8-4BEA-A4FB-DF1EAC536973}"},
};

// Builds the text form used in the compound table from the type's own accessors: Coord2f gives
// "x:0 y:4". The blank goes before each component but the first, and a type without components
// gives an empty text.
std::string ComponentText(const XValueType* t)
{
    std::string text;
    uint32_t n = 0;
    XComponentAccessor* const* c = t->GetComponents(&n);
    for (uint32_t i = 0; i < n; ++i)
        text += (i ? " " : "") + std::string(c[i]->GetName()) + ":" + std::to_string(c[i]->GetOffset());
    return text;
}

// Prints through a text stream into a string stream and returns what arrived there. The names are
// needed for enumerations; other types are printed without them. The returned string is filled
// before the local stream goes away.
std::string PrintText(const XValueType& t, const void* data, const char* const* names = nullptr)
{
    ZefPtr<XStringStream> s = XStringStream::Create();
    XTextStream text(s.Get());
    EXPECT_EQ(t.Print(&text, data, names), S_OK);
    return s->GetString().GetText();
}

// Takes the other way to text, ToString, which has no names argument and fills an XString
// directly. Both helpers use EXPECT, so a failed call is reported and the test still goes on.
std::string ToText(const XValueType& t, const void* data)
{
    XString s;
    EXPECT_EQ(t.ToString(&s, data), S_OK);
    return s.GetText();
}

} // namespace

TEST(XValueType, PrimitiveTableGivesCodeSizeAndGuid)
{
    for (const PrimitiveRow& row : kPrimitives) {
        SCOPED_TRACE(row.Name);
        const XValueType* t = ZefFindValueType(row.Name);
        ASSERT_NE(t, nullptr);
        const XTypeInfo* info = t->GetTypeInfo();
        EXPECT_STREQ(info->Name, row.Name);
        EXPECT_EQ(info->GetCode(), row.Code);
        EXPECT_EQ(info->GetSize(), row.Size);
        EXPECT_EQ(t->GetFileSize(), row.FileSize);
        // The low three bits of the flags and GetCategory both answer 3 for a primitive; the
        // compound test expects category 2.
        EXPECT_EQ(info->Flags & 0x7, 3u);
        EXPECT_EQ(info->GetCategory(), 3u);
        EXPECT_EQ(info->Flags & 0xF800, 0xF800u);
        EXPECT_EQ(GuidText(*info->Guid), row.Guid);
        // Looking up by name and by guid must end at the same object, since types are compared by
        // address.
        EXPECT_EQ(ZefFindValueTypeByGuid(*info->Guid), t);
        EXPECT_EQ(t->GetComponentCount(), 0u);
        // Void has no alignment and Container has 4. The rest report 1, even the 8-byte types, so
        // this number is not the machine's natural alignment.
        uint32_t expectedAlign = row.Code == kVT_Void ? 0 : row.Code == kVT_Container ? 4 : 1;
        EXPECT_EQ(info->Alignment, expectedAlign);
    }
}

TEST(XValueType, CompoundTableGivesSizeComponentsAndGuid)
{
    for (const CompoundRow& row : kCompounds) {
        SCOPED_TRACE(row.Name);
        const XValueType* t = ZefFindValueType(row.Name);
        ASSERT_NE(t, nullptr);
        const XTypeInfo* info = t->GetTypeInfo();
        // The compounds share code 29, so the code alone does not say which one it is.
        EXPECT_EQ(info->GetCode(), 29u);
        EXPECT_EQ(info->GetCategory(), 2u);
        EXPECT_EQ(info->GetSize(), row.Size);
        EXPECT_EQ(GuidText(*info->Guid), row.Guid);
        EXPECT_EQ(ComponentText(t), row.Components);
        // For compounds, bits 8 to 15 of the alignment hold the number of components: 3 for
        // Vector3f, 16 for Matrix4f.
        EXPECT_EQ((info->Alignment >> 8) & 0xFF, t->GetComponentCount());
        EXPECT_FALSE(t->IsPrimitive());
    }
    // The tables have 19 and 48 rows. A newly registered type fails here until it gets a row of
    // its own.
    EXPECT_EQ(ZefGetValueTypeCount(), 19u + 48u);
}

TEST(XValueType, SerialNumbersAreDistinct)
{
    std::set<uint16_t> serials;
    for (uint32_t i = 0; i < ZefGetValueTypeCount(); ++i)
        serials.insert(ZefGetValueTypeAt(i)->GetSerial());
    // The set drops duplicates, so two types with one serial would make it smaller than the type
    // count.
    EXPECT_EQ(serials.size(), ZefGetValueTypeCount());
    // The index just past the end answers null, as an unknown name does.
    EXPECT_EQ(ZefGetValueTypeAt(ZefGetValueTypeCount()), nullptr);
    EXPECT_EQ(ZefFindValueType("NoSuchType"), nullptr);
}

TEST(XValueType, PrimitiveWritesUseTheArrayForms)
{
    struct Row
    {
        const XValueType* Type;
        const char* Call;
    };
    // Several types share a stored form: Enum and Bitfield32 are written as Uint32, Bitfield64 as
    // Uint64. The part after the colon is the name given to Write.
    const Row rows[] = {
        {&XVT_Boolean, "BooleanArray:f"},   {&XVT_Uint8, "Uint8Array:f"},       {&XVT_Int8, "Int8Array:f"},
        {&XVT_Uint16, "Uint16Array:f"},     {&XVT_Int16, "Int16Array:f"},       {&XVT_Uint32, "Uint32Array:f"},
        {&XVT_Bitfield32, "Uint32Array:f"}, {&XVT_Enum, "Uint32Array:f"},       {&XVT_Int32, "Int32Array:f"},
        {&XVT_Uint64, "Uint64Array:f"},     {&XVT_Bitfield64, "Uint64Array:f"}, {&XVT_Int64, "Int64Array:f"},
        {&XVT_Float32, "Float32Array:f"},   {&XVT_Float64, "Float64Array:f"},   {&XVT_String, "StringArray:f"},
    };
    // Zeroed bytes serve as two values of any number type in the table, 16 bytes at most.
    alignas(16) uint8_t data[64] = {};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Type->GetName());
        RecordingOutputStream out;
        // Strings need real XString objects, as Write has to reach their text.
        if (row.Type == &XVT_String) {
            XString s[2] = {"a", "b"};
            EXPECT_EQ(row.Type->Write(&out, s, "f", 2, nullptr), S_OK);
        } else {
            EXPECT_EQ(row.Type->Write(&out, data, "f", 2, nullptr), S_OK);
        }
        // Two values must make one call with a count of 2, not one call for each value.
        ASSERT_EQ(out.Tape.size(), 1u);
        EXPECT_EQ(out.Calls()[0], row.Call);
        EXPECT_EQ(out.Tape[0].Count, 2u);
    }
}

TEST(XValueType, BooleanArrayKeepsStoredBytes)
{
    // Arrays are copied as bytes: a 2 stays 2.
    RecordingOutputStream out;
    uint8_t values[2] = {2, 0};
    EXPECT_EQ(XVT_Boolean.Write(&out, values, "Flags", 2, nullptr), S_OK);
    EXPECT_EQ(out.Tape[0].Bytes, (std::vector<uint8_t>{2, 0}));
}

TEST(XValueType, PointerIsStoredAsZeroAndReadBackAsNull)
{
    RecordingOutputStream out;
    // Starts with real addresses, so the zeros on the tape and the nulls read back cannot come
    // from the input.
    void* pointers[2] = {&out, &out};
    EXPECT_EQ(XVT_Pointer.Write(&out, pointers, "P", 2, nullptr), S_OK);
    // Each pointer is a call of its own and takes four bytes in the file, although it has eight in
    // memory.
    ASSERT_EQ(out.Calls(), (std::vector<std::string>{"Uint32:P", "Uint32:P"}));
    EXPECT_EQ(out.Tape[0].Bytes, (std::vector<uint8_t>{0, 0, 0, 0}));

    // A file could hold any number there; it never becomes an address.
    RecordingOutputStream hostile;
    uint32_t numbers[2] = {0x1234, 0x5678};
    EXPECT_EQ(hostile.WriteUint32Array(numbers, 2, "P"), S_OK);
    PlaybackInputStream in(hostile.Tape);
    EXPECT_EQ(XVT_Pointer.Read(&in, pointers, "P", 2, nullptr), S_OK);
    // Both places still held the address of out before this read, so null shows that Read wrote
    // them and did not just skip the numbers.
    EXPECT_EQ(pointers[0], nullptr);
    EXPECT_EQ(pointers[1], nullptr);
}

TEST(XValueType, CompoundWritesGroupsOfComponents)
{
    RecordingOutputStream out;
    float v[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(XVT_Vector3f.Write(&out, v, "Pos", 2, nullptr), S_OK);
    // A group is opened and closed for each vector, and each component inside it is written under
    // its own name, so two vectors make ten calls.
    std::vector<std::string> expected = {"Begin:Pos", "Float32Array:x", "Float32Array:y", "Float32Array:z", "End:Pos",
                                         "Begin:Pos", "Float32Array:x", "Float32Array:y", "Float32Array:z", "End:Pos"};
    EXPECT_EQ(out.Calls(), expected);
}

TEST(XValueType, CompoundReadOfContiguousComponentsIsOneArrayRead)
{
    RecordingOutputStream tape;
    float stored[6] = {1, 2, 3, 4, 5, 6};
    // Two vectors of three floats are laid down as a single run of six, under the name of the
    // first component.
    EXPECT_EQ(tape.WriteFloat32Array(stored, 6, "x"), S_OK);
    // The last argument tells whether the stream acts as a text archive. Here it is false, so
    // components of one type that lie back to back may be read in one go, without the groups that
    // Write makes.
    PlaybackInputStream in(tape.Tape, 0, false);
    float v[6] = {};
    EXPECT_EQ(XVT_Vector3f.Read(&in, v, "Pos", 2, nullptr), S_OK);
    EXPECT_TRUE(in.Mismatches.empty());
    EXPECT_EQ(v[5], 6.0f);
}

TEST(XValueType, CompoundReadFromTextArchiveMirrorsTheWrite)
{
    RecordingOutputStream out;
    float v[3] = {1, 2, 3};
    EXPECT_EQ(XVT_Vector3f.Write(&out, v, "Pos", 1, nullptr), S_OK);
    // With a text archive the reader has to follow the groups and names exactly as written, even
    // though the three floats lie back to back.
    PlaybackInputStream in(out.Tape, 0, true);
    float back[3] = {};
    EXPECT_EQ(XVT_Vector3f.Read(&in, back, "Pos", 1, nullptr), S_OK);
    EXPECT_TRUE(in.Mismatches.empty());
    // Reaching the end shows that the closing call of the group was consumed too, not just the
    // values.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back[2], 3.0f);

    // Mixed component types never take the one-read path.
    float frustum[7] = {1, 2, 3, 4, 5, 6, 0};
    RecordingOutputStream fout;
    EXPECT_EQ(XVT_Frustum.Write(&fout, frustum, "F", 1, nullptr), S_OK);
    // False again, so going through the groups here is due to the mixed components and not to a
    // text archive.
    PlaybackInputStream fin(fout.Tape, 0, false);
    float fback[7] = {};
    EXPECT_EQ(XVT_Frustum.Read(&fin, fback, "F", 1, nullptr), S_OK);
    EXPECT_TRUE(fin.Mismatches.empty());
    EXPECT_EQ(fback[5], 6.0f);
}

TEST(XValueType, TextForms)
{
    // Neither 0 nor 1, yet its text is "true", although an array write keeps the byte 2 as it is.
    uint8_t b = 2;
    int8_t i8 = -5;
    uint16_t u16 = 65535;
    int32_t i32 = -7;
    // The largest 64-bit value: reading it as signed anywhere on the way would print -1.
    uint64_t u64 = 18446744073709551615ull;
    int64_t i64 = -9000000000ll;
    float f = 1.5f;
    XString s("hello");
    // Void has no data to look at, so null is allowed here.
    EXPECT_EQ(ToText(XVT_Void, nullptr), "<nil>");
    EXPECT_EQ(ToText(XVT_Boolean, &b), "true");
    EXPECT_EQ(ToText(XVT_Int8, &i8), "-5");
    EXPECT_EQ(ToText(XVT_Uint16, &u16), "65535");
    EXPECT_EQ(ToText(XVT_Int32, &i32), "-7");
    EXPECT_EQ(ToText(XVT_Uint64, &u64), "18446744073709551615");
    EXPECT_EQ(ToText(XVT_Int64, &i64), "-9000000000");
    EXPECT_EQ(ToText(XVT_Float32, &f), "1.500000");
    EXPECT_EQ(ToText(XVT_String, &s), "hello");
    float v[3] = {1, 2, 3};
    // A compound joins its components in order, each with its name, using the text form of the
    // component's own type.
    EXPECT_EQ(ToText(XVT_Vector3f, v), "(x = 1.000000, y = 2.000000, z = 3.000000)");
    XString out;
    uint32_t e = 0;
    // Without names there is no text for an enumerator, so ToString refuses it; Print, which takes
    // the names, does the work.
    EXPECT_EQ(XVT_Enum.ToString(&out, &e), E_NOTIMPL);
}

TEST(XValueType, FromStringCases)
{
    struct Row
    {
        const XValueType* Type;
        const char* Text;
        ZefResult Result;
        int64_t Value;
    };
    // Value holds the expected bits, not always the number in the text: "-128" as Int8 is the byte
    // 0x80, "-2" as Int16 is 0xFFFE, and the largest Uint64 has the same 64 bits as -1. Rows that
    // are refused keep the starting 9.
    const Row rows[] = {
        {&XVT_Boolean, "TRUE", S_OK, 1},
        {&XVT_Boolean, "false", S_OK, 0},
        {&XVT_Boolean, "yes", E_FAIL, 9},
        {&XVT_Uint8, "255", S_OK, 255},
        {&XVT_Int8, "-128", S_OK, 0x80},
        {&XVT_Int16, "-2", S_OK, 0xFFFE},
        {&XVT_Uint32, "4294967295", S_OK, 0xFFFFFFFF},
        {&XVT_Int32, " +12 ", S_OK, 12},
        {&XVT_Int64, "-9000000000", S_OK, -9000000000ll},
        {&XVT_Uint64, "5000000000", S_OK, 5000000000ll},
        {&XVT_Uint64, "18446744073709551615", S_OK, -1},
        // A number that the type cannot hold, or a text that is not wholly a number, is refused
        // and the value stays: nothing wraps or stops quietly at the first stray character.
        {&XVT_Uint8, "300", E_FAIL, 9},
        {&XVT_Uint8, "-1", E_FAIL, 9},
        {&XVT_Int8, "128", E_FAIL, 9},
        {&XVT_Uint16, "70000", E_FAIL, 9},
        {&XVT_Int32, "99999999999", E_FAIL, 9},
        {&XVT_Int32, "4294967295", E_FAIL, 9},
        {&XVT_Uint32, "-1", E_FAIL, 9},
        {&XVT_Int32, "12abc", E_FAIL, 9},
        {&XVT_Int32, "1.5", E_FAIL, 9},
        {&XVT_Int32, "", E_FAIL, 9},
        {&XVT_Int32, "+", E_FAIL, 9},
        {&XVT_Int64, "9223372036854775808", E_FAIL, 9},
        {&XVT_Uint64, "-1", E_FAIL, 9},
        {&XVT_Uint64, "18446744073709551616", E_FAIL, 9},
        {&XVT_Interface, "1234", E_NOTIMPL, 9},
        {&XVT_Container, "1234", E_NOTIMPL, 9},
        {&XVT_Pointer, "1234", E_NOTIMPL, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Type->GetName()) + " " + row.Text);
        // Eight bytes hold any type in the rows. A narrow type writes just its first bytes and
        // leaves the rest of the 9 in place.
        uint64_t value = 9;
        EXPECT_EQ(row.Type->FromString(&value, row.Text, nullptr), row.Result);
        // Cuts the comparison to the type's own size: 1 byte gives 0xFF, 4 bytes give 0xFFFFFFFF.
        // Eight bytes are handled apart, because shifting a 64-bit value by 64 is undefined.
        uint64_t mask = row.Type->GetSize() >= 8 ? ~0ull : (1ull << (8 * row.Type->GetSize())) - 1;
        if (row.Result == S_OK) {
            EXPECT_EQ(value & mask, uint64_t(row.Value) & mask);
        } else {
            // The full eight bytes are compared here, so a partial write before the refusal would
            // show.
            EXPECT_EQ(value, 9u); // unchanged
        }
    }
    float f = 0;
    EXPECT_EQ(XVT_Float32.FromString(&f, "2.25", nullptr), S_OK);
    EXPECT_EQ(f, 2.25f);
    // A float text must be wholly a number the type holds; infinities and NaN by name are taken.
    for (const char* refused : {"1e40", "2.5x", "", "two", "1e"}) {
        // Set again for each text, so that a value left by one pass cannot hide a write in the
        // next.
        f = 7.0f;
        EXPECT_EQ(XVT_Float32.FromString(&f, refused, nullptr), E_FAIL) << refused;
        EXPECT_EQ(f, 7.0f) << refused;
    }
    EXPECT_EQ(XVT_Float32.FromString(&f, "-inf", nullptr), S_OK);
    EXPECT_TRUE(std::isinf(f) && f < 0);
    EXPECT_EQ(XVT_Float32.FromString(&f, "nan", nullptr), S_OK);
    // NaN is not equal to itself, so it has to be tested this way.
    EXPECT_TRUE(std::isnan(f));
    EXPECT_EQ(XVT_Float32.FromString(&f, " 1e-3 ", nullptr), S_OK);
    EXPECT_EQ(f, 1e-3f);
    double d = 7.0;
    // The limit belongs to the type: 1e40 is refused for Float32 but fits Float64, which ends near
    // 1.8e308 and so refuses 1e999.
    EXPECT_EQ(XVT_Float64.FromString(&d, "1e40", nullptr), S_OK);
    EXPECT_EQ(d, 1e40);
    EXPECT_EQ(XVT_Float64.FromString(&d, "1e999", nullptr), E_FAIL);
    EXPECT_EQ(d, 1e40);
    XString s;
    EXPECT_EQ(XVT_String.FromString(&s, "text", nullptr), S_OK);
    EXPECT_EQ(s, "text");
    float v[3];
    // Compounds can be turned into text but not read back from it, so v may stay without a value.
    EXPECT_EQ(XVT_Vector3f.FromString(v, "1", nullptr), E_NOTIMPL);
}

TEST(XValueType, Enumerations)
{
    // The list ends with null, which gives the count: three names, so 0 to 2 are valid numbers and
    // 3 is the first refused.
    const char* const names[] = {"kA", "kB", "kC", nullptr};
    struct Row
    {
        const char* Text;
        ZefResult Result;
        uint32_t Value;
    };
    // A number must be the whole text (blanks around it aside) and below the count: "1x" and
    // "2.9" name no enumerator.
    const Row rows[] = {
        {"B", S_OK, 1},     {"kB", S_OK, 1},     {"1", S_OK, 1},     {"kC", S_OK, 2},    {"3", E_FAIL, 77},
        {"-1", E_FAIL, 77}, {"b", E_FAIL, 77},   {"Q", E_FAIL, 77},  {"", E_FAIL, 77},   {"1x", E_FAIL, 77},
        {" 2", S_OK, 2},    {"2.9", E_FAIL, 77}, {"3x", E_FAIL, 77}, {"x1", E_FAIL, 77}, {"4294967296", E_FAIL, 77},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Text);
        // 77 is outside the list, so a refused text that still wrote something would show.
        uint32_t v = 77;
        EXPECT_EQ(XVT_Enum.FromString(&v, row.Text, names), row.Result);
        EXPECT_EQ(v, row.Value);
    }
    const char* const modes[] = {"kUpdateModeStatic", "kUpdateModeDynamic", "kUpdateModeIgnore", nullptr};
    // The prefix is what the names have in common from the start. They part after "kUpdateMode",
    // at S, D and I, so printing value 1 gives just "Dynamic".
    EXPECT_EQ(ZefEnumCommonPrefix(modes), strlen("kUpdateMode"));
    uint32_t v = 1;
    EXPECT_EQ(PrintText(XVT_Enum, &v, modes), "Dynamic");
    // Equals the count, where the closing null stands. It must be caught and printed as a number,
    // not used to fetch a name.
    v = 3;
    EXPECT_EQ(PrintText(XVT_Enum, &v, modes), "Invalid enum value (3)");
}

TEST(XValueType, PrintForms)
{
    uint8_t b = 0;
    int16_t i16 = -300;
    // Above INT32_MAX, so a signed print would come out negative.
    uint32_t u32 = 4000000000u;
    double d = 0.25;
    // Holds a character that markup would have to escape; Print passes it on as it is.
    XString s("a<b");
    EXPECT_EQ(PrintText(XVT_Boolean, &b), "false");
    EXPECT_EQ(PrintText(XVT_Int16, &i16), "-300");
    EXPECT_EQ(PrintText(XVT_Uint32, &u32), "4000000000");
    EXPECT_EQ(PrintText(XVT_Float64, &d), "0.250000");
    EXPECT_EQ(PrintText(XVT_String, &s), "a<b");
    // Print gives nothing for Void, whereas ToString answers "<nil>".
    EXPECT_EQ(PrintText(XVT_Void, nullptr), "");
}
