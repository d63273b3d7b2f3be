// The binary object file writer: exact bytes of a small file, variable-length numbers, the
// string table, graphs with cycles and shared objects, failures, saving to a path, and an
// independent reader in Python that must agree with what was written.
#include "tests/engine/runtime/files/BinaryFileTestSupport.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/RequireTool.h"

#include "engine/runtime/base/ZefLeb128.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/object/ZefClass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

// Writes one single value of every form, each with the default mark set or clear.
class BfDefaultMarks : public XContainer
{
    // The class needs its own registered GUID because the size check in its test counts one type
    // record for it and one for XContainer.
    ZEF_DECLARE_CLASS(BfDefaultMarks, XContainer, "{B1A7F11E-0000-4000-8000-0000000000D1}")
public:
    // The base call comes first because it puts the record's 7 leading bytes ahead of the values.
    // After it each value goes out once, and all of them share one mark, so a writer that skipped
    // or tagged marked values would change the size or the bytes. The results are checked in
    // place, so a failing call is reported on its own and the remaining values are still tried.
    ZefResult Write(XObjectOutputStream* s) override
    {
        EXPECT_EQ(XContainer::Write(s), S_OK);
        const bool d = m_MarkDefault;
        const ZefGuid guid = ZefMakeGuid("{01234567-89AB-CDEF-0123-456789ABCDEF}");
        const XString text("text");
        EXPECT_EQ(s->WriteGuid(&guid, "Guid", d), S_OK);
        EXPECT_EQ(s->WriteString(&text, "Text", d), S_OK);
        EXPECT_EQ(s->WriteFloat64(0.5, "F64", d), S_OK);
        EXPECT_EQ(s->WriteFloat32(-2.0f, "F32", d), S_OK);
        EXPECT_EQ(s->WriteUint64(0x0102030405060708ull, "U64", d), S_OK);
        EXPECT_EQ(s->WriteInt64(-3, "I64", d), S_OK);
        EXPECT_EQ(s->WriteUint32(7, "U32", d), S_OK);
        EXPECT_EQ(s->WriteInt32(-7, "I32", d), S_OK);
        EXPECT_EQ(s->WriteUint16(9, "U16", d), S_OK);
        EXPECT_EQ(s->WriteInt16(-9, "I16", d), S_OK);
        EXPECT_EQ(s->WriteUint8(11, "U8", d), S_OK);
        EXPECT_EQ(s->WriteInt8(-11, "I8", d), S_OK);
        EXPECT_EQ(s->WriteBoolean(true, "Flag", d), S_OK);
        // The null second argument means the enum is written without a table of names. It still
        // takes four bytes.
        EXPECT_EQ(s->WriteEnum(2, nullptr, "Mode", d), S_OK);
        return S_OK;
    }
    // Public so that the test can flip it between two writes of the same object.
    bool m_MarkDefault = false;
};

ZEF_IMPLEMENT_CLASS(BfDefaultMarks, XContainer)

namespace {

// Fixture for the tests that create objects. The Leb128 tests work on plain bytes and need no
// registered classes, so they do without it.
class BinaryObjectOut : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so registration also has to succeed when an earlier
    // test in the same process has already done it.
    void SetUp() override { ASSERT_TRUE(ZefSucceeded(ZefRegisterPendingClasses())); }
};

