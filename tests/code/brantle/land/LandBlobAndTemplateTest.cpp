// The debris blobs (300 slots, ballistic fall, removal below height 0) and the land template
// records (defaults, connectors, storage through both object-file forms).
#include "tests/code/brantle/land/LandTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandBlobBlastEntity.h"
#include "code/brantle/land/LandTemplateLists.h"
#include "code/brantle/land/LandTemplateRecords.h"
#include "code/brantle/land/RawDataSet.h"
#include "engine/runtime/described/ZefGraphComparison.h"
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/files/XXmlObjectOut.h"
#include "engine/runtime/io/XMemoryStream.h"

#include <limits>

namespace {

// Drives the debris blobs through spawning and updates, then sends land template records out to
// memory streams and back. The fixture's constructor makes a new blob entity for each blob test
// and adds it to the manager as a task; the tests watch it through free counts, flying flags and
// slot positions. Blob time moves only by the values passed to Update. The template tests fill
// records made by New, write them in binary and XML form, rewind the stream, read the object back
// and compare both graphs.
class LandBlobs : public LandFixture
{
protected:
    LandBlobs()
    {
        m_Blobs = ZefPtr<LandBlobBlastEntity>(
            static_cast<LandBlobBlastEntity*>(LandBlobBlastEntity::sClass.CreateInstance()));
        m_Manager->AddTask(m_Blobs.Get());
        AddFloat("Gravity", -0.001f);
        AddFloat("Low.Gravity.Multiplier", 1.0f);
    }
    // Tries to set an existing value first and adds the resource only when that fails, so the same
    // call serves the constructor and later changes, such as the multiplier going from 1 to 0.5
    // inside a test.
    void AddFloat(const char* name, float value)
    {
        if (ZefFailed(ZNSetDataFloat(name, value))) {
            EXPECT_EQ(m_Data->AddResource(XString(name), value, 14, 0), S_OK);
        }
    }
    ZefPtr<LandBlobBlastEntity> m_Blobs;
};

TEST_F(LandBlobs, ThreeHundredBlobsFlyAndTheNextIsNotSpawned)
{
    // The test sets no sink itself: the entity must already be the land's debris sink once the
    // fixture is built.
    EXPECT_EQ(GetLandDebrisSink(), m_Blobs.Get());
    // One throw more than there are slots: the last must be dropped without disturbing the 300 in
    // flight.
    for (int i = 0; i < 301; ++i)
        m_Blobs->SpawnDebris({0, 5, 0}, {0, 0, 0}, 0, false);
    EXPECT_EQ(m_Blobs->GetFreeCount(), 0u);
    uint32_t flying = 0;
    // Counts the flying slots one by one, so the free count is checked against the slots' own
    // state.
    for (uint32_t i = 0; i < LandBlobBlastEntity::kSlotCount; ++i)
        flying += m_Blobs->IsFlying(i) ? 1 : 0;
    EXPECT_EQ(flying, 300u);
}

TEST_F(LandBlobs, ABlobRisesFallsAndLeavesBelowZero)
{
    // Both passes use the same entity, so the second also shows that a slot can be used again
    // after a landing.
    for (float multiplier : {1.0f, 0.5f}) {
        SCOPED_TRACE(multiplier);
        AddFloat("Low.Gravity.Multiplier", multiplier);
        m_Blobs->Spawn({0, 5, 0}, {0, 0.07f, 0}, 0, true);
        uint32_t slot = 0;
        // Only one blob is in flight, so the first flying slot is the one just spawned. The search
        // has no upper bound and relies on that spawn having taken a slot.
        while (!m_Blobs->IsFlying(slot))
            ++slot;
        // The first update moves by one millisecond.
        EXPECT_EQ(m_Blobs->Update(1000), kTaskEveryFrame);
        EXPECT_NEAR(m_Blobs->GetSlotPosition(slot).y, 5.07f, 1e-5f);
        EXPECT_EQ(m_Blobs->Update(1000), kTaskEveryFrame); // the same time again: no move
        EXPECT_NEAR(m_Blobs->GetSlotPosition(slot).y, 5.07f, 1e-5f);
        float peak = 0.0f;
        uint32_t t = 1000, updates = 0;
        // The cap on updates ends the loop if the blob never lands; the check after it then fails
        // instead of the test hanging.
        while (m_Blobs->IsFlying(slot) && updates < 10000) {
            t += 10;
            ++updates;
            m_Blobs->Update(t);
            peak = std::max(peak, m_Blobs->GetSlotPosition(slot).y);
        }
        EXPECT_FALSE(m_Blobs->IsFlying(slot));
        // The slot's position can still be read after it is freed and holds the last place
        // reached, below height 0.
        EXPECT_LT(m_Blobs->GetSlotPosition(slot).y, 0.0f);
        // Rising at 0.07 against 0.001 x multiplier per millisecond: 0.07^2 / (2 g) above the start,
        // and at most one 10 ms step (0.7) more, as the position moves before the velocity turns.
        const float rise = 0.0049f / (0.002f * multiplier);
        // With multiplier 1 the rise is 0.0049 / 0.002 = 2.45, so the peak lies between 7.45 and
        // 8.15; with 0.5 it is 4.9, giving 9.9 to 10.6.
        EXPECT_GT(peak, 5.0f + rise);
        EXPECT_LT(peak, 5.0f + rise + 0.7f);
        m_Blobs->Update(0); // a new run of updates starts from the stored time
    }
}

TEST_F(LandBlobs, BrokenOrRunawayThrowsNeverHoldASlot)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // A broken blast direction: no lump at all.
    for (const XVector3& velocity : {XVector3{nan, 0, 0}, XVector3{0, inf, 0}, XVector3{0, 0, -inf}})
        m_Blobs->SpawnDebris({0, 5, 0}, velocity, 0, false);
    // A broken start position is refused as well, even with a sound velocity.
    m_Blobs->SpawnDebris({nan, 5, 0}, {0, 0.01f, 0}, 0, false);
    EXPECT_EQ(m_Blobs->GetFreeCount(), LandBlobBlastEntity::kSlotCount);
    // A huge but finite throw upwards or sideways leaves the world and its slot is freed.
    for (const XVector3& velocity : {XVector3{0, 1e30f, 0}, XVector3{1e30f, 0, 0}, XVector3{0, 3e38f, 0}})
        m_Blobs->SpawnDebris({0, 5, 0}, velocity, 0, false);
    // Finite velocities are accepted however large, so these three throws do take slots; it is the
    // updates that must free them.
    EXPECT_EQ(m_Blobs->GetFreeCount(), LandBlobBlastEntity::kSlotCount - 3);
    m_Blobs->Update(1000);
    // A step of 10 ms at 3e38 exceeds the largest float, about 3.4e38, and gives infinity. The
    // count is read after both updates, so either one may free a slot.
    m_Blobs->Update(1010);
    EXPECT_EQ(m_Blobs->GetFreeCount(), LandBlobBlastEntity::kSlotCount);
}

