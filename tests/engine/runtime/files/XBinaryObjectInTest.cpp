// The binary object file reader: round trips of generated graphs, versioned layouts, older
// files, fix-ups and the read listener, the one-call loader, and files that are broken in
// every way we can think of (plus truncation at every byte and random damage).
#include "tests/engine/runtime/files/BinaryFileTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/runtime/described/MFieldBlockArena.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefClass.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>

// Reads one reference into a slot that already holds an object, as a record read into an
// object that was set up before may do.
class BfPresetSlot : public XContainer
{
    ZEF_DECLARE_CLASS(BfPresetSlot, XContainer, "{B1A7F11E-0000-4000-8000-0000000000D2}")
public:
    ~BfPresetSlot() override
    {
        if (m_Slot != nullptr)
            m_Slot->Release();
    }
    ZefResult Write(XObjectOutputStream* stream) override
    {
        EXPECT_EQ(XContainer::Write(stream), S_OK);
        return stream->WriteReference(m_Target, "Target");
    }
    ZefResult Read(XObjectInputStream* stream) override
    {
        ZefResult r = XContainer::Read(stream);
        if (ZefFailed(r))
            return r;
        if (sPreset != nullptr) {
            sPreset->AddRef();
            m_Slot = sPreset;
        }
        return stream->ReadReference(&m_Slot, "Target");
    }
    ZefObjectBase* m_Target = nullptr; // written, not held
    ZefObjectBase* m_Slot = nullptr;   // read, held
    static inline ZefObjectBase* sPreset = nullptr;
};

ZEF_IMPLEMENT_CLASS(BfPresetSlot, XContainer)

// A node whose own read lets go of the object its Next field was given.
class BfForgetfulNode : public BfNode
{
    ZEF_DECLARE_CLASS(BfForgetfulNode, BfNode, "{B1A7F11E-0000-4000-8000-0000000000D3}")
public:
    ZefResult Read(XObjectInputStream* stream) override
    {
        ZefResult r = BfNode::Read(stream);
        if (m_Next != nullptr) {
            XContainer* next = m_Next;
            m_Next = nullptr;
            next->Release();
        }
        return r;
    }
};

ZEF_IMPLEMENT_CLASS(BfForgetfulNode, BfNode)

namespace {

class BinaryObjectIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZefSucceeded(ZefRegisterPendingClasses()));
        m_liveBefore = BfLiveCount();
    }
    void TearDown() override { EXPECT_EQ(BfLiveCount(), m_liveBefore) << "objects were left alive"; }

    int m_liveBefore = 0;
};

// A graph of `count` objects of mixed classes with random values and random links (cycles
// and shared objects included). Returns the root with one reference held by the pointer.
ZefPtr<BfNode> MakeGraph(std::mt19937& rng, int count)
{
    std::vector<ZefPtr<BfNode>> nodes;
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    for (int i = 0; i < count; ++i) {
        ZefPtr<BfNode> node;
        if (i == 0 || pick(3) != 0) {
            ZefPtr<BfAllTypes> t = BfMake<BfAllTypes>();
            t->m_Bool = uint8_t(pick(2));
            t->m_Int8 = int8_t(rng());
            t->m_Uint8 = uint8_t(rng());
            t->m_Int16 = int16_t(rng());
            t->m_Uint16 = uint16_t(rng());
            t->m_Int32 = int32_t(rng());
            t->m_Uint32 = rng();
            t->m_Int64 = int64_t((uint64_t(rng()) << 32) | rng());
            t->m_Uint64 = (uint64_t(rng()) << 32) | rng();
            t->m_Float32 = float(int32_t(rng())) / 1024.0f;
            t->m_Float64 = double(int32_t(rng())) / 3.0;
            t->m_Enum = pick(3);
            t->m_Bits32 = rng();
            t->m_Bits64 = (uint64_t(rng()) << 32) | rng();
            for (auto& v : t->m_Colour4ub)
                v = uint8_t(rng());
            for (float* a : {t->m_Colour4f, t->m_Vector3f, t->m_Quat, t->m_Matrix3f, t->m_Matrix43f, t->m_Matrix4f,
                             t->m_BoundBox, t->m_Frustum})
                for (int k = 0; k < 3; ++k)
                    a[k] = float(pick(1000)) * 0.25f;
            t->m_Matrix4f[15] = 1.0f;
            t->m_Frustum[6] = 7.5f;
            for (auto& v : t->m_Coord3s)
                v = int16_t(rng());
            EXPECT_EQ(t->m_Text.Format("text %u", pick(5)), S_OK); // often shared
            uint32_t n = pick(6);
            float* floats = t->m_Floats.Edit(n);
            for (uint32_t k = 0; k < n; ++k)
                floats[k] = float(k) * 1.5f;
            double* doubles = t->m_Doubles.Edit(pick(4));
            for (uint32_t k = 0; k < t->m_Doubles.GetCount(); ++k)
                doubles[k] = double(rng());
            int16_t* shorts = t->m_Shorts.Edit(pick(4));
            for (uint32_t k = 0; k < t->m_Shorts.GetCount(); ++k)
                shorts[k] = int16_t(rng());
            uint8_t* bytes = t->m_Bytes.Edit(pick(300));
            for (uint32_t k = 0; k < t->m_Bytes.GetCount(); ++k)
                bytes[k] = uint8_t(rng());
            uint8_t* flags = t->m_Flags.Edit(pick(4));
            for (uint32_t k = 0; k < t->m_Flags.GetCount(); ++k)
                flags[k] = uint8_t(pick(2));
            uint64_t* wide = t->m_Wide.Edit(pick(3));
            for (uint32_t k = 0; k < t->m_Wide.GetCount(); ++k)
                wide[k] = (uint64_t(rng()) << 32) | rng();
            auto* points = t->m_Points.Edit(pick(3));
            for (uint32_t k = 0; k < t->m_Points.GetCount(); ++k)
                for (int c = 0; c < 3; ++c)
                    points[k][c] = float(k * 3 + uint32_t(c));
            node = t.Get();
        } else {
            node = BfMake<BfNode>();
        }
        EXPECT_EQ(node->m_Name.Format("node %d", i), S_OK);
        node->m_Value = rng();
        uint32_t tags = pick(3);
        XString* t = node->m_Tags.Edit(tags);
        for (uint32_t k = 0; k < tags; ++k) {
            EXPECT_EQ(t[k].Format("tag %u", pick(4)), S_OK);
        }
        nodes.push_back(node);
    }
    // Links: every node but the root is reachable from an earlier one; extra links anywhere.
    for (int i = 1; i < count; ++i) {
        EXPECT_EQ(nodes[pick(uint32_t(i))]->m_Children.Append(nodes[i].Get()), S_OK);
    }
    for (int i = 0; i < count; ++i) {
        if (pick(2) == 0) {
            BfNode* to = nodes[pick(uint32_t(count))].Get();
            to->AddRef();
            nodes[i]->m_Next = to;
        }
        if (pick(4) == 0) {
            EXPECT_EQ(nodes[i]->m_Children.Append(pick(2) ? nodes[pick(uint32_t(count))].Get() : nullptr), S_OK);
        }
        if (nodes[i]->GetClass() == &BfAllTypes::sClass && pick(3) == 0) {
            auto* t = static_cast<BfAllTypes*>(nodes[i].Get());
            EXPECT_EQ(t->m_Objects.Append(nodes[pick(uint32_t(count))].Get()), S_OK);
            EXPECT_EQ(t->m_Objects.Append(nullptr), S_OK);
        }
    }
    return nodes[0];
}

