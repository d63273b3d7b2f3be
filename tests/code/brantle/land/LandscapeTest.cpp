// The landscape entity: decorations and their keywords, the land messages, spawn volumes, the
// editor's operations, spawned pieces, hostile frame trees, and the shadow and batching aids.
#include "tests/code/brantle/land/LandTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/LandShadowTables.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/scene/data/refs/XGraphSet.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// Bit 0 marks the voxel solid and the material starts at bit 2, so material 1 gives 5 and material
// 3 gives 13.
uint32_t LandscapeSolid(uint32_t material)
{
    return 1u | material << 2;
}

// A segment straight down through the middle of a frame's box first meets that frame: the
// sweeps' search over the frame bounds has caught up with a frame that moved or joined.
bool SweepsHit(LandFrameIndex index)
{
    // The segment starts 5 above the box and ends 5 below it: for a box from y = 0 to 20 it starts
    // at 25 and moves by -30. The hit frame is read from the shared query record, so it means
    // something only after this sweep has reported a hit.
    XVector3 minimum, maximum;
    GetLandFrame(index)->GetWorldBounds(&minimum, &maximum);
    const XVector3 middle = (minimum + maximum) * 0.5f;
    return SweepSegment({middle.x, maximum.y + 5.0f, middle.z}, {0, minimum.y - maximum.y - 10.0f, 0}, 0, 0) &&
           GetLandCollisionQuery().HitFrame == index;
}

ZefPtr<DetailEntityStore> MakeDetail(const char* name, const char* resource = "", XVector3 position = {0, 0, 0},
                                     XVector3 voxel = {0, 0, 0})
{
    ZefPtr<DetailEntityStore> d(static_cast<DetailEntityStore*>(DetailEntityStore::sClass.CreateInstance()));
    d->m_Name = name;
    d->m_ResourceName = resource;
    d->m_Position = position;
    d->m_VoxelPos = voxel;
    d->m_Scale = {1.0f, 1.0f, 1.0f};
    return d;
}

// The world a spawned piece comes from: every piece is a 2 x 2 x 2 block.
class PieceWorld : public LandWorld
{
public:
    // Knows one resource, "Girder", and answers null for any other name, which lets a test ask for
    // a piece that does not exist.
    PC_LandFrame* CreateLandPiece(const char* resource) override
    {
        if (std::string(resource) != "Girder")
            return nullptr;
        ZefPtr<LandFrameStore> store = LandFixture_MakeStore();
        LandFramePseudoEntity loader;
        loader.CreateFrame();
        (void)loader.LoadFromStore(*store, XMatrix43::Identity, 60000);
        PC_LandFrame* frame = loader.GetFrame();
        // The loader is a local and lets go of its frame on return, so the caller is given a
        // reference of its own.
        frame->AddRef();
        return frame;
    }
    static ZefPtr<LandFrameStore> LandFixture_MakeStore();
};

class Landscape : public LandFixture
{
protected:
    // Builds a level whose frames are numbered in the order of the stores, so stores[0] becomes
    // Frame(0). A store's own children take the numbers straight after it.
    void BuildStores(const std::vector<ZefPtr<LandFrameStore>>& stores, const char* rootName = "")
    {
        std::vector<LandFrameStore*> children;
        for (const auto& s : stores)
            children.push_back(s.Get());
        // The temporary root lives until the end of this statement, which covers the whole build.
        Build(MakeRoot(rootName, children).Get());
    }
};