// Copies exactly n bytes and adds no terminator. Section tags are four bare characters, and names
// get their zeros from PutZeros.
void Put(Bytes& b, const char* text, size_t n)
{
    b.insert(b.end(), text, text + n);
}
// Goes through the little-endian store instead of copying the integer's memory, so the expected
// bytes are the same on any host.
void Put32(Bytes& b, uint32_t v)
{
    uint8_t x[4];
    ZefStoreLe32(x, v);
    b.insert(b.end(), x, x + 4);
}
void PutGuid(Bytes& b, const ZefGuid& g)
{
    uint8_t x[16];
    ZefStoreGuid(x, g);
    b.insert(b.end(), x, x + 16);
}
void PutZeros(Bytes& b, size_t n)
{
    b.insert(b.end(), n, 0);
}
// Builds one 64-byte type record: tag at 0, version at 4, object count at 8, GUID at 16 and name
// at 32. The name must not exceed 32 bytes, because the padding 32 - n is unsigned and would wrap
// to a huge count. "BfEmpty" has 7 characters and so gets 25 zeros.
void PutTypeRecord(Bytes& b, uint8_t version, uint32_t count, const ZefGuid& guid, const char* name)
{
    Put(b, "TYPE", 4);
    b.push_back(version);
    PutZeros(b, 3);
    Put32(b, count);
    PutZeros(b, 4);
    PutGuid(b, guid);
    size_t n = std::strlen(name);
    Put(b, name, n);
    PutZeros(b, 32 - n);
}

std::string MakeTempDir()
{
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // picked.
    char pattern[] = "/tmp/zef_binfile_XXXXXX";
    const char* dir = mkdtemp(pattern);
    // An empty string stands for failure. On success the directory exists and the caller has to
    // remove it.
    return dir != nullptr ? dir : "";
}