// Releases a graph built by MakeGraph (which may hold cycles).
void DropGraph(ZefPtr<BfNode>& root)
{
    BfReleaseAll(root.Detach());
}

// A single node without children or tags: the record is tag, 3 bytes, name, value, next,
// child count, tag count (15 bytes).
Bytes SingleNodeFile()
{
    ZefPtr<BfNode> node = BfMake<BfNode>();
    node->m_Name = "only";
    node->m_Value = 0x01020304;
    return BfWrite(node.Get());
}

// A node whose children are fix-up records of the given priorities, in that order.
Bytes FixupFile(std::initializer_list<int32_t> priorities)
{
    ZefPtr<BfNode> root = BfMake<BfNode>();
    for (int32_t p : priorities) {
        ZefPtr<BfFixupRecord> r = BfMake<BfFixupRecord>();
        r->m_Priority = p;
        EXPECT_EQ(root->m_Children.Append(r.Get()), S_OK);
    }
    return BfWrite(root.Get());
}

struct ListenerLog final : XObjectReadListener
{
    std::vector<uint32_t> Indexes;
    void ObjectRead(uint32_t index, ZefObjectBase*) override { Indexes.push_back(index); }
    void ExtraField(ZefObjectBase*, const char*, const char*) override {}
    void MissingField(ZefObjectBase*, const char*) override {}
    void ValueNotRead(ZefObjectBase*, const char*, const char*) override {}
};

// Reads every field by itself, as a stream that does not hold values as bytes is read. Not
// counted: it lives on the test's stack.
class BfFieldByFieldReader final : public XBinaryObjectIn
{
public:
    bool HoldsValuesAsBytes() override { return false; }
};

} // namespace

TEST_F(BinaryObjectIn, BlockReadsAndFieldByFieldReadsLoadTheSameObjects)
{
    std::mt19937 rng(37);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ZefPtr<BfNode> graph = MakeGraph(rng, 1 + int(rng() % 30));
        Bytes file = BfWrite(graph.Get());
        DropGraph(graph);

        ZefObjectBase* blocks = nullptr;
        ASSERT_EQ(BfLoad(file, &blocks), S_OK);
        ZefObjectBase* fields = nullptr;
        {
            ZefPtr<XMemoryStream> memory = BfStreamOf(file);
            BfFieldByFieldReader reader;
            ASSERT_EQ(reader.SetStream(memory.Get()), S_OK);
            ASSERT_EQ(reader.ReadReference(&fields, nullptr), S_OK);
        }
        ASSERT_NE(fields, nullptr);
        EXPECT_EQ(BfWrite(blocks), file);
        EXPECT_EQ(BfWrite(fields), file);
        BfReleaseAll(blocks);
        BfReleaseAll(fields);
    }
}

TEST_F(BinaryObjectIn, GeneratedGraphsSurviveWriteLoadWriteByteForByte)
{
    std::mt19937 rng(20261212);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        ZefPtr<BfNode> graph = MakeGraph(rng, 1 + int(rng() % 40));
        Bytes first = BfWrite(graph.Get());
        DropGraph(graph);

        ZefObjectBase* loaded = nullptr;
        ASSERT_EQ(BfLoad(first, &loaded), S_OK);
        ASSERT_NE(loaded, nullptr);
        Bytes second = BfWrite(loaded);
        EXPECT_EQ(first, second);
        BfReleaseAll(loaded);
    }
}

// Once the caller lets go of a loaded graph's root, its objects are held only from inside (cycles
// and shared objects included); one more reference from outside, on an object or on a list, is
// seen as an object kept by mistake (what the object file's fuzz target looks for).
TEST_F(BinaryObjectIn, AnObjectHeldFromOutsideTheLoadedGraphIsSeen)
{
    std::mt19937 rng(118);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ZefPtr<BfNode> graph = MakeGraph(rng, 2 + int(rng() % 30));
        Bytes file = BfWrite(graph.Get());
        DropGraph(graph);
        ZefObjectBase* loaded = nullptr;
        ASSERT_EQ(BfLoad(file, &loaded), S_OK);
        ASSERT_NE(loaded, nullptr);
        ZefPtr<ZefObjectBase> kept = loaded;
        auto* node = static_cast<BfNode*>(loaded);
        MFieldBlock* list = node->m_Children.GetBlock();
        loaded->Release(); // the caller's reference; the test's own keeps the root
        EXPECT_EQ(BfHeldFromOutside(), 1);
        if (!list->IsSharedEmpty()) {
            list->AddRef();
            EXPECT_EQ(BfHeldFromOutside(), 2);
            list->Release();
        }
        kept.Reset();
        EXPECT_EQ(BfHeldFromOutside(), 0);
        BfReleaseAll(nullptr);
    }
}

TEST_F(BinaryObjectIn, LoadedValuesEqualTheWrittenOnes)
{
    ZefPtr<BfAllTypes> t = BfMake<BfAllTypes>();
    t->m_Name = "all";
    t->m_Int64 = -1234567890123LL;
    t->m_Float64 = 2.5;
    t->m_Enum = 2;
    t->m_Matrix43f[11] = 9.0f;
    t->m_Text = "text";
    t->m_Bool = 2;                                       // stored as it is in memory, read back as 1
    reinterpret_cast<uint8_t*>(&t->m_Frustum[6])[0] = 2; // the frustum's Parallel flag, likewise
    XString* tags = t->m_Tags.Edit(2);
    tags[0] = "all";
    tags[1] = "all";
    uint8_t* flags = t->m_Flags.Edit(3);
    flags[0] = 0;
    flags[1] = 7;
    flags[2] = 1;
    ZefPtr<BfNode> child = BfMake<BfNode>();
    EXPECT_EQ(t->m_Children.Append(child.Get()), S_OK);
    EXPECT_EQ(t->m_Children.Append(child.Get()), S_OK);
    Bytes file = BfWrite(t.Get());
    child.Reset();
    t.Reset();

    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(BfLoad(file, &loaded), S_OK);
    ASSERT_EQ(loaded->GetClass(), &BfAllTypes::sClass);
    auto* r = static_cast<BfAllTypes*>(loaded);
    EXPECT_EQ(r->GetRefCount(), 1);
    EXPECT_STREQ(r->m_Name.GetText(), "all");
    EXPECT_EQ(r->m_Int64, -1234567890123LL);
    EXPECT_EQ(r->m_Float64, 2.5);
    EXPECT_EQ(r->m_Enum, 2u);
    EXPECT_EQ(r->m_Matrix43f[11], 9.0f);
    EXPECT_STREQ(r->m_Text.GetText(), "text");
    EXPECT_EQ(r->m_Bool, 1);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&r->m_Frustum[6])[0], 1);
    // The name and both tags share one text, and nothing else holds it.
    ASSERT_EQ(r->m_Tags.GetCount(), 2u);
    EXPECT_EQ(r->m_Tags[0].GetText(), r->m_Name.GetText());
    EXPECT_EQ(r->m_Name.GetRefCount(), 3);
    ASSERT_EQ(r->m_Flags.GetCount(), 3u);
    // One shared child, held by both slots.
    ASSERT_EQ(r->m_Children.GetCount(), 2u);
    EXPECT_EQ(r->m_Children[0], r->m_Children[1]);
    EXPECT_EQ(r->m_Children[0]->GetRefCount(), 2);
    loaded->Release();
}