class LandTemplates : public LandFixture
{
};

// The cast is unchecked but holds, since the instance comes from T's own class object.
template <class T> ZefPtr<T> New()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

TEST_F(LandTemplates, DefaultsAndConnectors)
{
    ZefPtr<ZNTemplate> t = New<ZNTemplate>();
    // A new template holds the number of types, one past the last real type, until a type is set.
    EXPECT_EQ(t->m_LumpType, kLT_NumTypes);
    EXPECT_EQ(uint32_t(kLT_NumTypes), 23u);
    EXPECT_EQ(t->m_Connectors.GetCount() + t->m_Bounds.GetCount(), 0u);
    EXPECT_EQ(t->GetOutline(), nullptr);
    ZefPtr<ZNLumpConnector> open = New<ZNLumpConnector>(), five = New<ZNLumpConnector>(),
                            alsoOpen = New<ZNLumpConnector>();
    open->m_Flags = 0x80000005u;
    five->m_Flags = 5;
    alsoOpen->m_Flags = 0x80000005u;
    // Acceptance runs one way: 0x80000005 takes a plain 5, but 5 does not take it back, and two
    // connectors that both have the top bit set refuse each other.
    EXPECT_TRUE(open->Accepts(*five));
    EXPECT_FALSE(open->Accepts(*alsoOpen));
    EXPECT_FALSE(five->Accepts(*open));
}