// Returns the entries in the order readdir gives them, unsorted, so comparing a whole list is only
// dependable for at most one entry. A directory that can't be opened gives an empty list.
std::vector<std::string> ListDir(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// A file that can't be opened reads as empty bytes, the same as an empty file.
Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Opening truncates what was there. The stream's destructor flushes and closes the file, so the
// bytes can be read by path, even from another process, once this returns.
void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

// Builds the expected file by hand, without the writer or the layout parser, so that an error they
// share can't hide. The other tests rely on the offsets pinned down here.
TEST_F(BinaryObjectOut, OneEmptyContainerIsWrittenByteForByte)
{
    ZefPtr<BfEmpty> object = BfMake<BfEmpty>();
    Bytes file = BfWrite(object.Get());

    Bytes expected;
    Put(expected, "MOIK", 4);
    // Little-endian, so the bytes in the file are 00 00 00 02.
    Put32(expected, 0x02000000);
    PutZeros(expected, 16);
    Put32(expected, 2); // the class and XContainer
    Put32(expected, 1); // one object
    Put32(expected, 1); // the root is object 1
    // Fills the header up to 64 bytes: 4 + 4 + 16 + 3 * 4 + 28.
    PutZeros(expected, 28);
    PutTypeRecord(expected, 0, 1, *BfEmpty::sClass.GetGuid(), "BfEmpty");
    // XContainer is listed as the base class, yet its count is 0 because no object is exactly of
    // that class.
    PutTypeRecord(expected, 0, 0, ZefMakeGuid("{5E1CD446-48A3-44FE-A55A-E247B8F5E713}"), "XContainer");
    // The GUID and SCHM sections take 16 bytes each even when they have no entries.
    Put(expected, "GUID", 4);
    PutZeros(expected, 12);
    Put(expected, "SCHM", 4);
    expected.push_back(1);
    PutZeros(expected, 11);
    // The string section is present even though the object has no text: one string, the empty one
    // at offset 0, whose single byte of text is its terminator.
    Put(expected, "STRS", 4);
    Put32(expected, 1);
    Put32(expected, 1);
    Put32(expected, 0);
    expected.push_back(0);
    // The object's record starts directly after the text, at the odd offset 241, so records are
    // not aligned.
    Put(expected, "CTNR", 4);
    PutZeros(expected, 3);

    EXPECT_EQ(file, expected);
    // The parts add up to 248 bytes. Checking the size separately gives a short message when only
    // the length is off.
    EXPECT_EQ(file.size(), 64u + 2 * 64 + 16 + 16 + 12 + 4 + 1 + 7);
}

// The same object is written twice with nothing changed but the mark, so any difference between
// the files comes from the mark. The size check then rules out that both files left the values
// out.
TEST_F(BinaryObjectOut, TheDefaultMarkDoesNotChangeTheBytes)
{
    ZefPtr<BfDefaultMarks> object = BfMake<BfDefaultMarks>();
    const Bytes plain = BfWrite(object.Get());
    object->m_MarkDefault = true;
    const Bytes marked = BfWrite(object.Get());
    EXPECT_EQ(marked, plain);
    // The values are all there: 7 bytes of record, 16 + 1 + 8 + 4 + 8 + 8 + 4 + 4 + 2 + 2 + 1 + 1 + 1 + 4.
    const size_t strings = 12 + 2 * 4 + 1 + 5; // "" and "text"
    // 64 + 128 + 16 + 16 + 26 + 7 + 64 gives 321 bytes. The last 64 is the sum of the value sizes
    // listed above; the string counts there as 1 byte because the record holds only its index.
    EXPECT_EQ(plain.size(), 64u + 2 * 64 + 16 + 16 + strings + 7 + 64);
}

// Each byte carries seven bits of the number, and its top bit says that another byte follows. 300
// has the low seven bits 0x2C, which become 0xAC with the top bit set, and the rest, 2, goes into
// the second byte. The cases sit on both sides of each change in length, and the last one needs
// five bytes: four times 7 bits and a final 4.
TEST(Leb128, EncodesSevenBitGroupsLowestFirst)
{
    struct Case
    {
        const char* Name;
        uint32_t Value;
        Bytes Encoded;
    };
    const Case cases[] = {
        {"zero", 0, {0x00}},
        {"largest one-byte value", 127, {0x7F}},
        {"smallest two-byte value", 128, {0x80, 0x01}},
        {"three hundred", 300, {0xAC, 0x02}},
        {"largest two-byte value", 16383, {0xFF, 0x7F}},
        {"smallest three-byte value", 16384, {0x80, 0x80, 0x01}},
        {"largest 32-bit value", 0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        uint8_t out[kZefLeb128MaxBytes];
        size_t n = ZefEncodeLeb128(c.Value, out);
        EXPECT_EQ(Bytes(out, out + n), c.Encoded);
        // The decoder is fed one byte at a time along with its position and gathers the number in
        // decoded, which therefore starts at 0.
        uint32_t decoded = 0;
        int step = 0;
        for (size_t i = 0; i < c.Encoded.size(); ++i) {
            step = ZefDecodeLeb128Step(c.Encoded[i], i, &decoded);
            // The step must answer 0 while more bytes are due and 1 exactly at the last one.
            // Finishing early or late fails even if the number comes out right.
            EXPECT_EQ(step, i + 1 == c.Encoded.size() ? 1 : 0);
        }
        EXPECT_EQ(decoded, c.Value);
    }
}

// Four bytes hold 28 bits, so a fifth may add only 4 more and must be the last. 0x1F sets a fifth
// value bit, which would be bit 32 of the number, and 0x8F has valid value bits but asks for a
// sixth byte.
TEST(Leb128, RefusesNumbersBeyondThirtyTwoBits)
{
    struct Case
    {
        const char* Name;
        Bytes Encoded;
    };
    const Case cases[] = {
        {"a sixth byte", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}},
        {"bit 32 set in the fifth byte", {0xFF, 0xFF, 0xFF, 0xFF, 0x1F}},
        {"a fifth byte that continues", {0xFF, 0xFF, 0xFF, 0xFF, 0x8F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        uint32_t v = 0;
        int step = 0;
        // Stops at the first answer other than 0, so the refusal may come before the last byte. A
        // number wrongly accepted stops the loop too, with 1, and then fails the check.
        for (size_t i = 0; i < c.Encoded.size() && step == 0; ++i)
            step = ZefDecodeLeb128Step(c.Encoded[i], i, &v);
        EXPECT_EQ(step, -1);
    }
}

TEST_F(BinaryObjectOut, OneWriterKeepsItsStringsFromOneGraphToTheNext)
{
    ZefPtr<XBinaryObjectOut> writer(XBinaryObjectOut::Create());
    // Gives the shared writer a fresh stream for each graph, so each result holds one complete
    // file while the writer's string table carries over.
    auto writeWith = [&](ZefObjectBase* root) {
        ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
        EXPECT_EQ(writer->SetStream(memory.Get()), S_OK);
        EXPECT_EQ(writer->WriteReference(root, nullptr), S_OK);
        return BfBytesOf(memory.Get());
    };
    ZefPtr<BfNode> first = BfMake<BfNode>();
    first->m_Name = "first";
    ZefPtr<BfNode> second = BfMake<BfNode>();
    second->m_Name = "second";
    // The order matters: the first file must hold only its own text, and the second must be
    // written after it to show what was kept.
    const Bytes one = writeWith(first.Get());
    const Bytes two = writeWith(second.Get());
    EXPECT_EQ(BfParseLayout(one).StringCount, 2u);
    // The second file's table still holds the first graph's text; the objects and types are new.
    BfLayout l = BfParseLayout(two);
    ASSERT_EQ(l.StringCount, 3u);
    EXPECT_EQ(l.ObjectCount, 1u);
    const std::string text(reinterpret_cast<const char*>(&two[l.Text]), l.TextSize);
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end: 1 + 6 + 7 = 14.
    EXPECT_EQ(text, std::string("\0first\0second\0", 14));

    // Loading shows that the second object's name index still finds the right text although the
    // table also holds a string this graph doesn't use.
    ZefObjectBase* back = nullptr;
    ASSERT_EQ(BfLoad(two, &back), S_OK);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(static_cast<BfNode*>(back)->m_Name.GetText(), "second");
    // BfLoad hands over a reference that no ZefPtr holds, so it is given back by hand.
    back->Release();
}

TEST_F(BinaryObjectOut, AStringUsedByTwoObjectsIsStoredOnceUnderOneIndex)
{
    ZefPtr<BfNode> a = BfMake<BfNode>();
    ZefPtr<BfNode> b = BfMake<BfNode>();
    a->m_Name = "shared";
    b->m_Name = "shared";
    a->m_Next = b.Get();
    // m_Next is a plain pointer that owns a reference, so the count is raised by hand. The ZefPtr
    // b keeps its own reference besides.
    b->AddRef();
    Bytes file = BfWrite(a.Get());
    BfLayout l = BfParseLayout(file);

    ASSERT_EQ(l.StringCount, 2u); // "" and "shared"
    // One byte for the empty string and seven for "shared" with its terminator.
    EXPECT_EQ(l.TextSize, 8u);
    EXPECT_EQ(ZefLoadLe32(&file[l.Offsets]), 0u);
    EXPECT_EQ(ZefLoadLe32(&file[l.Offsets + 4]), 1u);
    // Both records: tag, three bytes, then the name's string index.
    size_t record = 4 + 3 + 1 + 4 + 1 + 1 + 1;
    EXPECT_EQ(file[l.Objects + 7], 1);
    EXPECT_EQ(file[l.Objects + record + 7], 1);
    // The second record ends exactly at the end of the file, so there is no padding between
    // records and nothing after them.
    EXPECT_EQ(l.Objects + 2 * record, file.size());
}

TEST_F(BinaryObjectOut, StringsAreSortedInTheTextBlockAndNumberedByFirstUse)
{
    ZefPtr<BfNode> a = BfMake<BfNode>();
    a->m_Name = "zebra";
    // Edit(2) gives writable storage for two tags. They are set in sorted order while the name
    // sorts after both, so order of use and sorted order differ.
    XString* tags = a->m_Tags.Edit(2);
    tags[0] = "apple";
    tags[1] = "mango";
    Bytes file = BfWrite(a.Get());
    BfLayout l = BfParseLayout(file);
    ASSERT_EQ(l.StringCount, 4u);
    std::string text(reinterpret_cast<const char*>(&file[l.Text]), l.TextSize);
    // "" starts at 0, "apple" at 1, "mango" at 7 and "zebra" at 13, which ends the block at 19.
    EXPECT_EQ(text, std::string("\0apple\0mango\0zebra\0", 19));
    // Index 1 is "zebra" (first used), at the end of the block.
    EXPECT_EQ(ZefLoadLe32(&file[l.Offsets + 4]), 13u);
    // Index 2 is "apple" and index 3 is "mango", so the offsets by index run 0, 13, 1, 7 and don't
    // rise with the index.
    EXPECT_EQ(ZefLoadLe32(&file[l.Offsets + 8]), 1u);
    EXPECT_EQ(ZefLoadLe32(&file[l.Offsets + 12]), 7u);
}

// The graph is collected depth first: a referenced object's record (and its strings) comes
// before the rest of its referrer's record, so strings are numbered in that order.
TEST_F(BinaryObjectOut, TheGraphIsCollectedDepthFirst)
{
    // root -> Next: deep -> Next: deepest; root -> Children: [side]
    ZefPtr<BfNode> root = BfMake<BfNode>(), deep = BfMake<BfNode>(), deepest = BfMake<BfNode>(),
                   side = BfMake<BfNode>();
    // The names sort in the reverse of the expected visiting order, so a writer that numbered
    // strings alphabetically would fail as well.
    root->m_Name = "d-root";
    deep->m_Name = "c-deep";
    deepest->m_Name = "b-deepest";
    side->m_Name = "a-side";
    root->m_Next = deep.Get();
    deep->AddRef();
    deep->m_Next = deepest.Get();
    deepest->AddRef();
    EXPECT_EQ(root->m_Children.Append(side.Get()), S_OK);
    Bytes file = BfWrite(root.Get());
    BfLayout l = BfParseLayout(file);
    ASSERT_EQ(l.StringCount, 5u); // the empty text and the four names
    // Looks up the text by index: the offset table has four bytes per string, and the text runs
    // from that offset to its zero.
    auto text = [&](uint32_t index) {
        return std::string(reinterpret_cast<const char*>(&file[l.Text + ZefLoadLe32(&file[l.Offsets + 4 * index])]));
    };
    // Depth first: root, deep, deepest, then side (breadth first would number side before deepest).
    EXPECT_EQ(text(1), "d-root");
    EXPECT_EQ(text(2), "c-deep");
    EXPECT_EQ(text(3), "b-deepest");
    EXPECT_EQ(text(4), "a-side");
}

// Each object must get its number before its links are followed, or a and b would lead to each
// other without end. A link back to an object already met becomes just its number.
TEST_F(BinaryObjectOut, ACycleWritesEachObjectOnce)
{
    ZefPtr<BfNode> a = BfMake<BfNode>();
    ZefPtr<BfNode> b = BfMake<BfNode>();
    a->m_Next = b.Get();
    b->AddRef();
    b->m_Next = a.Get();
    a->AddRef();
    Bytes file = BfWrite(a.Get());
    BfLayout l = BfParseLayout(file);
    EXPECT_EQ(l.ObjectCount, 2u);
    EXPECT_EQ(l.RootIndex, 1u);
    // a's link names object 2, b's names object 1.
    EXPECT_EQ(file[l.Objects + 12], 2);
    EXPECT_EQ(file[l.Objects + 15 + 12], 1);
    // Break the cycle by hand.
    BfNode* next = static_cast<BfNode*>(b->m_Next);
    b->m_Next = nullptr;
    next->Release();
}

// Objects are numbered class by class, not in the order they are met. The two BfNode objects get 1
// and 2, XContainer takes no numbers, and the two BfAllTypes objects get 3 and 4, although t1 is
// met before n2.
TEST_F(BinaryObjectOut, ObjectsOfOneClassGetOneRangeAndAncestorsAreListed)
{
    // root (BfNode) -> AllTypes -> Node -> AllTypes: the classes' ranges follow the order in
    // which the classes were met.
    ZefPtr<BfNode> root = BfMake<BfNode>();
    ZefPtr<BfAllTypes> t1 = BfMake<BfAllTypes>();
    ZefPtr<BfNode> n2 = BfMake<BfNode>();
    ZefPtr<BfAllTypes> t3 = BfMake<BfAllTypes>();
    EXPECT_EQ(root->m_Children.Append(t1.Get()), S_OK);
    EXPECT_EQ(root->m_Children.Append(n2.Get()), S_OK);
    EXPECT_EQ(root->m_Children.Append(t3.Get()), S_OK);
    Bytes file = BfWrite(root.Get());
    BfLayout l = BfParseLayout(file);
    ASSERT_EQ(l.TypeCount, 3u);
    // Reads a type's name at offset 32 of its 64-byte record. The names used here are shorter than
    // the field, so a zero ends them.
    auto name = [&](int i) { return std::string(reinterpret_cast<const char*>(&file[l.Types + 64 * i + 32])); };
    auto count = [&](int i) { return ZefLoadLe32(&file[l.Types + 64 * i + 8]); };
    EXPECT_EQ(name(0), "BfNode");
    EXPECT_EQ(count(0), 2u);
    EXPECT_EQ(name(1), "XContainer");
    EXPECT_EQ(count(1), 0u);
    EXPECT_EQ(name(2), "BfAllTypes");
    EXPECT_EQ(count(2), 2u);
    EXPECT_EQ(file[l.Types + 64 * 2 + 4], 3); // BfAllTypes' layout version
    EXPECT_EQ(l.RootIndex, 1u);
    // The root's children: 3 (first BfAllTypes), 2 (second BfNode), 4.
    size_t children = l.Objects + 4 + 3 + 1 + 4 + 1;
    // The first 3 is the number of children and the second is the reference to t1. The references
    // keep the order of the list, although their numbers don't rise.
    EXPECT_EQ(Bytes(file.begin() + long(children), file.begin() + long(children) + 4), (Bytes{3, 3, 2, 4}));
}

TEST_F(BinaryObjectOut, TheSameGraphAlwaysGivesTheSameBytes)
{
    ZefPtr<BfNode> root = BfMake<BfNode>();
    for (int i = 0; i < 20; ++i) {
        ZefPtr<BfNode> child = BfMake<BfNode>();
        EXPECT_EQ(child->m_Name.Format("child %d", i), S_OK);
        // The list holds its own reference, since child gives up its own at the end of each round
        // while the object is still needed for the writes below.
        EXPECT_EQ(root->m_Children.Append(child.Get()), S_OK);
    }
    EXPECT_EQ(BfWrite(root.Get()), BfWrite(root.Get()));
}

// Single values are accepted only while WriteReference is writing a graph, so each of these calls
// has to fail instead of putting loose bytes into a file.
TEST_F(BinaryObjectOut, ValueOperationsOutsideAGraphFail)
{
    ZefPtr<XBinaryObjectOut> writer(XBinaryObjectOut::Create());
    XString text("x");
    uint32_t values[2] = {1, 2};
    EXPECT_EQ(writer->WriteUint32(1, "v", false), E_FAIL);
    EXPECT_EQ(writer->WriteUint32Array(values, 2, "v"), E_FAIL);
    EXPECT_EQ(writer->WriteString(&text, "s", false), E_FAIL);
    EXPECT_EQ(writer->WriteCount(3, "c"), E_FAIL);
    EXPECT_EQ(writer->WriteTag("CTNR", 4, "Tag"), E_FAIL);
    EXPECT_EQ(writer->BeginAttributes("g"), E_FAIL);
    // Without a stream there is nothing to write the graph to.
    ErrorReportCapture capture;
    ZefPtr<BfEmpty> object = BfMake<BfEmpty>();
    EXPECT_EQ(writer->WriteReference(object.Get(), nullptr), E_POINTER);
    EXPECT_EQ(capture.Count(), 1);
}

// The writer goes through the graph twice, first to collect the strings and then to write records
// that refer to them by index. A string that turns up only in the second pass has no index, so the
// write must fail rather than store a wrong one.
TEST_F(BinaryObjectOut, AGraphThatChangesBetweenThePassesIsReportedAsAFailure)
{
    ErrorReportCapture capture;
    ZefPtr<BfFickle> fickle = BfMake<BfFickle>();
    // Starts as success, so the check below fails if no result comes back.
    ZefResult r = S_OK;
    BfWrite(fickle.Get(), &r);
    EXPECT_EQ(r, E_FAIL);
    EXPECT_EQ(capture.Occurrences("XBinaryObjectOut: a record wrote a string that was not collected"), 1);
}

TEST_F(BinaryObjectOut, SavingReplacesTheFileOnlyWhenTheWholeGraphWasWritten)
{
    std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    std::string path = dir + "/graph.zef";
    // Known old content, so that an untouched file can be told from an emptied or partly written
    // one.
    WriteFile(path, Bytes{'o', 'l', 'd'});

    ErrorReportCapture capture;
    ZefPtr<BfFickle> fickle = BfMake<BfFickle>();
    EXPECT_TRUE(ZefFailed(ZefSaveObject(path.c_str(), fickle.Get())));
    EXPECT_EQ(ReadFile(path), (Bytes{'o', 'l', 'd'}));
    // The folder must hold nothing but the old file, so a failed save may not leave a partial or
    // temporary file behind.
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{"graph.zef"});
    // This test needs only some report; the exact message is checked in the test above.
    EXPECT_GE(capture.Count(), 1);

    ZefPtr<BfNode> node = BfMake<BfNode>();
    node->m_Name = "saved";
    ASSERT_EQ(ZefSaveObject(path.c_str(), node.Get()), S_OK);
    // Saving to a path must give the same bytes as writing the same graph to memory.
    EXPECT_EQ(ReadFile(path), BfWrite(node.Get()));
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{"graph.zef"});

    // A folder that does not exist: refused, nothing created.
    EXPECT_TRUE(ZefFailed(ZefSaveObject((dir + "/missing/graph.zef").c_str(), node.Get())));
    std::remove(path.c_str());
    // rmdir removes only an empty folder, so the file has to go first.
    rmdir(dir.c_str());
}

// Compares what was written with a reader that shares no code with the engine, so a mistake made
// alike by the C++ writer and loader would still show. Links are compared by name, which keeps the
// test independent of how objects are numbered.
TEST_F(BinaryObjectOut, AnIndependentPythonReaderAgreesOnCountsNamesAndReferences)
{
    ZEF_REQUIRE(std::system("python3 -c 'import struct' >/dev/null 2>&1") == 0, "python3 is not available");
    // root -> a (next), children a, b, c; c -> root (a cycle); b is shared through a's next.
    std::map<std::string, ZefPtr<BfNode>> nodes;
    for (const char* n : {"root", "a", "b", "c"}) {
        nodes[n] = BfMake<BfNode>();
        nodes[n]->m_Name = n;
        XString* tags = nodes[n]->m_Tags.Edit(2);
        // The space in this tag is deliberate: string lines must be read to their end, not word by
        // word.
        tags[0] = "shared tag";
        tags[1] = n;
    }
    auto link = [](BfNode* from, BfNode* to) {
        from->m_Next = to;
        to->AddRef();
    };
    link(nodes["root"].Get(), nodes["a"].Get());
    link(nodes["a"].Get(), nodes["b"].Get());
    link(nodes["c"].Get(), nodes["root"].Get());
    for (const char* n : {"a", "b", "c"}) {
        EXPECT_EQ(nodes["root"]->m_Children.Append(nodes[n].Get()), S_OK);
    }
    Bytes file = BfWrite(nodes["root"].Get());

    std::string dir = MakeTempDir();
    std::string path = dir + "/graph.zef";
    WriteFile(path, file);
    // The single quotes keep each path one argument for the shell, even if it contains spaces.
    std::string command = std::string("python3 '") + ZEF_SOURCE_DIR + "/tests/engine/runtime/files/zef_reader.py' '" +
                          path + "' --node BfNode";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Reads until the reader closes its output. Stopping earlier could leave it blocked on a full
    // pipe or make it fail.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    // Waits for the reader to exit, so the file can be removed afterwards. A nonzero status means
    // that it failed or refused the file.
    EXPECT_EQ(pclose(pipe), 0);
    std::remove(path.c_str());
    rmdir(dir.c_str());

    // Sets make the comparison independent of the order in which the reader prints. They also hide
    // duplicates, so they prove which entries exist but not how often.
    std::set<std::string> types, strings;
    std::map<int, std::string> nameOf;
    std::map<std::string, std::pair<int, std::string>> links; // name -> {next, children}
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "header") {
            int typeCount = 0, objectCount = 0, root = 0;
            words >> typeCount >> objectCount >> root;
            EXPECT_EQ(typeCount, 2);
            EXPECT_EQ(objectCount, 4);
            EXPECT_EQ(root, 1);
        } else if (kind == "type") {
            std::string name, count, version, guid;
            words >> name >> count >> version >> guid;
            types.insert(name + " " + count + " " + version + " " + guid);
        } else if (kind == "string") {
            int index = 0;
            words >> index;
            std::string text;
            std::getline(words, text);
            // The rest of the line starts with the space after the index, which is cut off. An
            // empty string may leave nothing at all there, and substr(1) would throw on that.
            strings.insert(text.empty() ? "" : text.substr(1));
        } else if (kind == "node") {
            int index = 0, next = 0;
            std::string name, children;
            words >> index >> name >> next >> children;
            nameOf[index] = name;
            links[name] = {next, children};
        }
    }
    EXPECT_EQ(types, (std::set<std::string>{"BfNode 4 0 {B1A7F11E-0000-4000-8000-000000000002}",
                                            "XContainer 0 0 {5E1CD446-48A3-44FE-A55A-E247B8F5E713}"}));
    EXPECT_EQ(strings, (std::set<std::string>{"", "root", "a", "b", "c", "shared tag"}));
    // Checked before the lookups below, because indexing a map with an unknown key quietly adds an
    // empty entry.
    ASSERT_EQ(nameOf.size(), 4u);
    auto nameAt = [&](int index) { return index == 0 ? std::string("null") : nameOf[index]; };
    EXPECT_EQ(nameAt(links["root"].first), "a");
    EXPECT_EQ(nameAt(links["a"].first), "b");
    EXPECT_EQ(nameAt(links["b"].first), "null");
    EXPECT_EQ(nameAt(links["c"].first), "root");
    std::string children = links["root"].second;
    std::string named;
    // Splits the comma-separated list, here "2,3,4". The first comma is at 1, so the piece is "2"
    // and at moves to 2; the last piece has no comma after it, so it takes the rest and at jumps
    // to the end. An empty list skips the loop.
    for (size_t at = 0; at < children.size();) {
        size_t comma = children.find(',', at);
        std::string piece = children.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        named += nameAt(std::atoi(piece.c_str())) + " ";
        at = comma == std::string::npos ? children.size() : comma + 1;
    }
    EXPECT_EQ(named, "a b c ");

    // Break the cycle c -> root.
    BfNode* back = static_cast<BfNode*>(nodes["c"]->m_Next);
    nodes["c"]->m_Next = nullptr;
    back->Release();
}