// A record whose own class is stored under an older layout reads that class field by field and its
// parent class from the lent bytes: the values are those of the ordinary load, through either kind
// of stream.
TEST_F(BinaryObjectIn, AClassReadFieldByFieldBesideALentOneLoadsTheSameValues)
{
    ZefPtr<BfAllTypes> root = BfMake<BfAllTypes>();
    ZefPtr<BfAllTypes> other = BfMake<BfAllTypes>();
    for (BfAllTypes* t : {root.Get(), other.Get()}) {
        t->m_Name = t == root.Get() ? "root" : "other";
        t->m_Value = 7;
        t->m_Int32 = -5;
        t->m_Text = "text";
        t->m_Matrix4f[15] = 3.0f;
        float* floats = t->m_Floats.Edit(300);
        for (int k = 0; k < 300; ++k)
            floats[k] = float(k) / 4.0f;
        XString* tags = t->m_Tags.Edit(2);
        tags[0] = "a";
        tags[1] = "b";
    }
    EXPECT_EQ(root->m_Children.Append(other.Get()), S_OK);
    other->AddRef();
    root->m_Next = other.Get();
    const Bytes file = BfWrite(root.Get());
    other.Reset();
    root.Reset();

    // The TYPE record of a class says another layout than the class's current one.
    const BfLayout layout = BfParseLayout(file);
    auto typeRecordOf = [&](const ZefClass& cls) -> size_t {
        for (uint32_t i = 0; i < layout.TypeCount; ++i) {
            const size_t at = layout.Types + size_t(i) * kZefObjectFileTypeRecordSize;
            if (ZefLoadGuid(&file[at + 16]) == *cls.GetGuid())
                return at;
        }
        return 0;
    };
    const size_t own = typeRecordOf(BfAllTypes::sClass);
    const size_t parent = typeRecordOf(BfNode::sClass);
    ASSERT_NE(own, 0u);
    ASSERT_NE(parent, 0u);
    ASSERT_EQ(file[own + 4], 3);
    ASSERT_EQ(file[parent + 4], 0);
    struct Case
    {
        const char* Name;
        uint8_t Own;
        uint8_t Parent;
    };
    const Case cases[] = {{"own class by fields", 2, 0}, {"parent class by fields", 3, 1}, {"both by fields", 2, 1}};
    for (const Case& c : cases)
        for (bool plainStream : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (plainStream ? ", plain stream" : ", memory"));
            Bytes older = file;
            older[own + 4] = c.Own;
            older[parent + 4] = c.Parent;
            ZefObjectBase* loaded = nullptr;
            ASSERT_EQ(plainStream ? BfLoadThroughPlainStream(older, &loaded) : BfLoad(older, &loaded), S_OK);
            EXPECT_EQ(BfWrite(loaded), file);
            auto* r = static_cast<BfAllTypes*>(loaded);
            ASSERT_EQ(r->m_Children.GetCount(), 1u);
            EXPECT_EQ(r->m_Next, r->m_Children[0]);
            EXPECT_EQ(r->m_Next->GetRefCount(), 2);
            BfReleaseAll(loaded);
            EXPECT_EQ(BfLiveCount(), m_liveBefore);
        }
}

// A pointer is stored as 0; whatever number a file holds there, it reads as a null pointer, and the
// fields around it keep their values, whichever way the record is read.
TEST_F(BinaryObjectIn, AStoredPointerReadsAsNull)
{
    ZefPtr<BfAllTypes> t = BfMake<BfAllTypes>();
    t->m_Bits64 = 0x1122334455667788ull; // stored just before the pointer
    t->m_Colour4ub[0] = 0xC4;            // and just after it
    Bytes file = BfWrite(t.Get());
    t.Reset();
    const uint8_t before[] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    auto at = std::search(file.begin(), file.end(), std::begin(before), std::end(before));
    ASSERT_NE(at, file.end());
    const size_t pointer = size_t(at - file.begin()) + sizeof before;
    ASSERT_EQ(ZefLoadLe32(&file[pointer]), 0u);
    ZefStoreLe32(&file[pointer], 0xDEADBEEFu);

    using Load = std::function<ZefResult(const Bytes&, ZefObjectBase**)>;
    const std::pair<const char*, Load> ways[] = {
        {"lent bytes", [](const Bytes& b, ZefObjectBase** out) { return BfLoad(b, out); }},
        {"read-ahead buffer", [](const Bytes& b, ZefObjectBase** out) { return BfLoadThroughPlainStream(b, out); }},
        {"field by field",
         [](const Bytes& b, ZefObjectBase** out) {
             ZefPtr<XMemoryStream> memory = BfStreamOf(b);
             BfFieldByFieldReader reader;
             EXPECT_EQ(reader.SetStream(memory.Get()), S_OK);
             *out = nullptr;
             return reader.ReadReference(out, nullptr);
         }},
    };
    for (const auto& [name, load] : ways) {
        SCOPED_TRACE(name);
        ZefObjectBase* loaded = nullptr;
        ASSERT_EQ(load(file, &loaded), S_OK);
        auto* r = static_cast<BfAllTypes*>(loaded);
        EXPECT_EQ(r->m_Pointer, nullptr);
        EXPECT_EQ(r->m_Bits64, 0x1122334455667788ull);
        EXPECT_EQ(r->m_Colour4ub[0], 0xC4);
        loaded->Release();
    }
}

// The array blocks of a load come from one arena; a block that outlives every object of its file
// keeps one chunk alive, until it is let go or copied out.
TEST_F(BinaryObjectIn, AnArrayOutlivesTheRestOfItsFile)
{
    const int64_t before = MFieldBlockArena::GetLiveChunkCount();
    ZefPtr<BfAllTypes> root = BfMake<BfAllTypes>();
    for (int i = 0; i < 200; ++i) {
        ZefPtr<BfAllTypes> child = BfMake<BfAllTypes>();
        float* floats = child->m_Floats.Edit(300);
        for (int k = 0; k < 300; ++k)
            floats[k] = float(i * 1000 + k);
        EXPECT_EQ(root->m_Children.Append(child.Get()), S_OK);
    }
    Bytes file = BfWrite(root.Get());
    root.Reset();

    for (bool plainStream : {false, true}) {
        SCOPED_TRACE(plainStream);
        ZefObjectBase* loaded = nullptr;
        ASSERT_EQ(plainStream ? BfLoadThroughPlainStream(file, &loaded) : BfLoad(file, &loaded), S_OK);
        auto* r = static_cast<BfAllTypes*>(loaded);
        ASSERT_EQ(r->m_Children.GetCount(), 200u);
        auto* child = static_cast<BfAllTypes*>(r->m_Children[137]);
        EXPECT_TRUE(child->m_Floats.GetBlock()->IsCarved());
        EXPECT_GT(MFieldBlockArena::GetLiveChunkCount(), before + 1);
        // A copy shares the blocks; the file's objects all go.
        ZefPtr<BfAllTypes> keeper = BfMake<BfAllTypes>();
        ASSERT_EQ(XContainer::CopyFields(keeper.Get(), child), S_OK);
        loaded->Release();
        EXPECT_EQ(MFieldBlockArena::GetLiveChunkCount(), before + 1);
        ASSERT_EQ(keeper->m_Floats.GetCount(), 300u);
        EXPECT_EQ(keeper->m_Floats[299], 137299.0f);
        // Growing copies the block out of its chunk, which goes.
        float* grown = keeper->m_Floats.Edit(301);
        ASSERT_NE(grown, nullptr);
        EXPECT_FALSE(keeper->m_Floats.GetBlock()->IsCarved());
        EXPECT_EQ(grown[0], 137000.0f);
        EXPECT_EQ(MFieldBlockArena::GetLiveChunkCount(), before);
    }
}

