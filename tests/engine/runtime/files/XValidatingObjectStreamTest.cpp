// The compact object streams over a shared class table: exact type runs, round trips, classes
// missing from the table, long runs, and broken or cut input.
#include "tests/engine/runtime/files/BinaryFileTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/runtime/files/XValidatingObjectInputStream.h"
#include "engine/runtime/files/XValidatingObjectOutputStream.h"
#include "engine/runtime/object/ZefCore.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Writes small object graphs with the compact output stream, reads them back with the compact
// input stream and checks both the bytes and the objects. Writer and reader are given the same
// null-terminated list of class GUIDs, because the stream names a class by its position in that
// list. The fixture notes the number of live objects before a test and compares it afterwards, so
// a graph that a test or a refused load leaves unreleased shows up as a failure.
class ValidatingObjectStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZefSucceeded(ZefRegisterPendingClasses()));
        m_liveBefore = BfLiveCount();
    }
    void TearDown() override { EXPECT_EQ(BfLiveCount(), m_liveBefore); }

    int m_liveBefore = 0;
};

// The order matters: the run values expected below and the mutations in BrokenStreamsAreRefused
// are worked out for it. BfShape stands first although SmallGraph makes none, so the written runs
// begin with a skipped entry.
const ZefGuid* const kTable[] = {BfShape::sClass.GetGuid(), BfEmpty::sClass.GetGuid(), BfNode::sClass.GetGuid(),
                                 BfAllTypes::sClass.GetGuid(), nullptr};

Bytes CompactWrite(ZefObjectBase* root, const ZefGuid* const* table, ZefResult* result = nullptr)
{
    ZefPtr<XValidatingObjectOutputStream> writer(XValidatingObjectOutputStream::Create());
    EXPECT_EQ(writer->SetClassTable(table), S_OK);
    return BfWriteWith(writer.Get(), root, result);
}

ZefResult CompactLoad(const Bytes& bytes, const ZefGuid* const* table, ZefObjectBase** root)
{
    ZefPtr<XMemoryStream> memory = BfStreamOf(bytes);
    // Made by GUID and set up through its class-table interface, as a user of the stream would.
    ZefPtr<ZefObjectBase> object(ZefCreateInstance(*XValidatingObjectInputStream::sClass.GetGuid()));
    ZefPtr<XClassTableStream> tableStream = ZefQuery<XClassTableStream>(object.Get());
    ZefPtr<XObjectInputStream> reader = ZefQuery<XObjectInputStream>(object.Get());
    // Leaves *root untouched on this path, so callers start with a null pointer of their own.
    if (!tableStream || !reader)
        return E_NOINTERFACE;
    EXPECT_EQ(tableStream->SetClassTable(table), S_OK);
    EXPECT_EQ(reader->SetStream(memory.Get()), S_OK);
    *root = nullptr;
    return reader->ReadReference(root, nullptr);
}

// root (BfNode) with children: an all-types record and an empty record.
ZefPtr<BfNode> SmallGraph()
{
    ZefPtr<BfNode> root = BfMake<BfNode>();
    root->m_Name = "root";
    ZefPtr<BfAllTypes> all = BfMake<BfAllTypes>();
    all->m_Name = "all";
    all->m_Int64 = -5;
    float* f = all->m_Floats.Edit(2);
    f[0] = 1.5f;
    f[1] = -2.0f;
    ZefPtr<BfEmpty> empty = BfMake<BfEmpty>();
    EXPECT_EQ(root->m_Children.Append(all.Get()), S_OK);
    EXPECT_EQ(root->m_Children.Append(empty.Get()), S_OK);
    return root;
}

} // namespace

TEST_F(ValidatingObjectStream, TypesAreRunsOverTheClassTableAndTheRootFollows)
{
    ZefPtr<BfNode> root = SmallGraph();
    ZefResult r = E_FAIL;
    Bytes file = CompactWrite(root.Get(), kTable, &r);
    ASSERT_EQ(r, S_OK);
    // BfShape absent (skip 1), then three present entries with one object each; the objects
    // are numbered in table order, so the root (the only BfNode) is object 2.
    const Bytes start = {0xD1, 0x00, 5, 1, 3, 1, 1, 1, 2};
    // In the nine bytes above, 5 counts the run bytes 1 3 1 1 1 and the final 2 is the root's
    // number, counted from 1. Four more bytes must follow for the two 16-bit values read below.
    ASSERT_GE(file.size(), start.size() + 4);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + long(start.size())), start);
    // Strings: "", "root", "all" in 16-bit counts and offsets.
    size_t s = start.size();
    EXPECT_EQ(ZefLoadLe16(&file[s]), 3u);
    // Ten characters with their terminators: 1 for the empty string, 5 for "root" and 4 for "all".
    EXPECT_EQ(ZefLoadLe16(&file[s + 2]), 1u + 5 + 4);
}