// PieceWorld does not derive from LandFixture and so cannot reach its protected MakeStore. This
// one fixes the size at 2 x 2 x 2, giving 8 voxels, 3 x 3 heights and 3 offsets per edge array.
ZefPtr<LandFrameStore> PieceWorld::LandFixture_MakeStore()
{
    ZefPtr<LandFrameStore> store(static_cast<LandFrameStore*>(LandFrameStore::sClass.CreateInstance()));
    store->m_XSize = store->m_YSize = store->m_ZSize = 2;
    store->m_Scale = {1, 1, 1};
    uint32_t* v = store->m_Voxels.Edit(8);
    for (int i = 0; i < 8; ++i)
        v[i] = LandscapeSolid(1);
    float* h = store->m_HeightMap.Edit(9);
    for (int i = 0; i < 9; ++i)
        h[i] = 0.0f;
    for (MFieldArray<ZnVector2f>* o : {&store->m_EdgeOffset1, &store->m_EdgeOffset2}) {
        ZnVector2f* e = o->Edit(3);
        for (int i = 0; i < 3; ++i)
            e[i] = {0, 0};
    }
    return store;
}

TEST_F(Landscape, DecorationsThemesSearchesAndKeys)
{
    ZefPtr<LandFrameStore> store = MakeStore("Garden", 4, 4, 4, LandscapeSolid(1));
    const char* names[] = {"VISIBLE bush", "VISIBLE bush", "VISIBLE bush"};
    for (int i = 0; i < 3; ++i) {
        // The x position equals the loop index, so the search results below show which of the
        // three equal names was found.
        ZefPtr<DetailEntityStore> d = MakeDetail(names[i], "ENGLAND_Tree", {float(i), 0, 0});
        d->m_Orientation = {0.0f, float(i) * 0.1f, 0.0f};
        (void)store->m_Details.Append(d.Get());
    }
    (void)store->m_Details.Append(MakeDetail("VISIBLE war", "WARHEAD").Get());
    (void)store->m_Details.Append(MakeDetail("hidden", "Rock").Get());
    (void)store->m_Details.Append(MakeDetail("VISIBLE CODE LAMP", "Lamp").Get());
    BuildStores({store});
    LandFramePseudoEntity* frame = Frame(0);
    ASSERT_EQ(frame->GetDetails().size(), 6u);
    // The theme value "Pirate", set by the fixture, takes the place of "ENGLAND" here and of "WAR"
    // in the next check, while the rest of the resource name stays.
    EXPECT_EQ(std::string(frame->GetDetails()[0]->GetResourceName().c_str()), "Pirate_Tree");
    EXPECT_EQ(std::string(frame->GetDetails()[3]->GetResourceName().c_str()), "PirateHEAD");
    EXPECT_EQ(m_Presentation.m_Instances.size(), 5u); // "hidden" is the editor's only
    // The second of three, and the fifth (the last one found).
    for (const auto& [n, wanted] : {std::pair<uint32_t, float>{1, 1.0f}, {4, 2.0f}}) {
        // The index counts from 0, so 1 finds the bush at x = 1. Index 4 is past the three matches
        // and settles on the last, at x = 2; the match count is 3 both times.
        DetailObjectSearch search(IdOf(gMsgLandGetDetailInfo), "VISIBLE bush", n);
        EXPECT_EQ(m_Land->HandleMessage(&search), S_OK);
        XVector3 position;
        ASSERT_EQ(ZNGetDataVector("Detail.Position", &position), S_OK);
        EXPECT_EQ(position.x, wanted);
        EXPECT_EQ(GetDetailSearchMatches(), 3u);
    }
    // "Detail.PlayAnim" with the key plays "Detail.AnimName" on the keyed decoration.
    SendText(gMsgDetailPlayAnim, "LAMP");
    ASSERT_EQ(m_Presentation.m_Animations.size(), 1u);
    // The recorder numbers instances from 1 and "hidden" got none, so the lamp, sixth in the
    // frame, is instance 5.
    EXPECT_EQ(m_Presentation.m_Animations[0], "5:Wave");
}