// A load larger than a core's caches fills its long arrays past them: every value lands, at any
// position in the file and any alignment of its block, and a file cut anywhere in its records
// is refused with everything it made let go.
TEST_F(BinaryObjectIn, ALoadLargerThanTheCachesKeepsEveryValue)
{
    ZefPtr<BfAllTypes> root = BfMake<BfAllTypes>();
    for (int i = 0; i < 1100; ++i) {
        ZefPtr<BfAllTypes> o = BfMake<BfAllTypes>();
        EXPECT_EQ(o->m_Name.Format("record %d", i), S_OK);
        const uint32_t floats = 1000 + uint32_t(i % 37);
        float* values = o->m_Floats.Edit(floats);
        for (uint32_t k = 0; k < floats; ++k)
            values[k] = float(i) * 4096.0f + float(k);
        const uint32_t bytes = 1024 + uint32_t(i % 67);
        uint8_t* b = o->m_Bytes.Edit(bytes);
        for (uint32_t k = 0; k < bytes; ++k)
            b[k] = uint8_t(k * 7 + uint32_t(i));
        EXPECT_EQ(root->m_Children.Append(o.Get()), S_OK);
    }
    Bytes file = BfWrite(root.Get());
    root.Reset();
    ASSERT_GT(file.size(), size_t(MFieldBlockArena::kStreamedLoadBytes));
    const int64_t chunks = MFieldBlockArena::GetLiveChunkCount();

    for (bool plainStream : {false, true}) {
        SCOPED_TRACE(plainStream);
        ZefObjectBase* loaded = nullptr;
        ASSERT_EQ(plainStream ? BfLoadThroughPlainStream(file, &loaded) : BfLoad(file, &loaded), S_OK);
        EXPECT_EQ(BfWrite(loaded), file);
        BfReleaseAll(loaded);
        EXPECT_EQ(MFieldBlockArena::GetLiveChunkCount(), chunks);
    }
    const BfLayout layout = BfParseLayout(file);
    ErrorReportCapture capture;
    for (size_t cut = layout.Objects + 3; cut < file.size(); cut += file.size() / 13 + 1) {
        Bytes shorter(file.begin(), file.begin() + long(cut));
        ZefObjectBase* loaded = nullptr;
        ASSERT_EQ(BfLoad(shorter, &loaded), E_FAIL) << "cut at " << cut;
        ASSERT_EQ(loaded, nullptr);
        ASSERT_EQ(BfLiveCount(), m_liveBefore);
        ASSERT_EQ(MFieldBlockArena::GetLiveChunkCount(), chunks);
    }
}

namespace {
int sNodesToMake = 0;
// Makes nodes until sNodesToMake are made, then fails.
ZefObjectBase* MakeNodeUntilTheLimit()
{
    return sNodesToMake-- > 0 ? BfNode::CreateObject() : nullptr;
}

// BfNode's instance list, walked under its lock.
size_t ListedNodes()
{
    std::lock_guard<ZefLock> lock(BfNode::sClass.InstanceLock());
    size_t n = 0;
    for (ZefObjectBase* o = BfNode::sClass.FirstInstance(); o != nullptr; o = o->NextInstance())
        ++n;
    return n;
}
} // namespace

// A file's objects are made class by class, each class's run joined to its instance list at
// once: after a load every object is listed, and a creation that fails half-way through a run
// lets every object made so far go with the list intact.
TEST_F(BinaryObjectIn, ObjectsAreMadeInBatchesAndAFailureHalfWayLetsThemGo)
{
    ZefPtr<BfNode> root = BfMake<BfNode>();
    for (int i = 0; i < 11; ++i) {
        ZefPtr<BfNode> child = BfMake<BfNode>();
        EXPECT_EQ(root->m_Children.Append(child.Get()), S_OK);
    }
    Bytes file = BfWrite(root.Get());
    root.Reset();
    const int nodes = BfNode::sClass.GetLiveCount();
    ASSERT_EQ(ListedNodes(), size_t(nodes));

    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(BfLoad(file, &loaded), S_OK);
    EXPECT_EQ(BfNode::sClass.GetLiveCount(), nodes + 12);
    EXPECT_EQ(ListedNodes(), size_t(nodes + 12));
    BfReleaseAll(loaded);

    const ZefCreateFunc create = BfNode::sClass.GetCreateFunction();
    BfNode::sClass.SetCreateFunction(&MakeNodeUntilTheLimit);
    for (int made : {0, 1, 6, 11}) {
        SCOPED_TRACE(made);
        sNodesToMake = made;
        ErrorReportCapture capture;
        EXPECT_EQ(BfLoad(file, &loaded), E_FAIL);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(capture.Occurrences("an object of the file could not be created"), 1) << capture.Text();
        EXPECT_EQ(BfNode::sClass.GetLiveCount(), nodes);
        EXPECT_EQ(ListedNodes(), size_t(nodes));
    }
    BfNode::sClass.SetCreateFunction(create);
}

// Many small values and a few long runs, over several times the reader's read-ahead: values
// that straddle a refill, runs that bypass it and runs that follow it all land where they were.
TEST_F(BinaryObjectIn, AFileOfManyBuffersSurvivesWriteLoadWriteByteForByte)
{
    std::mt19937 rng(5);
    ZefPtr<BfAllTypes> root = BfMake<BfAllTypes>();
    for (int i = 0; i < 400; ++i) {
        ZefPtr<BfAllTypes> o = BfMake<BfAllTypes>();
        EXPECT_EQ(o->m_Name.Format("record %d", i), S_OK);
        o->m_Int64 = int64_t(rng()) << 20;
        o->m_Float64 = double(rng()) / 7.0;
        o->m_Uint16 = uint16_t(rng());
        const int floats = i % 50 == 0 ? 6000 : 1 + int(rng() % 300);
        float* values = o->m_Floats.Edit(uint32_t(floats));
        for (int k = 0; k < floats; ++k)
            values[k] = float(rng()) / 3.0f;
        EXPECT_EQ(root->m_Children.Append(o.Get()), S_OK);
    }
    Bytes first = BfWrite(root.Get());
    root.Reset();
    ASSERT_GT(first.size(), size_t(8) * 64 * 1024);

    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(BfLoad(first, &loaded), S_OK);
    Bytes second = BfWrite(loaded);
    EXPECT_EQ(first, second);
    BfReleaseAll(loaded);
}

