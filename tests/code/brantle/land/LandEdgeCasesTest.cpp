// The landscape's edge cases in one table: voxel numbering, name keywords, the loader's caps,
// the rebuild queues of a removed voxel, debris textures, point-light decorations, coded
// clears, sibling batches and the refusals of over-limit levels and requests.
#include "tests/code/brantle/land/LandTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandKeywords.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/VoxelPresenceTable.h"

#include <algorithm>
#include <functional>

namespace {

// Builds small lands from stores made in code, drives them through single-voxel removals and text
// messages, and reads the outcome from the frames, the global landscape state, the published data
// values and the fixture's recordings. One test walks a table of named lambdas, all working on the
// same fixture. Since the land, the log, the debris and the rebuild queue outlive a case, the loop
// wipes them before running the next one. Cases that inspect the rebuild queue also need it
// emptied after the build, which the single-frame helper does.
constexpr uint32_t kLandEdgeCasesSolid = 1;

uint32_t Solid(uint32_t material)
{
    // The low two bits hold the presence value and the material starts at bit 2, so material 3
    // gives 1 | 12 = 13. Material 0 still gives 1, which is a solid voxel, while a stored 0 is an
    // empty one.
    return kLandEdgeCasesSolid | material << 2;
}

int CountLines(const std::string& text, const char* needle)
{
    // Counts occurrences of the needle, not line breaks, so the result equals the number of log
    // lines as long as the needle appears once in each. The search resumes one character after a
    // hit.
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

class LandEdgeCases : public LandFixture
{
protected:
    // A clean land between cases.
    void Fresh()
    {
        // The log and the recordings are emptied after the land is cleared, so whatever the
        // clearing itself leaves in them cannot reach the next case's counts.
        m_Land->ClearLand();
        GetLandscapeState().EditorEmptyLand = false;
        m_Builder->Reset();
        m_Debris.clear();
        m_NewShapes.clear();
        m_Log.m_Text.clear();
        m_Presentation.m_Lights.clear();
    }
    // The chunk of a frame as (cx, cy, cz), for reading the rebuild queue.
    std::vector<std::string> RebuildQueue(LandFramePseudoEntity* frame)
    {
        // The outer loop follows the builder's queue, so the result keeps the order in which
        // chunks were queued, and the cases compare that order too. Chunks that belong to other
        // frames are left out. A chunk spans 7 voxels along an axis, so a base of 7 reads as chunk
        // 1.
        std::vector<std::string> queue;
        for (const auto& entry : m_Builder->m_Rebuilds)
            for (uint32_t i = 0; i < frame->GetFrame()->GetChildCount(); ++i)
                if (frame->GetChunk(i) == entry.Chunk) {
                    const PC_LandChunk* c = entry.Chunk;
                    queue.push_back(std::to_string(c->m_BaseX / 7) + "," + std::to_string(c->m_BaseY / 7) + "," +
                                    std::to_string(c->m_BaseZ / 7));
                }
        return queue;
    }
    void BuildOne(LandFrameStore* store)
    {
        // The root is released on return; callers reach the result through the land's frame list.
        ZefPtr<LandFrameStore> root = MakeRoot("", {store});
        Build(root.Get());
        // Drops the work queued by the build itself, so a later look at the queue shows just what
        // a removal added.
        m_Builder->Reset();
    }
};

TEST_F(LandEdgeCases, TheLandsEdgeCases)
{
    struct Case
    {
        const char* Name;
        // Returns void because the fatal ASSERT macros expand to a plain return. Such a failure
        // therefore ends its own case, and the loop goes on to the next.
        std::function<void()> Check;
    };
    const Case cases[] = {
        {"voxel (1, 2, 3) of a 4 x 5 x 6 frame with base 100 is VoxelId 167",
         [&] {
             ZefPtr<LandFrameStore> store = MakeStore("Hill", 4, 5, 6);
             // Voxels are stored with y running fastest, then x, then z: y + 5 * (x + 4 * z) = 2 +
             // 5 * 13 = 67, and base 100 makes that VoxelId 167. The other 119 voxels stay empty.
             store->m_Voxels.Edit(120)[2 + 5 * (1 + 4 * 3)] = Solid(1);
             LandFramePseudoEntity handle;
             handle.CreateFrame();
             // This handle is loaded directly, without the builder, and the presence table is
             // global, so it is emptied first to keep earlier bits from deciding the checks on 166
             // and 168.
             ClearVoxelPresenceTable();
             // The return value is the number of VoxelIds the frame takes up, 4 * 5 * 6 = 120,
             // whether solid or empty.
             EXPECT_EQ(handle.LoadFromStore(*store, XMatrix43::Identity, 100), 120u);
             EXPECT_TRUE(IsVoxelPresent(167));
             EXPECT_FALSE(IsVoxelPresent(166));
             EXPECT_FALSE(IsVoxelPresent(168));
             uint32_t x, y, z;
             ASSERT_TRUE(handle.GetVoxelCoordinates(167, &x, &y, &z));
             // Packs the three coordinates into decimal digits, so 123 means x = 1, y = 2, z = 3
             // and a swapped pair would show.
             EXPECT_EQ(x * 100 + y * 10 + z, 123u);
         }},
        {"a frame named PPERM is permanent: its voxels stay and the weapon is told",
         [&] {
             // The keyword is recognised inside a longer word, not just at the start of the name.
             BuildOne(MakeStore("PPERM", 2, 2, 2, Solid(1)).Get());
             LandFramePseudoEntity* frame = Frame(0);
             EXPECT_TRUE(frame->GetFlags() & kLandFramePermanent);
             EXPECT_FALSE(ClearLandVoxel(frame->GetBaseVoxelId(), 0));
             int32_t hit = 0;
             ASSERT_EQ(ZNGetDataInt("Explosion.HitIndestructible", &hit), S_OK);
             // A refused single-voxel removal publishes 2, whereas a blast on a permanent frame
             // publishes 1.
             EXPECT_EQ(hit, 2);
             EXPECT_TRUE(IsVoxelPresent(frame->GetBaseVoxelId()));
         }},
        {"PeturbCliffs is capped at 0.1, not floored",
         [&] {
             // The cap is a minimum with 0.1: 0.3 comes down to 0.1, while 0.05 and the negative
             // value pass through unchanged.
             const float stored[] = {0.05f, 0.3f, 0.1f, -0.5f};
             const float expected[] = {0.05f, 0.1f, 0.1f, -0.5f};
             std::vector<ZefPtr<LandFrameStore>> stores;
             for (float value : stored) {
                 stores.push_back(MakeStore("Cliff", 1, 1, 1, Solid(0)));
                 stores.back()->m_PeturbCliffs = value;
             }
             Build(MakeRoot("", {stores[0].Get(), stores[1].Get(), stores[2].Get(), stores[3].Get()}).Get());
             for (uint32_t i = 0; i < 4; ++i)
                 EXPECT_EQ(Frame(i)->GetFrame()->m_PeturbCliffs, expected[i]) << i;
         }},
        {"voxel (6, 0, 0) of a 14 x 4 x 4 frame queues its chunk and the one at +x; (7, 0, 0) the one at -x; "
         "(0, 0, 0) only its own",
         [&] {
             BuildOne(MakeStore("Wall", 14, 4, 4, Solid(1)).Get());
             LandFramePseudoEntity* frame = Frame(0);
             const VoxelId base = frame->GetBaseVoxelId();
             // One step in x skips a whole column of 4 voxels in y, hence the factor 4.
             const auto id = [&](uint32_t x) { return VoxelId(base + 4 * x); }; // (x, 0, 0)
             ASSERT_TRUE(ClearLandVoxel(id(6), 0));
             // Voxel 6 is the last of chunk 0, which covers x = 0 to 6, so the face it exposes
             // belongs to the neighbour as well. The chunk that owns the voxel is queued first.
             EXPECT_EQ(RebuildQueue(frame), (std::vector<std::string>{"0,0,0", "1,0,0"}));
             m_Builder->Reset();
             // The chunk flags are zeroed along with the queue, because a queued chunk is marked
             // as changed and the next removal has to start from unmarked chunks.
             for (uint32_t i = 0; i < frame->GetFrame()->GetChildCount(); ++i)
                 frame->GetChunk(i)->m_Flags = 0;
             ASSERT_TRUE(ClearLandVoxel(id(7), 0));
             EXPECT_EQ(RebuildQueue(frame), (std::vector<std::string>{"1,0,0", "0,0,0"}));
             m_Builder->Reset();
             for (uint32_t i = 0; i < frame->GetFrame()->GetChildCount(); ++i)
                 frame->GetChunk(i)->m_Flags = 0;
             // Voxel 0 lies at the frame's edge on all three axes, so there is no chunk beyond it
             // to queue.
             ASSERT_TRUE(ClearLandVoxel(id(0), 0));
             EXPECT_EQ(RebuildQueue(frame), (std::vector<std::string>{"0,0,0"}));
         }},
        {"a voxel with x + y + z = 4 and material 3 throws debris texture 3 x 6 + 1 = 19",
         [&] {
             BuildOne(MakeStore("Rock", 4, 4, 4, Solid(3)).Get());
             // The offset is y + 4 * (x + 4 * z) = 1 + 4 * 6 = 25. The variant is the coordinate
             // sum modulo 3, here 4 mod 3 = 1, added to six textures per material.
             const VoxelId voxel = VoxelId(Frame(0)->GetBaseVoxelId() + 1 + 4 * (2 + 4 * 1)); // (2, 1, 1)
             ASSERT_TRUE(ClearLandVoxel(voxel, 0));
             ASSERT_EQ(m_Debris.size(), 1u);
             EXPECT_EQ(m_Debris[0].Texture, 19u);
             EXPECT_EQ(m_Debris[0].Velocity, (XVector3{0.0f, 0.07f, 0.0f}));
             EXPECT_TRUE(m_Debris[0].Smooth);
         }},
        {"a PNTLGHT decoration reads red, green, blue, radius and the key of its fifth word",
         [&] {
             ZefPtr<LandFrameStore> store = MakeStore("Lamp", 2, 2, 2, Solid(1));
             ZefPtr<DetailEntityStore> detail(
                 static_cast<DetailEntityStore*>(DetailEntityStore::sClass.CreateInstance()));
             detail->m_Name = "PNTLGHT 255 128 0 300 ABCDEFGH";
             (void)store->m_Details.Append(detail.Get());
             BuildOne(store.Get());
             ASSERT_EQ(m_Presentation.m_Lights.size(), 1u);
             // Red sits in the lowest byte: 255 is 0xFF, 128 is 0x80 in the second byte, and blue
             // 0 leaves the third empty.
             EXPECT_EQ(m_Presentation.m_Lights[0].Colour, 0x000080FFu);
             EXPECT_EQ(m_Presentation.m_Lights[0].Radius, 300.0f);
             uint32_t key = 0;
             // The key comes from the fifth to eighth characters of the last word; its first four,
             // ABCD, are skipped.
             ASSERT_TRUE(ReadTextKey("EFGH", 0, &key));
             ASSERT_EQ(GetLandscapeState().DetailKeys.size(), 1u);
             EXPECT_EQ(GetLandscapeState().DetailKeys[0], key);
         }},
        {"clearing a code used by 12 disjoint frames broadcasts 12 new shapes, by 12 overlapping ones 1",
         [&] {
             for (bool overlapping : {false, true}) {
                 // The case builds two lands, so it has to wipe between them itself; otherwise the
                 // 12 shapes of the disjoint round would still be counted in the overlapping one.
                 Fresh();
                 std::vector<ZefPtr<LandFrameStore>> stores;
                 std::vector<LandFrameStore*> children;
                 for (int i = 0; i < 12; ++i) {
                     stores.push_back(MakeStore("CODE GATE", 2, 2, 2, Solid(1)));
                     // A spacing of 100 keeps the frames apart, while a spacing of 1 makes
                     // neighbours overlap, so the whole chain is reported as one shape.
                     stores.back()->m_Position = {overlapping ? float(i) : float(i) * 100.0f, 0.0f, 0.0f};
                     children.push_back(stores.back().Get());
                 }
                 Build(MakeRoot("", children).Get());
                 SendText(gMsgLandClearCoded, "GATE");
                 EXPECT_EQ(m_NewShapes.size(), overlapping ? 1u : 12u) << (overlapping ? "overlapping" : "disjoint");
                 for (uint32_t i = 0; i < 12; ++i)
                     EXPECT_FALSE(Frame(i)->IsActive());
             }
         }},
        {"twelve single-chunk frames of 30 voxels and one material form a batch of 8 and one of 4",
         [&] {
             std::vector<ZefPtr<LandFrameStore>> stores;
             std::vector<LandFrameStore*> children;
             for (int i = 0; i < 12; ++i) {
                 // 5 x 6 x 1 gives the 30 voxels and stays below 7 along each axis, so the frame
                 // has a single chunk.
                 stores.push_back(MakeStore("Pebble", 5, 6, 1, Solid(2)));
                 children.push_back(stores.back().Get());
             }
             Build(MakeRoot("", children).Get());
             // The sibling list holds frame indices and includes the frame itself. Frame 8 opens
             // the second batch, whose list starts at its own index.
             const MFieldArray<uint16_t>& first = Frame(0)->GetFrame()->m_Siblings;
             ASSERT_EQ(first.GetCount(), 8u);
             for (uint16_t i = 0; i < 8; ++i)
                 EXPECT_EQ(first[i], i);
             const MFieldArray<uint16_t>& second = Frame(8)->GetFrame()->m_Siblings;
             ASSERT_EQ(second.GetCount(), 4u);
             EXPECT_EQ((std::vector<uint16_t>{second[0], second[1], second[2], second[3]}),
                       (std::vector<uint16_t>{8, 9, 10, 11}));
         }},
        {"a frame whose VoxelIds would pass 65535 is refused with one log line",
         [&] {
             // A takes 32 * 32 * 32 = 32768 ids, 1 to 32768. B would run from 32769 to 65536, one
             // past the limit, so it is refused and takes no ids, and C gets base 32769.
             ZefPtr<LandFrameStore> a = MakeStore("A", 32, 32, 32, Solid(1));
             ZefPtr<LandFrameStore> b = MakeStore("B", 32, 32, 32, Solid(1));
             ZefPtr<LandFrameStore> c = MakeStore("C", 2, 2, 2, Solid(1));
             Build(MakeRoot("", {a.Get(), b.Get(), c.Get()}).Get());
             ASSERT_EQ(GetLandFrameCount(), 2u);
             EXPECT_EQ(Frame(0)->GetBaseVoxelId(), 1);
             EXPECT_EQ(Frame(1)->GetBaseVoxelId(), 32769); // the small frame still fits
             EXPECT_EQ(CountLines(m_Log.m_Text, "would need VoxelIds past 65535"), 1);
         }},
        {"frames past the 1024th are refused",
         [&] {
             std::vector<ZefPtr<LandFrameStore>> stores;
             std::vector<LandFrameStore*> children;
             for (int i = 0; i < 1030; ++i) {
                 stores.push_back(MakeStore("Bit", 1, 1, 1, Solid(1)));
                 children.push_back(stores.back().Get());
             }
             Build(MakeRoot("", children).Get());
             EXPECT_EQ(GetLandFrameCount(), 1024u);
             EXPECT_NE(m_Log.m_Text.find("would pass 1024 frames"), std::string::npos);
             // Six frames are over the limit; the bound on log lines keeps refusals from flooding
             // the log.
             EXPECT_LE(CountLines(m_Log.m_Text, "Land: "), 11);
         }},
        {"codes past the 99th are refused; the frames load uncoded",
         [&] {
             std::vector<ZefPtr<LandFrameStore>> stores;
             std::vector<LandFrameStore*> children;
             for (int i = 0; i < 101; ++i) {
                 // Each frame takes a code entry of its own even though the key is the same, so
                 // 101 frames ask for 101 entries and the last two are refused, one log line each.
                 stores.push_back(MakeStore("CODE ABCD", 1, 1, 1, Solid(1)));
                 children.push_back(stores.back().Get());
             }
             Build(MakeRoot("", children).Get());
             EXPECT_EQ(GetLandscapeState().CodeCount, 99u);
             // Entries are numbered from 1, and index 0 marks a frame without a code.
             EXPECT_EQ(Frame(99)->GetCodeIndex(), 0);
             EXPECT_EQ(CountLines(m_Log.m_Text, "of at most 99"), 2);
             SendText(gMsgLandGetLandRemaining, "ABCD");
             int32_t remaining = 0;
             ASSERT_EQ(ZNGetDataInt("Land.LandRemaining", &remaining), S_OK);
             // Each frame has one voxel, so 99 entries add up to 99; the two uncoded frames are
             // not counted.
             EXPECT_EQ(remaining, 99); // the sum over every entry with the key
         }},
        {"a TEAMBASE digit other than 0 to 3 is refused",
         [&] {
             ZefPtr<LandFrameStore> base = MakeStore("TEAMBASE7 TEAMCOLOUR", 1, 1, 1, Solid(1));
             base->m_Tint = {1, 2, 3, 4};
             Build(MakeRoot("", {base.Get()}).Get());
             EXPECT_NE(m_Log.m_Text.find("names no team base 0 to 3"), std::string::npos);
             const Color4ub tint = Frame(0)->GetFrame()->m_Tint;
             // The stored tint adds up to 1 + 2 + 3 + 4 = 10, so an unchanged sum stands for a
             // tint that was left alone.
             EXPECT_EQ(tint.r + tint.g + tint.b + tint.a, 10); // no team colour
         }},
        {"TEAMBASE4, the hub every allied group shares, is no team's base and no fault",
         [&] {
             ZefPtr<LandFrameStore> hub = MakeStore("TEAMBASE4 TEAMCOLOUR", 1, 1, 1, Solid(1));
             hub->m_Tint = {1, 2, 3, 4};
             Build(MakeRoot("", {hub.Get()}).Get());
             EXPECT_EQ(m_Log.m_Text.find("names no team base"), std::string::npos) << m_Log.m_Text;
             EXPECT_TRUE(Frame(0)->IsActive());
             const Color4ub tint = Frame(0)->GetFrame()->m_Tint;
             EXPECT_EQ(tint.r + tint.g + tint.b + tint.a, 10); // no team colour
         }},
        {"CODE keys and key texts shorter than their offsets are refused",
         [&] {
             Build(MakeRoot("", {MakeStore("CODE AB", 1, 1, 1, Solid(1)).Get()}).Get());
             EXPECT_EQ(GetLandscapeState().CodeCount, 0u);
             EXPECT_NE(m_Log.m_Text.find("names no four-character code"), std::string::npos);
             // Emptied so that the count below covers just the three requests: a short key, an
             // empty text and a null one.
             m_Log.m_Text.clear();
             SendText(gMsgLandGetLandRemaining, "AB");
             SendText(gMsgLandClearCoded, "");
             SendText(gMsgLandClearCoded, nullptr);
             EXPECT_EQ(CountLines(m_Log.m_Text, "needs a four-character key"), 3);
             EXPECT_TRUE(Frame(0)->IsActive());
         }},
        {"ClearVoxel checks the frame index and the VoxelId; an empty voxel is no change",
         [&] {
             ZefPtr<LandFrameStore> store = MakeStore("Holey", 2, 2, 2, Solid(1));
             // Index 0 is voxel (0, 0, 0), whose id is the frame's base.
             store->m_Voxels.Edit(8)[0] = 0;
             BuildOne(store.Get());
             const VoxelId base = Frame(0)->GetBaseVoxelId();
             EXPECT_FALSE(ClearLandVoxel(base, 7));     // no such frame
             // The frame's 8 voxels have ids base to base + 7, so base + 8 is the first id outside
             // it.
             EXPECT_FALSE(ClearLandVoxel(base + 8, 0)); // past the frame
             EXPECT_EQ(CountLines(m_Log.m_Text, "Land: "), 2);
             m_Log.m_Text.clear();
             // Unlike the two bad requests above, this one is valid but has nothing to remove, so
             // it returns false without a log line, debris or a rebuild.
             EXPECT_FALSE(ClearLandVoxel(base, 0)); // already empty
             EXPECT_TRUE(m_Debris.empty());
             EXPECT_TRUE(m_Builder->m_Rebuilds.empty());
             EXPECT_TRUE(m_Log.m_Text.empty());
             GetLandClearVoxelBlock() = {70000, 0};
             LandClearVoxelMessage message(VoxelId(base + 1), 0);
             // The handler takes the voxel from the shared block, not from the message's own id,
             // so the block is set after the message is constructed. 70000 does not fit a VoxelId,
             // whose largest value is 65535, and the log must name it in full.
             GetLandClearVoxelBlock().Voxel = 70000;
             // A refused request still counts as handled, so the result is S_OK and the log
             // carries the refusal.
             EXPECT_EQ(m_Land->HandleMessage(&message), S_OK);
             EXPECT_NE(m_Log.m_Text.find("Land.ClearVoxel names voxel 70000"), std::string::npos);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Wiping comes before the check, not after it, so a case that stopped early on a fatal
        // failure cannot leak its land into the next.
        Fresh();
        c.Check();
    }
}

} // namespace