// A template set with everything filled, through one object-file form and back.
TEST_F(LandTemplates, RecordsKeepEveryFieldThroughBothFileForms)
{
    ZefPtr<ZNTemplateSet> set = New<ZNTemplateSet>();
    // The two templates differ in flags, box type, costs and lump type, so records swapped or
    // repeated on the way show up in the comparison.
    for (int i = 0; i < 2; ++i) {
        ZefPtr<ZNTemplate> t = New<ZNTemplate>();
        for (int c = 0; c < 3; ++c) {
            ZefPtr<ZNLumpConnector> connector = New<ZNLumpConnector>();
            connector->m_Flags = 0x80000000u + uint32_t(10 * i + c);
            connector->m_Position = {float(c), 1.5f, -2.0f};
            (void)t->m_Connectors.Append(connector.Get());
        }
        ZefPtr<ZNLumpBoundBox> box = New<ZNLumpBoundBox>();
        box->m_Size = {1, 2, 3};
        box->m_Type = uint8_t(7 + i);
        (void)t->m_Bounds.Append(box.Get());
        ZefPtr<LandFrameStore> outline = MakeStore("Outline", 2, 1, 2, 5);
        t->SetOutline(outline.Get());
        t->m_PreviewName = "Preview";
        t->m_RandomRoot = i == 1;
        t->m_LandCost = -40 + i;
        t->m_Complexity = int16_t(3 + i);
        t->m_EmitterCost = -2;
        t->m_LumpType = LumpTypeEnum(kLT_MedBridge - i);
        t->m_YPlacement = 0.25f;
        (void)set->m_Templates.Append(t.Get());
    }
    ZefPtr<LandTemplateList> list = New<LandTemplateList>();
    XString* names = list->m_ResourceName.Edit(2);
    names[0] = "A";
    names[1] = "B";
    // One count against two names: the arrays of a list need not have the same length.
    list->m_MaxInstanceCount.Edit(1)[0] = 4;
    ZefPtr<MultiConfigLandTemplateList> lumps = New<MultiConfigLandTemplateList>();
    ZefPtr<LandTemplate> lump = New<LandTemplate>();
    lump->m_Name = "Bridge";
    lump->m_LumpType = kLT_LongBridge;
    (void)lumps->m_Lumps.Append(lump.Get());
    ZefPtr<TemplateConfig> config = New<TemplateConfig>();
    config->m_Name = "Config";
    uint32_t* counts = config->m_MaxInstanceCount.Edit(3);
    counts[0] = 9;
    // The largest 32-bit value would not survive a detour through a signed number or a float.
    // Element 1 is left unwritten and is compared too.
    counts[2] = 0xFFFFFFFFu;
    ZefPtr<RawDataSet> raw = New<RawDataSet>();
    uint8_t* bytes = raw->m_RawData.Edit(256);
    // Runs from 255 down to 0, so each byte value occurs once, including those that text cannot
    // hold directly.
    for (int i = 0; i < 256; ++i)
        bytes[i] = uint8_t(255 - i);
    for (bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML archive" : "binary object file");
        for (XContainer* original :
             std::initializer_list<XContainer*>{set.Get(), lumps.Get(), list.Get(), config.Get(), raw.Get()}) {
            ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
            if (xml) {
                // The writer lives only in this block and is gone before the stream is rewound and
                // read.
                ZefPtr<XXmlObjectOut> out(XXmlObjectOut::Create());
                ASSERT_EQ(out->SetStream(memory.Get()), S_OK);
                ASSERT_EQ(out->WriteReference(original, nullptr), S_OK);
            } else {
                ZefPtr<XBinaryObjectOut> out(XBinaryObjectOut::Create());
                ASSERT_EQ(out->SetStream(memory.Get()), S_OK);
                ASSERT_EQ(out->WriteReference(original, nullptr), S_OK);
            }
            // Writing leaves the stream at its end; without the rewind the reader would find
            // nothing.
            ASSERT_EQ(memory->Seek(0, kZefSeekSet, nullptr), S_OK);
            ZefPtr<ZefObjectBase> back;
            if (xml) {
                ZefPtr<XXmlObjectIn> in(static_cast<XXmlObjectIn*>(XXmlObjectIn::sClass.CreateInstance()));
                ASSERT_EQ(in->SetStream(memory.Get()), S_OK);
                ASSERT_EQ(in->ReadReference(back.Put(), nullptr), S_OK);
            } else {
                ZefPtr<XBinaryObjectIn> in(static_cast<XBinaryObjectIn*>(XBinaryObjectIn::sClass.CreateInstance()));
                ASSERT_EQ(in->SetStream(memory.Get()), S_OK);
                ASSERT_EQ(in->ReadReference(back.Put(), nullptr), S_OK);
            }
            ASSERT_TRUE(back);
            ZefGraphComparison comparison;
            comparison.SetReference(original);
            // Compare gives 0 for equal graphs. On failure the class name tells which of the five
            // records differs, and the trace tells which form.
            EXPECT_EQ(comparison.Compare(static_cast<XContainer*>(back.Get())), 0) << original->GetClass()->GetName();
        }
    }
}

} // namespace