TEST_F(Landscape, MortalAndKeyedDecorationsLeaveTheListsWithTheirFrame)
{
    ZefPtr<LandFrameStore> store = MakeStore("CODE DOOR", 2, 2, 2, LandscapeSolid(1));
    (void)store->m_Details.Append(MakeDetail("MORTAL CODE BELL").Get());
    (void)store->m_Details.Append(MakeDetail("PNTLGHT 1 2 3 4 LAMPLAMP").Get());
    BuildStores({store});
    // The bell is both mortal and keyed, while the point light is only keyed, hence one entry in
    // the first list and two in the second.
    EXPECT_EQ(GetLandscapeState().MortalDetails.size(), 1u);
    EXPECT_EQ(GetLandscapeState().KeyedDetails.size(), 2u);
    SendText(gMsgLandDisablePointLight, "LAMP");
    ASSERT_EQ(m_Presentation.m_Switched.size(), 1u);
    EXPECT_FALSE(m_Presentation.m_Switched[0].second);
    // Clearing by code has to undo everything the frame brought in: its entries in both lists, its
    // point light and its voxel presence bits. An entry left behind would refer to a decoration of
    // a frame that is gone.
    SendText(gMsgLandClearCoded, "DOOR");
    EXPECT_FALSE(Frame(0)->IsActive());
    EXPECT_TRUE(GetLandscapeState().MortalDetails.empty());
    EXPECT_TRUE(GetLandscapeState().KeyedDetails.empty());
    EXPECT_EQ(m_Presentation.m_RemovedLights.size(), 1u);
    EXPECT_FALSE(IsVoxelPresent(Frame(0)->GetBaseVoxelId()));
}

// Land taken away by its code is land no longer remaining, just as land blown away is; voxels
// already cleared are not taken off twice, and other codes keep their counts.
TEST_F(Landscape, RemovedFramesLowerTheLandRemaining)
{
    ZefPtr<LandFrameStore> keep = MakeStore("CODE DOOR keep", 2, 2, 2, LandscapeSolid(1));
    ZefPtr<LandFrameStore> tower = MakeStore("tower", 2, 2, 2, LandscapeSolid(1));
    tower->m_Position = {10.0f, 0.0f, 0.0f};
    (void)keep->AddChild(tower.Get());
    ZefPtr<LandFrameStore> other = MakeStore("CODE WALL", 2, 2, 2, LandscapeSolid(1));
    other->m_Position = {40.0f, 0.0f, 0.0f};
    BuildStores({keep, other});
    // Asks the land to work out the count for a code, then reads it from the data value it was
    // written to. Starting from -1 keeps a failed read from passing as a count of zero.
    const auto remaining = [&](const char* key) {
        SendText(gMsgLandGetLandRemaining, key);
        int32_t value = -1;
        EXPECT_EQ(ZNGetDataInt("Land.LandRemaining", &value), S_OK);
        return value;
    };
    ASSERT_EQ(GetLandFrameCount(), 3u);
    ASSERT_EQ(Frame(1)->GetCodeIndex(), Frame(0)->GetCodeIndex()); // the tower is part of the keep
    // Both 2 x 2 x 2 frames count under DOOR: 8 voxels in the keep and 8 in the tower.
    EXPECT_EQ(remaining("DOOR"), 16);
    ASSERT_TRUE(ClearLandVoxel(Frame(0)->GetBaseVoxelId(), 0));
    EXPECT_EQ(remaining("DOOR"), 15);
    // Seven voxels are left in this frame after the single clear, so 15 - 7 leaves the tower's 8.
    // Taking off the full 8 would give 7.
    m_Land->RemoveLandFrame(0);
    EXPECT_EQ(remaining("DOOR"), 8);
    m_Land->RemoveLandFrame(0); // already gone: nothing more to take
    EXPECT_EQ(remaining("DOOR"), 8);
    // Frame 0 is already gone, so only the tower's 8 voxels come off here, and the WALL frame
    // keeps its own count.
    SendText(gMsgLandClearCoded, "DOOR");
    EXPECT_EQ(remaining("DOOR"), 0);
    EXPECT_EQ(remaining("WALL"), 8);
    SendText(gMsgLandClearCoded, "WALL");
    EXPECT_EQ(remaining("WALL"), 0);

    // Clearing the whole land leaves none under any code.
    BuildStores({MakeStore("CODE GATE", 2, 2, 2, LandscapeSolid(1))});
    EXPECT_EQ(remaining("GATE"), 8);
    SendText(gMsgLandClear, "");
    EXPECT_EQ(remaining("GATE"), 0);
}