// A memory stream is read where its bytes lie, any other stream through the read-ahead buffer:
// both give the same objects, refuse the same cut files and leave the stream where the file ends.
TEST_F(BinaryObjectIn, MemoryAndOtherStreamsReadAlike)
{
    std::mt19937 rng(11);
    ZefPtr<BfAllTypes> root = BfMake<BfAllTypes>();
    for (int i = 0; i < 120; ++i) {
        ZefPtr<BfAllTypes> o = BfMake<BfAllTypes>();
        EXPECT_EQ(o->m_Name.Format("record %d", i), S_OK);
        o->m_Uint16 = uint16_t(rng());
        const int floats = i % 40 == 0 ? 5000 : 1 + int(rng() % 700);
        float* values = o->m_Floats.Edit(uint32_t(floats));
        for (int k = 0; k < floats; ++k)
            values[k] = float(rng()) / 3.0f;
        EXPECT_EQ(root->m_Children.Append(o.Get()), S_OK);
    }
    Bytes file = BfWrite(root.Get());
    root.Reset();
    ASSERT_GT(file.size(), size_t(3) * 64 * 1024);

    ZefObjectBase* viaMemory = nullptr;
    ZefObjectBase* viaPlain = nullptr;
    ASSERT_EQ(BfLoad(file, &viaMemory), S_OK);
    ASSERT_EQ(BfLoadThroughPlainStream(file, &viaPlain), S_OK);
    EXPECT_EQ(BfWrite(viaMemory), file);
    EXPECT_EQ(BfWrite(viaPlain), file);
    BfReleaseAll(viaMemory);
    BfReleaseAll(viaPlain);

    ErrorReportCapture capture;
    for (size_t size = 0; size < file.size(); size += 4099) {
        Bytes cut(file.begin(), file.begin() + long(size));
        ZefObjectBase* loaded = nullptr;
        EXPECT_EQ(BfLoad(cut, &loaded), E_FAIL) << "memory stream cut at " << size;
        EXPECT_EQ(BfLoadThroughPlainStream(cut, &loaded), E_FAIL) << "plain stream cut at " << size;
    }

    Bytes withTail = file;
    withTail.insert(withTail.end(), {'T', 'A', 'I', 'L'});
    ZefPtr<XMemoryStream> memory = BfStreamOf(withTail);
    BfPlainStream plain(memory.Get());
    ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
    EXPECT_EQ(reader->SetStream(&plain), S_OK);
    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(reader->ReadReference(&loaded, nullptr), S_OK);
    EXPECT_EQ(memory->GetPosition(), file.size());
    BfReleaseAll(loaded);
}

// The reader reads ahead, but hands back what it did not use: the stream stands where the
// file's records end, so what follows them can still be read.
TEST_F(BinaryObjectIn, BytesAfterTheFileStayInTheStream)
{
    ZefPtr<BfAllTypes> t = BfMake<BfAllTypes>();
    t->m_Name = "before the tail";
    Bytes file = BfWrite(t.Get());
    t.Reset();
    const size_t fileSize = file.size();
    const char kTail[] = "TAIL";
    file.insert(file.end(), kTail, kTail + 4);

    ZefPtr<XMemoryStream> memory = BfStreamOf(file);
    ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
    EXPECT_EQ(reader->SetStream(memory.Get()), S_OK);
    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(reader->ReadReference(&loaded, nullptr), S_OK);
    EXPECT_EQ(memory->GetPosition(), fileSize);
    char tail[4] = {};
    uint32_t got = 0;
    EXPECT_EQ(memory->Read(tail, sizeof tail, &got), S_OK);
    EXPECT_EQ(std::string(tail, got), "TAIL");
    BfReleaseAll(loaded);
}

TEST_F(BinaryObjectIn, AnEmptyGraphLoadsAsNull)
{
    Bytes file = BfWrite(nullptr);
    EXPECT_EQ(BfParseLayout(file).ObjectCount, 0u);
    ZefObjectBase* loaded = reinterpret_cast<ZefObjectBase*>(uintptr_t(1));
    EXPECT_EQ(BfLoad(file, &loaded), S_OK);
    EXPECT_EQ(loaded, nullptr);
}

TEST_F(BinaryObjectIn, ALayoutTwoClassReadsALayoutOneFile)
{
    ZefPtr<BfShapeV1> old = BfMake<BfShapeV1>();
    old->m_Width = 11;
    old->m_OldFlag = 0x7777;
    old->m_Height = 22;
    Bytes file = BfWrite(old.Get());
    // Give the old class's TYPE record the GUID and name the class has today; version stays 1.
    ASSERT_EQ(file[64 + 4], 1);
    ZefStoreGuid(&file[64 + 16], *BfShape::sClass.GetGuid());
    std::memcpy(&file[64 + 32], "BfShape\0\0", 9);

    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(BfLoad(file, &loaded), S_OK);
    ASSERT_EQ(loaded->GetClass(), &BfShape::sClass);
    auto* shape = static_cast<BfShape*>(loaded);
    EXPECT_EQ(shape->m_Width, 11u);
    EXPECT_EQ(shape->m_Height, 22u); // the dropped field was read and thrown away
    EXPECT_EQ(shape->m_Depth, 9u);   // not in layout 1: keeps its constructed value

    // Written again, it is a layout 2 file that keeps the new field.
    shape->m_Depth = 33;
    Bytes current = BfWrite(shape);
    loaded->Release();
    EXPECT_EQ(current[64 + 4], 2);
    ASSERT_EQ(BfLoad(current, &loaded), S_OK);
    EXPECT_EQ(static_cast<BfShape*>(loaded)->m_Depth, 33u);
    EXPECT_EQ(static_cast<BfShape*>(loaded)->m_Height, 22u);
    loaded->Release();
}

TEST_F(BinaryObjectIn, StoredLayoutVersionFallsBackToTheCurrentOne)
{
    Bytes file = SingleNodeFile();
    ZefPtr<XMemoryStream> memory = BfStreamOf(file);
    ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
    EXPECT_EQ(reader->SetStream(memory.Get()), S_OK);
    ZefObjectBase* root = nullptr;
    ASSERT_EQ(reader->ReadReference(&root, nullptr), S_OK);
    EXPECT_EQ(reader->GetStoredLayoutVersion(&BfNode::sClass), 0);
    EXPECT_EQ(reader->GetStoredLayoutVersion(&BfShape::sClass), 2);
    EXPECT_FALSE(reader->IsTextArchive());
    EXPECT_EQ(reader->GetStringCount(), 2u);
    root->Release();
}

TEST_F(BinaryObjectIn, AFileFromBeforeTheGuidChunkLoads)
{
    Bytes file = SingleNodeFile();
    BfLayout l = BfParseLayout(file);
    ZefStoreLe32(&file[4], 0x01000000);
    file.erase(file.begin() + long(l.Guids), file.begin() + long(l.Guids) + 16);
    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(BfLoad(file, &loaded), S_OK);
    EXPECT_STREQ(static_cast<BfNode*>(loaded)->m_Name.GetText(), "only");
    EXPECT_EQ(static_cast<BfNode*>(loaded)->m_Value, 0x01020304u);
    loaded->Release();
}