TEST_F(ValidatingObjectStream, AGraphSurvivesACompactRoundTrip)
{
    ZefPtr<BfNode> root = SmallGraph();
    Bytes binary = BfWrite(root.Get());
    Bytes compact = CompactWrite(root.Get(), kTable);
    root.Reset();

    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(CompactLoad(compact, kTable, &loaded), S_OK);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClass(), &BfNode::sClass);
    // Writing the loaded graph again in both formats compares values and links in one go, without
    // naming a field here.
    EXPECT_EQ(CompactWrite(loaded, kTable), compact);
    EXPECT_EQ(BfWrite(loaded), binary);
    BfReleaseAll(loaded);
}

TEST_F(ValidatingObjectStream, RunsLongerThanAByteAreSplit)
{
    // 300 classes nobody uses, then BfNode: one run of 255 skipped entries, then 45 more.
    std::vector<ZefGuid> unused(300);
    for (uint32_t i = 0; i < unused.size(); ++i)
        unused[i] = ZefGuid{0xDEAD0000u + i, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    std::vector<const ZefGuid*> table;
    for (const ZefGuid& g : unused)
        table.push_back(&g);
    table.push_back(BfNode::sClass.GetGuid());
    table.push_back(nullptr);

    ZefPtr<BfNode> node = BfMake<BfNode>();
    Bytes file = CompactWrite(node.Get(), table.data());
    // The 5 counts the run bytes: skip 255, take 0, skip 45, take 1, then one object for the entry
    // taken. The zero is needed because skips and takes alternate. The last 1 is the root's
    // number.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 9), (Bytes{0xD1, 0x00, 5, 255, 0, 45, 1, 1, 1}));
    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(CompactLoad(file, table.data(), &loaded), S_OK);
    EXPECT_EQ(loaded->GetClass(), &BfNode::sClass);
    loaded->Release();
}

TEST_F(ValidatingObjectStream, AClassMissingFromTheTableIsRefusedNotFatal)
{
    const ZefGuid* const table[] = {BfEmpty::sClass.GetGuid(), nullptr};
    ZefPtr<BfNode> node = BfMake<BfNode>();
    ErrorReportCapture capture;
    ZefResult r = S_OK;
    CompactWrite(node.Get(), table, &r);
    EXPECT_EQ(r, E_FAIL);
    EXPECT_EQ(capture.Occurrences("FATAL ERROR: Class 'BfNode' not in mapping table (00000000)\n"), 1);
}

TEST_F(ValidatingObjectStream, MoreThanAByteOfObjectsOfOneClassIsRefused)
{
    ZefPtr<BfNode> root = BfMake<BfNode>();
    // 256 children and the root make 257 nodes, while the stream has a single byte for the number
    // of objects of one class.
    for (int i = 0; i < 256; ++i) {
        ZefPtr<BfNode> child = BfMake<BfNode>();
        EXPECT_EQ(root->m_Children.Append(child.Get()), S_OK);
    }
    ErrorReportCapture capture;
    ZefResult r = S_OK;
    CompactWrite(root.Get(), kTable, &r);
    EXPECT_EQ(r, E_FAIL);
    EXPECT_EQ(capture.Occurrences("257 objects of 'BfNode'"), 1);
}

TEST_F(ValidatingObjectStream, BrokenStreamsAreRefused)
{
    ZefPtr<BfNode> root = SmallGraph();
    const Bytes good = CompactWrite(root.Get(), kTable);
    root.Reset();
    struct Case
    {
        const char* Name;
        void (*Mutate)(Bytes&);
        const char* Reason;
    };
    // The good stream starts 0xD1 0x00 5 1 3 1 1 1 2. Skipping 2 and taking 3 needs five entries
    // where the table has four. A run length of 4 drops the last of the three object counts. Root
    // number 4 lies beyond the three objects.
    const Case cases[] = {
        {"a wrong first byte", [](Bytes& b) { b[0] = 0xD2; }, "not a compact object stream"},
        {"a run past the class table", [](Bytes& b) { b[3] = 2; }, "goes past the class table"},
        {"a run cut short", [](Bytes& b) { b[2] = 4; }, "cut short"},
        {"a root beyond the objects", [](Bytes& b) { b[8] = 4; }, "root index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes bad = good;
        c.Mutate(bad);
        ErrorReportCapture capture;
        ZefObjectBase* loaded = nullptr;
        EXPECT_EQ(CompactLoad(bad, kTable, &loaded), E_FAIL);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(capture.Occurrences(c.Reason), 1) << capture.Text();
    }
    ErrorReportCapture capture;
    // Tries each proper prefix, the empty one included, so the reader may not accept a graph whose
    // tail is missing. The reports are not counted here, just the result.
    for (size_t size = 0; size < good.size(); ++size) {
        ZefObjectBase* loaded = nullptr;
        ASSERT_EQ(CompactLoad(Bytes(good.begin(), good.begin() + long(size)), kTable, &loaded), E_FAIL) << size;
    }
}