TEST_F(Landscape, SpawnVolumesFromTeamBasesAndMessages)
{
    ZefPtr<LandFrameStore> base = MakeStore("TEAMBASE2 camp", 2, 2, 2, LandscapeSolid(1));
    ZefPtr<DetailEntityStore> volume = MakeDetail("RAND SPAWN VOLUME", "", {1, 2, 3});
    volume->m_Scale = {100.0f, 50.0f, 25.0f};
    (void)base->m_Details.Append(volume.Get());
    (void)base->m_Details.Append(MakeDetail("STATUE SPAWN").Get());
    ZefPtr<LandFrameStore> other = MakeStore("far", 2, 2, 2, LandscapeSolid(1));
    other->m_Position = {40.0f, 0.0f, 0.0f};
    BuildStores({base, other});
    const LandscapeState& land = GetLandscapeState();
    // The decoration's scale comes out divided by 25 on each axis: 100, 50 and 25 become half
    // extents of 4, 2 and 1. The index 2 comes from the name TEAMBASE2.
    EXPECT_TRUE(land.SpawnVolumes[2].HalfExtents.IsNear({4.0f, 2.0f, 1.0f}, 1e-5f));
    // The statue's name gains the number of the team base that holds it.
    EXPECT_EQ(std::string(Frame(0)->GetDetails()[1]->GetName().c_str()), "STATUE SPAWN_2");
    // The others take the land's box.
    EXPECT_TRUE(land.SpawnVolumes[0].Centre.IsNear({20.0f, 0.0f, 0.0f}, 1e-4f));
    // The frames are 2 wide and centred at x = 0 and x = 40, so the land runs from -1 to 41:
    // centre 20, half extent 21.
    EXPECT_TRUE(land.SpawnVolumes[0].HalfExtents.IsNear({21.0f, 1.0f, 1.0f}, 1e-4f));
    SendInt(gMsgSpawnVolumeReset, 5);
    EXPECT_EQ(land.SpawnVolumes[5].HalfExtents, (XVector3{20000.0f, 20000.0f, 20000.0f}));
    // The remap message carries only the volume to be written; the one to copy from is read from
    // this data value, so it must be set first.
    ASSERT_EQ(ZNSetDataInt("SpawnVolume.CopyFrom", 2), S_OK);
    SendInt(gMsgSpawnVolumeRemap, 7);
    EXPECT_EQ(land.SpawnVolumes[7].HalfExtents, land.SpawnVolumes[2].HalfExtents);
    // Emptied so that the count below covers just the two messages that follow. Each index is
    // outside the volumes and costs one log line.
    m_Log.m_Text.clear();
    SendInt(gMsgSpawnVolumeReset, 10);
    SendInt(gMsgSpawnVolumeRemap, -1);
    EXPECT_EQ(std::count(m_Log.m_Text.begin(), m_Log.m_Text.end(), '\n'), 2);
}