TEST_F(BinaryObjectIn, FixupsRunByPriorityHighestFirstAndStableAmongEquals)
{
    Bytes file = FixupFile({1, 5, 1});

    BfFixupRecord::sLog.clear();
    ListenerLog listener;
    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(BfLoad(file, &loaded, &listener), S_OK);
    auto* node = static_cast<BfNode*>(loaded);
    ASSERT_EQ(node->m_Children.GetCount(), 3u);
    std::vector<std::pair<int32_t, const void*>> expected = {
        {5, node->m_Children[1]}, {1, node->m_Children[0]}, {1, node->m_Children[2]}};
    EXPECT_EQ(BfFixupRecord::sLog, expected);
    EXPECT_EQ(listener.Indexes, (std::vector<uint32_t>{1, 2, 3, 4}));
    loaded->Release();
}

TEST_F(BinaryObjectIn, AFixupRegisteredByAFixupRunsAfterThePass)
{
    Bytes file = FixupFile({1, 99});
    BfFixupRecord::sLog.clear();
    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(BfLoad(file, &loaded), S_OK);
    auto* node = static_cast<BfNode*>(loaded);
    // The late one has the highest priority of all, yet runs once the first pass is over.
    std::vector<std::pair<int32_t, const void*>> expected = {
        {99, node->m_Children[1]}, {1, node->m_Children[0]}, {100, node->m_Children[1]}};
    EXPECT_EQ(BfFixupRecord::sLog, expected);
    loaded->Release();
}

TEST_F(BinaryObjectIn, LoadingFromAPathAndReportingAMissingFile)
{
    // The default storage opens paths relative to the working folder (never absolute ones).
    char pattern[] = "zef_binload_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    std::string path = dir + "/node.zef";
    ZefPtr<BfNode> node = BfMake<BfNode>();
    node->m_Name = "from disk";
    ASSERT_EQ(ZefSaveObject(path.c_str(), node.Get()), S_OK);
    node.Reset();

    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(ZefLoadObject(path.c_str(), &loaded), S_OK);
    EXPECT_STREQ(static_cast<BfNode*>(loaded)->m_Name.GetText(), "from disk");
    loaded->Release();

    ErrorReportCapture capture;
    std::string missing = dir + "/missing.zef";
    EXPECT_EQ(ZefLoadObject(missing.c_str(), &loaded), ZEF_E_OPENFAILED);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(capture.Occurrences("ZefLoadObject: failed to open file '" + missing + "'!"), 1);

    // A damaged file: refused, with the loader's report after the reader's.
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fputc('X', f);
    std::fclose(f);
    capture.Clear();
    EXPECT_EQ(ZefLoadObject(path.c_str(), &loaded), E_FAIL);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(capture.Occurrences("XBinaryObjectIn: bad object file: not a binary object file"), 1);
    EXPECT_EQ(capture.Occurrences("ZefLoadObject: ReadObject failed on file '" + path + "'!"), 1);
    std::remove(path.c_str());
    rmdir(dir.c_str());
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
}