TEST_F(Landscape, CheckVoxelAndTheIndestructibleSwitch)
{
    BuildStores({MakeStore("Block", 2, 2, 2, LandscapeSolid(1))});
    const VoxelId voxel = Frame(0)->GetBaseVoxelId();
    // The answer comes back through a shared block that the next check overwrites, so it is
    // returned by value at once.
    const auto check = [&](VoxelId v, LandFrameIndex f) {
        LandCheckVoxelMessage message(v, f);
        EXPECT_EQ(m_Land->HandleMessage(&message), S_OK);
        return GetLandCheckVoxelBlock().Result;
    };
    EXPECT_EQ(check(voxel, 0), 1);
    // The heightmap's frame index answers 1 even with voxel 0, which belongs to no built frame
    // here.
    EXPECT_EQ(check(0, kHeightmapFrameIndex), 1);
    ASSERT_EQ(ZNSetDataInt("Land.Indestructable", 1), S_OK);
    // The same message is sent twice, so the switch alone decides the outcome. With it on, the
    // clear still returns S_OK but the voxel stays.
    LandClearVoxelMessage clear(voxel, 0);
    EXPECT_EQ(m_Land->HandleMessage(&clear), S_OK);
    EXPECT_EQ(check(voxel, 0), 1);
    ASSERT_EQ(ZNSetDataInt("Land.Indestructable", 0), S_OK);
    EXPECT_EQ(m_Land->HandleMessage(&clear), S_OK);
    EXPECT_EQ(check(voxel, 0), 0);
    EXPECT_FALSE(ClearLandVoxel(voxel, kHeightmapFrameIndex));
}

TEST_F(Landscape, MessagesArriveThroughTheRegistrationService)
{
    // Goes through the service and not straight to m_Land, so it arrives only if the entity
    // registered its interests when it was added as a task. The listener's count shows that the
    // completion broadcast came back the same way.
    PointerMessage import(IdOf(gMsgLandImport), reinterpret_cast<uintptr_t>("Maps/Nothing.txt"));
    EXPECT_EQ(MessageRegistrationService::SendMessage(&import), S_OK);
    EXPECT_EQ(m_LoadCompleted, 1);
}

TEST_F(Landscape, HostileFrameTreesEndAndStayBounded)
{
    // A cycle of children.
    ZefPtr<LandFrameStore> a = MakeStore("A", 1, 1, 1, LandscapeSolid(1));
    ZefPtr<LandFrameStore> b = MakeStore("B", 1, 1, 1, LandscapeSolid(1));
    (void)a->AddChild(b.Get());
    (void)b->AddChild(a.Get());
    BuildStores({a});
    // The walk goes A, B, A, B and so on, one frame per level, so the depth limit of 64 also caps
    // the number of frames.
    EXPECT_LE(GetLandFrameCount(), 64u);
    EXPECT_NE(m_Log.m_Text.find("nest deeper than 64"), std::string::npos);
    (void)b->m_Children.Remove(0, 1); // break the cycle so the stores can go
    // A ladder whose every rung holds the next twice would ask for 2^40 visits: the walk ends at
    // its visit limit, with a handful of log lines.
    m_Land->ClearLand();
    // Drops the lines of the cycle test, so that the search and the line count below see only the
    // ladder's build.
    m_Log.m_Text.clear();
    std::vector<ZefPtr<LandFrameStore>> rungs;
    rungs.push_back(MakeStore("rung", 8, 8, 8));
    // Only 41 stores exist, but each rung doubles the paths to the one below it. The depth stays
    // under 64, so the depth limit cannot stop this walk.
    for (int i = 0; i < 40; ++i) {
        ZefPtr<LandFrameStore> rung = MakeStore("rung", 8, 8, 8);
        (void)rung->AddChild(rungs.back().Get());
        (void)rung->AddChild(rungs.back().Get());
        rungs.push_back(rung);
    }
    BuildStores({rungs.back()});
    EXPECT_NE(m_Log.m_Text.find("parts of this landscape were refused"), std::string::npos);
    // One line for each refused visit would flood the log, so refusals have to be reported in
    // summary.
    EXPECT_LE(std::count(m_Log.m_Text.begin(), m_Log.m_Text.end(), '\n'), 10);
    EXPECT_LE(GetLandscapeState().Bounds.size(), 60000u + kMaxLandFrames);
}

TEST_F(Landscape, EditorOperations)
{
    m_Land->InitialiseEmptyLand();
    // An empty land for the editor holds every frame slot from the start, all inactive, with one
    // bounds entry each. Frames are later put into a slot by index and not appended.
    ASSERT_EQ(GetLandFrameCount(), kMaxLandFrames);
    EXPECT_EQ(GetLandscapeState().Bounds.size(), kMaxLandFrames);
    EXPECT_FALSE(Frame(3)->IsActive());
    // Searched once while the slot is empty, so that the hit after the replacement shows that the
    // sweeps' search was brought up to date.
    EXPECT_FALSE(SweepsHit(3));
    XMatrix43 transform = XMatrix43::Identity;
    transform.T = {1.0f, 0.0f, 0.0f};
    ZefPtr<LandFrameStore> store = MakeStore("Edited", 3, 3, 3, LandscapeSolid(1));
    // Puts the store into slot 3 with its voxel ids starting at 500. The 27 voxels of a 3 x 3 x 3
    // frame take ids 500 to 526.
    m_Land->ReplaceLandFrame(*store, transform, 3, 500);
    EXPECT_TRUE(Frame(3)->IsActive());
    EXPECT_EQ(Frame(3)->GetBaseVoxelId(), 500);
    // The transform's translation is multiplied by 20 on its way to the frame's position, so 1
    // becomes 20.
    EXPECT_EQ(Frame(3)->GetFrame()->m_Position, (XVector3{20.0f, 0.0f, 0.0f}));
    EXPECT_EQ(GetLandscapeState().Bounds[3].FrameCount, 1);
    // The sweeps see the frame where it now stands.
    EXPECT_TRUE(SweepsHit(3));
    EXPECT_TRUE(m_Builder->m_Rebuilds.empty()); // worked off
    m_Land->RemoveLandFrame(3);
    EXPECT_FALSE(Frame(3)->IsActive());
    EXPECT_TRUE(IsVoxelPresent(500)); // the editor keeps the presence bits
    // An index past the last slot must change nothing and only leave a log line.
    m_Land->RemoveLandFrame(5000);
    EXPECT_NE(m_Log.m_Text.find("no land frame 5000"), std::string::npos);
    // This flag sits in the shared landscape state and the fixture's own code does not set it, so
    // it is put back by hand for the tests that follow.
    GetLandscapeState().EditorEmptyLand = false;
}

TEST_F(Landscape, SpawnedPiecesJoinTheLand)
{
    PieceWorld world;
    SetLandWorld(&world);
    BuildStores({MakeStore("Ground", 4, 1, 4, LandscapeSolid(1))});
    // Read before the spawn, since the piece takes this value as its first voxel id.
    const uint32_t nextBase = GetLandscapeState().NextBaseVoxelId;
    // Makes the sweeps search the one-frame land first, so that the later hit on frame 1 shows the
    // search notices a frame that joined afterwards.
    EXPECT_TRUE(SweepsHit(0));
    LandSpawnPieceMessage spawn(IdOf(gMsgLandSpawnPiece), "Girder", {5.0f, 0.0f, 0.0f}, {0, 0, 0}, 1, 0);
    EXPECT_EQ(m_Land->HandleMessage(&spawn), S_OK);
    ASSERT_EQ(GetLandFrameCount(), 2u);
    EXPECT_EQ(Frame(1)->GetBaseVoxelId(), nextBase);
    EXPECT_TRUE(Frame(1)->GetFlags() & kLandFrameSlippy);
    EXPECT_TRUE(IsVoxelPresent(VoxelId(nextBase)));
    EXPECT_EQ(GetLandscapeState().Bounds.size(), 2u);
    EXPECT_TRUE(SweepsHit(1));
    // The world returns null for this name. The message still counts as handled, and no frame is
    // added.
    LandSpawnPieceMessage missing(IdOf(gMsgLandSpawnPiece), "Nothing", {0, 0, 0}, {0, 0, 0}, 0, 0);
    EXPECT_EQ(m_Land->HandleMessage(&missing), S_OK);
    EXPECT_EQ(GetLandFrameCount(), 2u);
    // A piece whose ids would pass 65535 is refused.
    GetLandscapeState().NextBaseVoxelId = 65530;
    // The girder has 8 voxels, so starting at 65530 it would need ids up to 65537. The refusal
    // must come before the frame is added, or the count would be 3.
    LandSpawnPieceMessage late(IdOf(gMsgLandSpawnPiece), "Girder", {5.0f, 0.0f, 0.0f}, {0, 0, 0}, 1, 0);
    EXPECT_EQ(m_Land->HandleMessage(&late), S_OK);
    EXPECT_EQ(GetLandFrameCount(), 2u);
    EXPECT_NE(m_Log.m_Text.find("would need VoxelIds past 65535"), std::string::npos) << m_Log.m_Text;
    // The world is a local of this test, so the land must stop pointing at it before it goes.
    SetLandWorld(nullptr);
}