// A file whose objects refer back to an object on their own path would outlive the caller's
// release of the root: it is refused and everything it made goes. A graph that shares an object
// along two paths holds no cycle and loads.
TEST_F(BinaryObjectIn, AFileWhoseObjectsReferToEachOtherInACycleIsRefusedAndFreed)
{
    char pattern[] = "zef_bincycle_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/graph.zef";
    struct Case
    {
        const char* Name;
        // Links nodes[from] -> nodes[to] through m_Next (Child: through the child list).
        std::vector<std::tuple<int, int, bool>> Links;
        bool Refused;
    };
    const Case cases[] = {
        {"two objects holding each other", {{0, 1, false}, {1, 0, false}}, true},
        {"the root holding itself", {{0, 0, false}}, true},
        {"a cycle below the root", {{0, 1, false}, {1, 2, false}, {2, 1, true}}, true},
        {"a long way back to the root", {{0, 1, true}, {1, 2, true}, {2, 3, true}, {3, 0, false}}, true},
        {"an object shared along two paths", {{0, 1, false}, {0, 2, true}, {1, 2, false}, {2, 3, true}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            std::vector<ZefPtr<BfNode>> nodes;
            for (int i = 0; i < 4; ++i)
                nodes.push_back(BfMake<BfNode>());
            for (const auto& [from, to, child] : c.Links) {
                if (child) {
                    ASSERT_EQ(nodes[size_t(from)]->m_Children.Append(nodes[size_t(to)].Get()), S_OK);
                } else {
                    nodes[size_t(from)]->m_Next = nodes[size_t(to)].Get();
                    nodes[size_t(to)]->AddRef();
                }
            }
            ASSERT_EQ(ZefSaveObject(path.c_str(), nodes[0].Get()), S_OK);
            for (ZefPtr<BfNode>& node : nodes) {
                // Cut by hand before letting go.
                if (node->m_Next != nullptr) {
                    ZefObjectBase* next = node->m_Next;
                    node->m_Next = nullptr;
                    next->Release();
                }
                (void)node->m_Children.Remove(0, node->m_Children.GetCount());
            }
        }
        ASSERT_EQ(BfLiveCount(), m_liveBefore);
        ErrorReportCapture capture;
        ZefObjectBase* loaded = nullptr;
        const ZefResult r = ZefLoadObject(path.c_str(), &loaded);
        if (c.Refused) {
            EXPECT_EQ(r, E_FAIL);
            EXPECT_EQ(loaded, nullptr);
            EXPECT_EQ(capture.Occurrences("The objects of '" + path + "' refer to each other in a cycle"), 1);
        } else {
            EXPECT_EQ(r, S_OK);
            ASSERT_NE(loaded, nullptr);
            loaded->Release();
        }
        // Nothing the file made is left alive.
        EXPECT_EQ(BfLiveCount(), m_liveBefore);
    }
    std::remove(path.c_str());
    rmdir(pattern);
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
}

// Paths the user or the program names open as given (absolute ones too); saving and loading
// resolve a name alike ('\\' as '/', a folder whose case differs), so whatever saves loads.
TEST_F(BinaryObjectIn, GivenPathsSaveAndLoadAlike)
{
    char pattern[] = "/tmp/zef_given_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    ASSERT_EQ(mkdir((dir + "/Saves").c_str(), 0700), 0);
    const struct
    {
        const char* Name;
        std::string Saved;
        std::string Loaded;
    } cases[] = {
        {"absolute", dir + "/Saves/a.zef", dir + "/Saves/a.zef"},
        {"back-slashes", dir + "\\Saves\\b.zef", dir + "/Saves/b.zef"},
        {"folder in another case", dir + "/saves/c.zef", dir + "/SAVES/c.zef"},
        {"with ..", dir + "/Saves/../Saves/d.zef", dir + "/Saves/d.zef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ZefPtr<BfNode> node = BfMake<BfNode>();
        node->m_Name = c.Name;
        ASSERT_EQ(ZefSaveObject(c.Saved.c_str(), node.Get()), S_OK);
        ZefObjectBase* loaded = nullptr;
        ASSERT_EQ(ZefLoadObject(c.Loaded.c_str(), &loaded), S_OK);
        EXPECT_STREQ(static_cast<BfNode*>(loaded)->m_Name.GetText(), c.Name);
        loaded->Release();
        loaded = nullptr;
        ASSERT_EQ(ZefLoadObject(c.Saved.c_str(), &loaded), S_OK);
        loaded->Release();
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
}

TEST_F(BinaryObjectIn, BrokenFilesAreRefusedWithOneReport)
{
    using Mutation = std::function<void(Bytes&, const BfLayout&)>;
    struct Case
    {
        const char* Name;
        Mutation Mutate;
        const char* Reason;
    };
    // The single-node file: the node is object 1, its record starts at l.Objects.
    const Case cases[] = {
        {"empty file", [](Bytes& b, const BfLayout&) { b.clear(); }, "the file ends early"},
        {"bad magic", [](Bytes& b, const BfLayout&) { b[0] = 'X'; }, "not a binary object file"},
        {"newer format version", [](Bytes& b, const BfLayout&) { ZefStoreLe32(&b[4], 0x02000001); },
         "format version is newer"},
        {"type count beyond the file", [](Bytes& b, const BfLayout&) { ZefStoreLe32(&b[24], 0x7FFFFFFF); },
         "type count is larger than the file"},
        {"object count beyond the file",
         [](Bytes& b, const BfLayout&) {
             ZefStoreLe32(&b[28], 0x40000000);
             ZefStoreLe32(&b[32], 1);
             ZefStoreLe32(&b[64 + 8], 0x40000000);
         },
         "object count is larger than the file"},
        {"root index beyond the objects", [](Bytes& b, const BfLayout&) { ZefStoreLe32(&b[32], 2); },
         "root index is outside"},
        {"type counts that do not add up", [](Bytes& b, const BfLayout&) { ZefStoreLe32(&b[64 + 64 + 8], 1); },
         "do not add up"},
        {"a missing TYPE tag", [](Bytes& b, const BfLayout&) { b[64 + 64] = 'X'; }, "TYPE record is missing"},
        {"GUID count beyond the file", [](Bytes& b, const BfLayout& l) { ZefStoreLe32(&b[l.Guids + 4], 0x10000000); },
         "the file ends early"},
        {"schema size beyond the file",
         [](Bytes& b, const BfLayout& l) { ZefStoreLe32(&b[l.Schema + 8], 0xFFFFFFF0u); }, "the file ends early"},
        {"string count beyond the file",
         [](Bytes& b, const BfLayout& l) { ZefStoreLe32(&b[l.Strings + 4], 0x40000000); },
         "string table is larger than the file"},
        {"strings without text", [](Bytes& b, const BfLayout& l) { ZefStoreLe32(&b[l.Strings + 8], 0); },
         "strings but no text"},
        {"a string offset beyond the text",
         [](Bytes& b, const BfLayout& l) { ZefStoreLe32(&b[l.Offsets + 4], l.TextSize); }, "string offset"},
        {"an unterminated text block", [](Bytes& b, const BfLayout& l) { b[l.Objects - 1] = 'x'; }, "not terminated"},
        {"an unknown class", [](Bytes& b, const BfLayout&) { b[64 + 16] ^= 0xFF; }, "cannot be created"},
        {"a class that is not a container",
         [](Bytes& b, const BfLayout&) {
             ZefStoreGuid(&b[64 + 16], ZefMakeGuid("{94CF4788-297E-4A14-8672-83CEE7075A92}"));
         },
         "cannot be created"},
        {"a wrong record tag", [](Bytes& b, const BfLayout& l) { b[l.Objects] = 'X'; }, "could not be read"},
        {"a string index beyond the table", [](Bytes& b, const BfLayout& l) { b[l.Objects + 7] = 2; }, "string index"},
        {"an object index beyond the objects", [](Bytes& b, const BfLayout& l) { b[l.Objects + 12] = 2; },
         "object index"},
        {"an object index beyond the objects in a list",
         [](Bytes& b, const BfLayout& l) {
             b[l.Objects + 13] = 1;
             b.insert(b.begin() + long(l.Objects) + 14, uint8_t(2));
         },
         "object index"},
        {"a six-byte object index in a list",
         [](Bytes& b, const BfLayout& l) {
             b[l.Objects + 13] = 1;
             b.insert(b.begin() + long(l.Objects) + 14, {0x80, 0x80, 0x80, 0x80, 0x80, 0x00});
         },
         "does not fit 32 bits"},
        {"a six-byte number",
         [](Bytes& b, const BfLayout& l) {
             const uint8_t six[] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
             std::memcpy(&b[l.Objects + 7], six, sizeof six);
         },
         "does not fit 32 bits"},
        {"an element count beyond the file",
         [](Bytes& b, const BfLayout& l) {
             b[l.Objects + 13] = 0xFF;
             b.insert(b.begin() + long(l.Objects) + 14, {0xFF, 0x03});
         },
         "element count is larger than the file"},
        {"a text index beyond the table in a list",
         [](Bytes& b, const BfLayout& l) {
             b[l.Objects + 14] = 1;
             b.push_back(2);
         },
         "string index"},
        {"a six-byte text index in a list",
         [](Bytes& b, const BfLayout& l) {
             b[l.Objects + 14] = 1;
             b.insert(b.end(), {0x80, 0x80, 0x80, 0x80, 0x80, 0x00});
         },
         "does not fit 32 bits"},
        {"a text count beyond the file",
         [](Bytes& b, const BfLayout& l) {
             b[l.Objects + 14] = 0xFF;
             b.insert(b.end(), {0x03, 1, 1});
         },
         "element count is larger than the file"},
        {"a record cut short", [](Bytes& b, const BfLayout&) { b.pop_back(); }, "the file ends early"},
    };
    const Bytes good = SingleNodeFile();
    const BfLayout layout = BfParseLayout(good);
    ASSERT_EQ(good.size(), layout.Objects + 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes bad = good;
        c.Mutate(bad, layout);
        ErrorReportCapture capture;
        ZefObjectBase* loaded = nullptr;
        EXPECT_EQ(BfLoad(bad, &loaded), E_FAIL);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(capture.Occurrences("XBinaryObjectIn: bad object file"), 1) << capture.Text();
        EXPECT_EQ(capture.Occurrences(c.Reason), 1) << capture.Text();
        EXPECT_EQ(BfLiveCount(), m_liveBefore);
    }
}

TEST_F(BinaryObjectIn, AnUnknownClassIsNamedInTheLog)
{
    Bytes file = SingleNodeFile();
    file[64 + 16] ^= 0xFF;
    ErrorReportCapture capture;
    ZefObjectBase* loaded = nullptr;
    EXPECT_EQ(BfLoad(file, &loaded), E_FAIL);
    EXPECT_EQ(capture.Occurrences("Unable to find class: BfNode\r\n"), 1);
}

TEST_F(BinaryObjectIn, TruncationAtEveryByteIsRefused)
{
    std::mt19937 rng(7);
    ZefPtr<BfNode> graph = MakeGraph(rng, 6);
    Bytes file = BfWrite(graph.Get());
    DropGraph(graph);
    ErrorReportCapture capture;
    for (size_t size = 0; size < file.size(); ++size) {
        Bytes cut(file.begin(), file.begin() + long(size));
        ZefObjectBase* loaded = nullptr;
        ASSERT_EQ(BfLoad(cut, &loaded), E_FAIL) << "cut at " << size;
        ASSERT_EQ(loaded, nullptr);
    }
    EXPECT_EQ(BfLiveCount(), m_liveBefore);
    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(BfLoad(file, &loaded), S_OK);
    BfReleaseAll(loaded);
}

TEST_F(BinaryObjectIn, RandomDamageNeverCrashes)
{
    std::mt19937 rng(99);
    ZefPtr<BfNode> graph = MakeGraph(rng, 8);
    Bytes file = BfWrite(graph.Get());
    DropGraph(graph);
    ErrorReportCapture capture;
    int loadedCount = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes bad = file;
        int flips = 1 + int(rng() % 4);
        for (int k = 0; k < flips; ++k) {
            // Mostly in the object records, where a flip is least likely to be caught early.
            size_t at = rng() % 3 == 0 ? rng() % bad.size() : bad.size() - 1 - rng() % (bad.size() / 2);
            bad[at] = uint8_t(rng());
        }
        ZefObjectBase* loaded = nullptr;
        ZefResult r = BfLoad(bad, &loaded);
        ASSERT_TRUE(r == S_OK || r == E_FAIL);
        if (r == S_OK) {
            ++loadedCount;
            BfReleaseAll(loaded);
        } else {
            ASSERT_EQ(loaded, nullptr);
        }
    }
    EXPECT_GT(loadedCount, 0); // some damage (inside numbers) leaves a readable file
}

// Objects of a file that only hold each other go with the reader's table, whether the file
// gives the root no way to them or a record's own read lets go of it; a pair the root reaches
// is kept as written.
TEST_F(BinaryObjectIn, ObjectsThatOnlyHoldEachOtherGoHoweverTheRootLostTheWayToThem)
{
    struct Case
    {
        const char* Name;
        bool ForgetfulRoot;
        bool WayTakenFromTheFile;
        bool PairKept;
    };
    const Case cases[] = {
        {"the root reaches the pair", false, false, true},
        {"the file's root record links to nothing", false, true, false},
        {"the root's own read lets go of its link", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes file;
        {
            // root -> a; a and b hold each other (a through Next, b through its children).
            ZefPtr<BfNode> root = c.ForgetfulRoot ? BfMake<BfForgetfulNode>().Get() : BfMake<BfNode>().Get();
            ZefPtr<BfNode> a = BfMake<BfNode>();
            ZefPtr<BfNode> b = BfMake<BfNode>();
            root->m_Next = a.Get();
            a->AddRef();
            a->m_Next = b.Get();
            b->AddRef();
            ASSERT_EQ(b->m_Children.Append(a.Get()), S_OK);
            file = BfWrite(root.Get());
            // Cut by hand before letting go.
            (void)b->m_Children.Remove(0, 1);
            a->m_Next = nullptr;
            b->Release();
        }
        ASSERT_EQ(BfLiveCount(), m_liveBefore);
        ASSERT_EQ(BfForgetfulNode::sClass.GetLiveCount(), 0);
        if (c.WayTakenFromTheFile) {
            // The root is the first record: tag, 3 bytes, name, value, then Next's index.
            const BfLayout layout = BfParseLayout(file);
            ASSERT_EQ(layout.RootIndex, 1u);
            ASSERT_NE(file[layout.Objects + 12], 0);
            file[layout.Objects + 12] = 0;
        }
        ZefObjectBase* loaded = nullptr;
        ASSERT_EQ(BfLoad(file, &loaded), S_OK);
        auto* root = static_cast<BfNode*>(loaded);
        if (c.PairKept) {
            auto* a = static_cast<BfNode*>(root->m_Next);
            ASSERT_NE(a, nullptr);
            auto* b = static_cast<BfNode*>(a->m_Next);
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(b->m_Children.GetCount(), 1u);
            EXPECT_EQ(b->m_Children[0], a);
            BfReleaseAll(loaded);
        } else {
            EXPECT_EQ(root->m_Next, nullptr);
            loaded->Release();
        }
        EXPECT_EQ(BfLiveCount(), m_liveBefore);
        EXPECT_EQ(BfForgetfulNode::sClass.GetLiveCount(), 0);
    }
}

TEST_F(BinaryObjectIn, AReferenceReadReleasesWhatTheSlotHeldOnce)
{
    ZefPtr<BfEmpty> preset = BfMake<BfEmpty>();
    const int held = preset->GetRefCount();
    BfPresetSlot::sPreset = preset.Get();

    // Index 0: the slot ends up empty and its old object lost exactly one reference.
    ZefPtr<BfPresetSlot> nullLink = BfMake<BfPresetSlot>();
    ZefObjectBase* root = nullptr;
    ASSERT_EQ(BfLoad(BfWrite(nullLink.Get()), &root), S_OK);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(static_cast<BfPresetSlot*>(root)->m_Slot, nullptr);
    EXPECT_EQ(preset->GetRefCount(), held);
    root->Release();

    // Another object: the slot holds it instead, and the old one again lost one reference.
    ZefPtr<BfPresetSlot> linked = BfMake<BfPresetSlot>();
    ZefPtr<BfEmpty> target = BfMake<BfEmpty>();
    linked->m_Target = target.Get();
    root = nullptr;
    ASSERT_EQ(BfLoad(BfWrite(linked.Get()), &root), S_OK);
    ASSERT_NE(root, nullptr);
    ZefObjectBase* read = static_cast<BfPresetSlot*>(root)->m_Slot;
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, preset.Get());
    EXPECT_EQ(read->GetClass(), &BfEmpty::sClass);
    EXPECT_EQ(read->GetRefCount(), 1); // the slot is its only holder
    EXPECT_EQ(preset->GetRefCount(), held);
    root->Release();
    BfPresetSlot::sPreset = nullptr;
}

TEST_F(BinaryObjectIn, ReadingTheRootAsAnInterface)
{
    struct Case
    {
        const char* Name;
        bool WithRoot;
    };
    for (const Case& c : {Case{"a container root", true}, Case{"no root", false}}) {
        SCOPED_TRACE(c.Name);
        ZefPtr<BfNode> node = c.WithRoot ? BfMake<BfNode>() : ZefPtr<BfNode>();
        Bytes file = BfWrite(node.Get());
        node.Reset();
        ZefPtr<XMemoryStream> memory = BfStreamOf(file);
        ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
        EXPECT_EQ(reader->SetStream(memory.Get()), S_OK);
        void* out = reinterpret_cast<void*>(uintptr_t(1));
        ASSERT_EQ(reader->ReadReferenceAs(&out, XContainer::kIid, nullptr), S_OK);
        if (c.WithRoot) {
            ASSERT_NE(out, nullptr);
            auto* container = static_cast<XContainer*>(out);
            EXPECT_EQ(container->GetRefCount(), 1);
            container->Release();
        } else {
            EXPECT_EQ(out, nullptr);
        }
        // After a good read the reader is idle again.
        EXPECT_EQ(reader->SetStream(memory.Get()), S_OK);
        EXPECT_EQ(reader->GetState(), XBinaryObjectIn::kIdle);
    }
}