TEST_F(Landscape, ShadowListsAndHeightmapCoverage)
{
    // Three single-chunk frames in a column along y (the light comes from above) and one aside.
    const struct
    {
        const char* Name;
        XVector3 Position;
    } frames[] = {{"low", {0, 0, 0}}, {"high NOSHADOW", {0, 50, 0}}, {"top", {0, 100, 0}}, {"aside", {500, 0, 0}}};
    std::vector<ZefPtr<LandFrameStore>> stores;
    for (const auto& f : frames) {
        // Materials of their own: no sibling batch redirects a rebuild.
        stores.push_back(MakeStore(f.Name, 2, 2, 2, LandscapeSolid(uint32_t(stores.size()) + 1)));
        stores.back()->m_Position = f.Position;
    }
    BuildStores(stores);
    const LandShadowTables& t = GetLandscapeState().Shadows;
    ASSERT_EQ(t.FrameCount, 4u);
    // Four chunks need five starts: the list of chunk i runs from ListStart[i] up to but not
    // including ListStart[i + 1], and the extra entry closes the last list.
    ASSERT_EQ(t.ListStart.size(), 5u);
    const auto list = [&](uint32_t chunk) {
        // Gives the chunks that the given chunk shades. Each frame here has a single chunk, so
        // chunk numbers equal frame numbers.
        return std::vector<uint16_t>(t.List.begin() + t.ListStart[chunk], t.List.begin() + t.ListStart[chunk + 1]);
    };
    EXPECT_EQ(list(0), (std::vector<uint16_t>{}));     // the lowest shades nothing below it
    EXPECT_EQ(list(1), (std::vector<uint16_t>{}));     // NOSHADOW shades nothing...
    EXPECT_EQ(list(2), (std::vector<uint16_t>{0, 1})); // ...but is shaded
    EXPECT_EQ(list(3), (std::vector<uint16_t>{}));     // side by side across the light
    // A voxel taken from the top frame relights the chunks it shaded.
    m_Builder->Reset();
    ASSERT_TRUE(ClearLandVoxel(Frame(2)->GetBaseVoxelId(), 2));
    // The relights follow the top chunk's shadow list, {0, 1}, in the same order.
    ASSERT_EQ(m_Builder->m_Relights.size(), 2u);
    EXPECT_EQ(m_Builder->m_Relights[0].Chunk, Frame(0)->GetChunk(0u));
    EXPECT_EQ(m_Builder->m_Relights[1].Chunk, Frame(1)->GetChunk(0u));
    EXPECT_TRUE(Frame(0)->GetChunk(0u)->m_Flags & kChunkChanged);
    // Light from straight above: the chunk covers its own x and z span of heightmap cells.
    PC_LandChunk* chunk = Frame(3)->GetChunk(0u);
    const uint32_t coverage = chunk->m_HeightmapShadowCoverage;
    ASSERT_NE(coverage, 0u);
    // The coverage is worked out relative to the land's offset, so the offset comes off the
    // world-space centre first.
    const XVector3 c = chunk->m_Bounds.Centre - GetLandscapeState().LandOffset;
    const float r = chunk->m_Bounds.Radius;
    // The low byte holds the first x cell, the next byte the first z cell and the third the last x
    // cell. Positions from -1500 to 1500 map to cells 0 to 99, rounded down: 0 gives 49.5, so cell
    // 49.
    EXPECT_EQ(coverage & 0xFF, uint32_t((c.x - r + 1500.0f) / 3000.0f * 99.0f));
    EXPECT_EQ((coverage >> 16) & 0xFF, uint32_t((c.x + r + 1500.0f) / 3000.0f * 99.0f));
    EXPECT_EQ((coverage >> 8) & 0xFF, uint32_t((c.z - r + 1500.0f) / 3000.0f * 99.0f));
    // A chunk more than 1000 above the heightmap's top shades no cells.
    PC_LandChunk& high = *Frame(2)->GetChunk(0u);
    // Moving the bounds by hand does not update the coverage, so the function is called directly
    // afterwards.
    high.m_Bounds.Centre.y = 2000.0f + GetLandscapeState().LandOffset.y;
    ComputeHeightmapShadowCoverage(high, {0, 1, 0});
    EXPECT_EQ(high.m_HeightmapShadowCoverage, 0u);
    // Light travelling level along x also gives no cells, tried on the same raised chunk.
    ComputeHeightmapShadowCoverage(high, {1, 0, 0});
    EXPECT_EQ(high.m_HeightmapShadowCoverage, 0u);
}

#ifndef NDEBUG
// Developer builds write "EXPORT" frames, when switched on, into the user's export folder under a
// reduced name, and never over a file this run did not make.
TEST_F(Landscape, ExportFramesAreWrittenOnlyWhenSwitchedOnAndNeverOverOthersFiles)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char made[] = "/tmp/land_export_XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    ZefSetUserFolderOverride(folder);
    // The file name comes from the word after EXPORT with its slashes, dots and exclamation mark
    // dropped: "my/../file!x" becomes "myfilex". Without that, the name could lead out of the
    // export folder.
    const std::string mine = folder + "/export/myfilex.zef", theirs = folder + "/export/theirs.zef";
    const auto exists = [](const std::string& path) { return std::ifstream(path).good(); };
    BuildStores({MakeStore("EXPORT my/../file!x and more", 2, 2, 2, LandscapeSolid(1))});
    EXPECT_FALSE(exists(mine));
    // The switch is static and outlasts this entity, so it is turned off again at the end of the
    // test.
    LandscapeLogicEntity::SetFrameExportEnabled(true);
    m_Land->ClearLand();
    BuildStores({MakeStore("EXPORT my/../file!x and more", 2, 2, 2, LandscapeSolid(1))});
    EXPECT_TRUE(exists(mine));
    ZefPtr<ZefObjectBase> back;
    EXPECT_EQ(ZefLoadObject(mine.c_str(), back.Put()), S_OK);
    // Loading the file back shows that it holds a whole object of the expected class, not merely
    // that a file appeared.
    EXPECT_TRUE(back && back->GetClass()->IsDerivedFrom(&XGraphSet::sClass));
    m_Land->ClearLand();
    // A second export to the same name is allowed because this run made the file. The next case
    // differs only in who made it.
    BuildStores({MakeStore("EXPORT my/../file!x and more", 2, 2, 2, LandscapeSolid(1))}); // its own file again
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // build looks at the file. The export folder already exists from the earlier export.
    std::ofstream(theirs) << "someone else's";
    m_Log.m_Text.clear();
    m_Land->ClearLand();
    BuildStores({MakeStore("EXPORT theirs", 2, 2, 2, LandscapeSolid(1))});
    EXPECT_NE(m_Log.m_Text.find("was not made by this run"), std::string::npos);
    std::ifstream in(theirs);
    // The log line alone would not prove the file was spared, so its whole content is compared.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "someone else's");
    LandscapeLogicEntity::SetFrameExportEnabled(false);
    ZefSetUserFolderOverride("");
    std::system(("rm -rf '" + folder + "'").c_str());
}
#endif

} // namespace
