// Explosions and the land they carve: the message and "DoubleDamage", the scaled sphere and its
// boundary, debris on every second removed voxel with the chunk-offset texture variants, counts,
// presence, corner masks, rebuild and relight queues, permanent frames, the indestructible
// switch, mortal decorations, and the sound and "Land.NewShape" of a blast that removed land.
#include "tests/code/brantle/land/ExplosionTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/VoxelColumnGrid.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "engine/kernel/tasks/MessagePayload.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

class LandExplosion : public ExplosionFixture
{
protected:
    // A frame of the given size and scale, every voxel of material 3, at the world origin.
    LandFramePseudoEntity* Solid(uint32_t x, uint32_t y, uint32_t z, XVector3 scale = {1, 1, 1},
                                 const char* name = "Rock")
    {
        ZefPtr<LandFrameStore> store = MakeStore(name, x, y, z, SolidVoxel(3));
        store->m_Scale = scale;
        return BuildFrame(store.Get());
    }
    static bool Present(const LandFramePseudoEntity* frame, uint32_t x, uint32_t y, uint32_t z)
    {
        return VoxelColumnGrid(frame->GetFrame()->m_BitArray).Test(x, y, z);
    }
    // The frame-local centre of voxel (x, y, z) of a frame without offsets.
    static XVector3 Centre(const LandFramePseudoEntity* frame, uint32_t x, uint32_t y, uint32_t z)
    {
        return frame->GetVoxelCentre(x, y, z);
    }
};

TEST_F(LandExplosion, DoubleDamageDoublesTheMessageButNotThePublishedValues)
{
    (void)ZNSetDataInt("DoubleDamage", 1);
    (void)ZNSetDataInt("Explosion.HitIndestructible", 2);
    ExplosionMessage message({1, 2, 3}, {4, 5, 6}, {0, 1, 0}, 25.0f, 2.0f, 40.0f, 30.0f, 50.0f, 1000, 0, 7);
    EXPECT_EQ(message.GetLandDamageRadius(), 60.0f);
    EXPECT_EQ(message.GetGribDamageMagnitude(), 50.0f);
    EXPECT_EQ(message.GetImpulseMagnitude(), 4.0f);
    EXPECT_EQ(message.GetGribDamageRadius(), 80.0f);
    EXPECT_EQ(message.GetImpulseRadius(), 100.0f);
    EXPECT_EQ(message.m_PassThrough[2], 7);
    XVector3 v;
    message.GetImpulseEpicentre(&v);
    EXPECT_EQ(v, (XVector3{4, 5, 6}));
    EXPECT_EQ(DataFloat("Explosion.LandDamageRadius"), 30.0f);
    EXPECT_EQ(DataFloat("Explosion.GribDamageMagnitude"), 25.0f);
    EXPECT_EQ(DataFloat("Explosion.ImpulseRadius"), 50.0f);
    EXPECT_EQ(DataInt("Explosion.HitIndestructible"), 0);
    uint16_t id = 0;
    ASSERT_TRUE(GetLandMessageId(gMsgExplosion, &id));
    EXPECT_EQ(message.GetId(), id);

    // A row of 32 voxels of edge 4 centred on the blast: radius 30 would leave 8 at each end;
    // doubled to 60 only the two end voxels (62 away) stay.
    LandFramePseudoEntity* frame = Solid(32, 1, 1, {4, 4, 4});
    Explode({0, 0, 0}, 30.0f);
    for (uint32_t x = 0; x < 32; ++x)
        EXPECT_EQ(Present(frame, x, 0, 0), x == 0 || x == 31) << x;
    EXPECT_EQ(DataFloat("Explosion.LandDamageRadius"), 30.0f);
    EXPECT_EQ(frame->GetFrame()->m_SolidVoxelCount, 2);
}

TEST_F(LandExplosion, AScaledFrameLosesAnEllipsoidAndTheSphereItselfStays)
{
    // Scale (2, 1, 1), R = 4: within 2 voxels along x, 4 along y and z.
    LandFramePseudoEntity* frame = Solid(16, 16, 16, {2, 1, 1});
    Explode({0, 0, 0}, 4.0f);
    uint32_t removed = 0;
    for (uint32_t z = 0; z < 16; ++z)
        for (uint32_t x = 0; x < 16; ++x)
            for (uint32_t y = 0; y < 16; ++y) {
                const XVector3 e = Centre(frame, x, y, z);
                const float d = (e.x / 2) * (e.x / 2) + (e.y / 4) * (e.y / 4) + (e.z / 4) * (e.z / 4);
                EXPECT_EQ(Present(frame, x, y, z), !(d < 1.0f)) << x << "," << y << "," << z;
                removed += d < 1.0f ? 1 : 0;
                EXPECT_EQ(IsVoxelPresent(VoxelId(frame->GetBaseVoxelId() + y + 16 * (x + 16 * z))), !(d < 1.0f));
            }
    EXPECT_GT(removed, 0u);
    EXPECT_EQ(frame->GetFrame()->m_SolidVoxelCount, 16 * 16 * 16 - removed);
    EXPECT_EQ(GetLandscapeState().LandRemaining[0], 16 * 16 * 16 - removed);
    // Along x a centre 1.5 away goes and one 2.5 away stays; along y 3.5 goes.
    EXPECT_FALSE(Present(frame, 9, 8, 8));
    EXPECT_TRUE(Present(frame, 10, 8, 8));
    EXPECT_FALSE(Present(frame, 8, 11, 8));

    // A centre at scaled distance exactly 1 stays: R = 2 around the centre of voxel (4, 4, 4).
    m_Land->ClearLand();
    LandFramePseudoEntity* cube = Solid(9, 9, 9);
    XVector3 at;
    at.TransformPoint(Centre(cube, 4, 4, 4), cube->GetTransform());
    Explode(at, 2.0f);
    EXPECT_FALSE(Present(cube, 4, 4, 4));
    EXPECT_FALSE(Present(cube, 5, 4, 4));
    EXPECT_TRUE(Present(cube, 6, 4, 4));
    EXPECT_TRUE(Present(cube, 4, 2, 4));
    EXPECT_TRUE(Present(cube, 4, 4, 6));
}

TEST_F(LandExplosion, EverySecondRemovedVoxelThrowsALumpTexturedByItsOffsetInTheChunk)
{
    // A column of five voxels at x = 8 (chunk 1, offset 1): removed from y = 0 up.
    ZefPtr<LandFrameStore> store = MakeStore("Column", 9, 5, 1);
    for (uint32_t y = 0; y < 5; ++y)
        store->m_Voxels.Edit(45)[y + 5 * 8] = SolidVoxel(3);
    LandFramePseudoEntity* frame = BuildFrame(store.Get());
    XVector3 middle;
    middle.TransformPoint(Centre(frame, 8, 2, 0), frame->GetTransform());
    const XVector3 at = middle + XVector3{0, 0, 0.25f};
    Explode(at, 3.0f, {0, 0, 1});
    ASSERT_EQ(m_Debris.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        XVector3 p;
        p.TransformPoint(Centre(frame, 8, uint32_t(2 * i), 0), frame->GetTransform());
        EXPECT_EQ(m_Debris[i].Position, p) << i;
        // Offsets in the chunk (1 + y + 0), not the frame's x of 8: material 3 x 6 + variant.
        EXPECT_EQ(m_Debris[i].Texture, 3u * 6 + (1 + 2 * i) % 3) << i;
        EXPECT_TRUE(m_Debris[i].Smooth);
    }
    // Outwards, faster near the centre, bent along the shot's direction.
    const float d2 = 4.0625f, speed = (1.5f - d2 / 9.0f) * 0.07f / std::sqrt(d2);
    const float k = -0.25f * speed;
    EXPECT_NEAR(m_Debris[0].Velocity.y, -2.0f * speed, 1e-6f);
    EXPECT_NEAR(m_Debris[0].Velocity.z, k + (0.09f - 5.0f * k), 1e-6f);
    EXPECT_NEAR(m_Debris[0].Velocity.x, 0.0f, 1e-6f);

    // A voxel whose centre is the epicentre throws nothing, but its turn passes.
    m_Debris.clear();
    m_Land->ClearLand();
    frame = BuildFrame(store.Get());
    Explode(middle, 3.0f);
    ASSERT_EQ(m_Debris.size(), 2u);
    EXPECT_LT(m_Debris[0].Position.y, m_Debris[1].Position.y);

    // The single-voxel removal takes the frame's coordinates instead: (8 + y) mod 3.
    m_Debris.clear();
    ZefPtr<LandFrameStore> again = MakeStore("Column", 9, 5, 1);
    again->m_Voxels.Edit(45)[1 + 5 * 8] = SolidVoxel(3);
    m_Land->ClearLand();
    LandFramePseudoEntity* single = BuildFrame(again.Get());
    ASSERT_TRUE(single->ClearVoxel(VoxelId(single->GetBaseVoxelId() + 1 + 5 * 8)));
    ASSERT_EQ(m_Debris.size(), 1u);
    EXPECT_EQ(m_Debris[0].Texture, 3u * 6 + (8 + 1) % 3);

    // An invisible frame throws nothing.
    m_Debris.clear();
    ZefPtr<LandFrameStore> hidden = MakeStore("Hidden", 4, 4, 4, SolidVoxel(1));
    hidden->m_Visible = false;
    m_Land->ClearLand();
    BuildFrame(hidden.Get());
    Explode({0, 0, 0}, 3.0f);
    EXPECT_TRUE(m_Debris.empty());
    EXPECT_EQ(DataInt("Land.Changed"), 1);
}

// A blast whose direction is no number, infinite or far past a unit still throws every lump it
// throws on a finite flight: such a direction biases nothing, or only as a unit would.
TEST_F(LandExplosion, DebrisFromAHostileBlastDirectionFliesFinitely)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    struct Case
    {
        const char* Name;
        XVector3 Direction;
    };
    const Case cases[] = {
        {"no number", {nan, 0, 0}},
        {"infinite", {0, inf, 0}},
        {"minus infinite", {-inf, -inf, 0}},
        {"1e30 along z", {0, 0, 1e30f}},
        {"1e30 everywhere", {1e30f, 1e30f, 1e30f}},
        {"largest float", {big, big, 0}},
        {"just past a unit", {0, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Debris.clear();
        m_Land->ClearLand();
        Solid(8, 8, 8);
        Explode({0, 0, 0}, 6.0f, c.Direction);
        ASSERT_FALSE(m_Debris.empty());
        for (const auto& lump : m_Debris) {
            ASSERT_TRUE(std::isfinite(lump.Velocity.x) && std::isfinite(lump.Velocity.y) &&
                        std::isfinite(lump.Velocity.z));
            // The outward part is at most 0.105 and a unit bias adds at most 0.09 + 4 x 0.105.
            EXPECT_LT(lump.Velocity.LengthSquared(), 1.0f);
        }
    }
    // A unit direction biases the lumps as before.
    m_Debris.clear();
    m_Land->ClearLand();
    Solid(8, 8, 8);
    Explode({0, 0, 0}, 6.0f, {0, 0, 1});
    const std::vector<ThrownDebris> unit = m_Debris;
    m_Debris.clear();
    m_Land->ClearLand();
    Solid(8, 8, 8);
    Explode({0, 0, 0}, 6.0f, {0, 0, 1e30f});
    ASSERT_EQ(m_Debris.size(), unit.size());
    for (size_t i = 0; i < unit.size(); ++i)
        EXPECT_EQ(m_Debris[i].Velocity, unit[i].Velocity) << i;
}

TEST_F(LandExplosion, CarvingKeepsTheCornerMasksAndQueuesEachTouchedChunkOnce)
{
    LandFramePseudoEntity* frame = Solid(21, 14, 14);
    XVector3 at;
    at.TransformPoint(Centre(frame, 6, 6, 6), frame->GetTransform());
    Explode(at, 1.5f);
    // The removed voxels touch the far faces of chunk (0, 0, 0) and reach chunk 1 along each axis.
    PC_LandFrame& f = *frame->GetFrame();
    MFieldArray<uint8_t> fresh;
    LandFrame::BuildCornerUsageCache(f.m_BitArray, fresh, f.m_XSize, f.m_YSize, f.m_ZSize);
    ASSERT_EQ(fresh.GetCount(), f.m_CornerUsageCache.GetCount());
    EXPECT_EQ(std::memcmp(fresh.GetData(), f.m_CornerUsageCache.GetData(), fresh.GetCount()), 0);
    std::vector<uint32_t> queued;
    for (const auto& entry : m_Builder->m_Rebuilds) {
        const PC_LandChunk* c = entry.Chunk;
        queued.push_back(c->m_BaseX / 7 * 100 + c->m_BaseY / 7 * 10 + c->m_BaseZ / 7);
        EXPECT_NE(c->m_Flags & kChunkChanged, 0);
    }
    // Child order (z outermost, then x, then y), each chunk once: the eight of the 2 x 2 x 2 block.
    EXPECT_EQ(queued, (std::vector<uint32_t>{0, 10, 100, 110, 1, 11, 101, 111}));
    EXPECT_EQ(DataInt("Land.Changed"), 1);
    ASSERT_EQ(m_World.m_Carved.size(), 1u);
    EXPECT_EQ(m_World.m_Carved[0], 0);
    ASSERT_EQ(m_Sounds.m_Sounds.size(), 1u);
    EXPECT_EQ(m_Sounds.m_Sounds[0].Name, "Debris");
    EXPECT_EQ(m_Sounds.m_Sounds[0].Position, at);
    EXPECT_EQ(m_Sounds.m_Sounds[0].Volume, 1.0f);
    ASSERT_EQ(m_NewShapes.size(), 1u);
    EXPECT_EQ(m_NewShapes[0].first, at);
    EXPECT_EQ(m_NewShapes[0].second, 1.5f);
}

TEST_F(LandExplosion, ACarvedChunkRelightsWhatItShadedAndMarksTheHeightmapUnderIt)
{
    HeightmapLogicEntity* heightmap = AddHeightmap();
    ZefPtr<LandFrameStore> low = MakeStore("Low", 2, 2, 2, SolidVoxel(1));
    ZefPtr<LandFrameStore> top = MakeStore("Top", 2, 2, 2, SolidVoxel(2));
    top->m_Position = {0, 100, 0};
    Build(MakeRoot("", {low.Get(), top.Get()}).Get());
    m_Builder->Reset();
    const uint32_t coverage = Frame(1)->GetChunk(0u)->m_HeightmapShadowCoverage;
    ASSERT_NE(coverage, 0u);
    XVector3 at;
    at.TransformPoint(Centre(Frame(1), 0, 0, 0), Frame(1)->GetTransform());
    Explode(at, 0.5f);
    EXPECT_EQ(Frame(1)->GetFrame()->m_SolidVoxelCount, 7);
    // The low frame's chunk lay in the carved chunk's shadow: it is relit, not rebuilt.
    ASSERT_EQ(m_Builder->m_Relights.size(), 1u);
    EXPECT_EQ(m_Builder->m_Relights[0].Chunk, Frame(0)->GetChunk(0u));
    ASSERT_EQ(m_Builder->m_Rebuilds.size(), 1u);
    EXPECT_EQ(m_Builder->m_Rebuilds[0].Chunk, Frame(1)->GetChunk(0u));
    // The heightmap cells the chunk may shade are marked for relighting, and no others.
    const uint32_t firstColumn = coverage & 0xFF, firstRow = (coverage >> 8) & 0xFF,
                   lastColumn = (coverage >> 16) & 0xFF, lastRow = coverage >> 24;
    uint32_t marked = 0, outside = 0;
    for (uint32_t j = 0; j < 100; ++j)
        for (uint32_t i = 0; i < 100; ++i)
            if (heightmap->IsMarkedChanged(i, j)) {
                ++marked;
                outside += i < firstColumn || i > lastColumn || j < firstRow || j > lastRow;
            }
    EXPECT_EQ(marked, (lastColumn - firstColumn + 1) * (lastRow - firstRow + 1));
    EXPECT_EQ(outside, 0u);
}

TEST_F(LandExplosion, PermanentIndestructibleAndEmptyBlastsChangeNoLand)
{
    LandFramePseudoEntity* rock = Solid(4, 4, 4, {1, 1, 1}, "PERM Rock");
    Explode({0, 0, 0}, 3.0f);
    EXPECT_EQ(DataInt("Explosion.HitIndestructible"), 1);
    EXPECT_EQ(rock->GetFrame()->m_SolidVoxelCount, 64);
    EXPECT_EQ(DataInt("Land.Changed"), 0);
    EXPECT_TRUE(m_NewShapes.empty());
    EXPECT_TRUE(m_Sounds.m_Sounds.empty());

    m_Land->ClearLand();
    LandFramePseudoEntity* soft = Solid(4, 4, 4);
    (void)ZNSetDataInt("Land.Indestructable", 1);
    Explode({0, 0, 0}, 3.0f);
    EXPECT_EQ(soft->GetFrame()->m_SolidVoxelCount, 64);
    (void)ZNSetDataInt("Land.Indestructable", 0);

    // Far away, of no size, or from nowhere: nothing, and no sound or new shape.
    Explode({500, 0, 0}, 3.0f);
    Explode({0, 0, 0}, 0.0f);
    Explode({0, 0, 0}, -4.0f);
    Explode({NAN, 0, 0}, 3.0f);
    Explode({0, 0, 0}, INFINITY);
    EXPECT_EQ(soft->GetFrame()->m_SolidVoxelCount, 64);
    EXPECT_TRUE(m_NewShapes.empty());
    EXPECT_TRUE(m_Sounds.m_Sounds.empty());
    EXPECT_EQ(DataInt("Land.Changed"), 0);
}

TEST_F(LandExplosion, MortalDecorationsInReachGoEvenWhenNoLandDoes)
{
    ZefPtr<LandFrameStore> store = MakeStore("Shed", 2, 2, 2, SolidVoxel(1));
    for (const char* name : {"MORTAL a", "MORTAL b", "MORTAL c"}) {
        ZefPtr<DetailEntityStore> d(static_cast<DetailEntityStore*>(DetailEntityStore::sClass.CreateInstance()));
        d->m_Name = name;
        d->m_Scale = {1, 1, 1};
        d->m_Position = {name[7] == 'c' ? 400.0f : 100.0f, 0, 0};
        (void)store->m_Details.Append(d.Get());
    }
    BuildFrame(store.Get());
    ASSERT_EQ(GetLandscapeState().MortalDetails.size(), 3u);
    Explode({101, 0, 0}, 5.0f);
    ASSERT_EQ(GetLandscapeState().MortalDetails.size(), 1u);
    EXPECT_STREQ(GetLandscapeState().MortalDetails[0]->GetName().c_str(), "MORTAL c");
    EXPECT_TRUE(m_NewShapes.empty());
}

TEST_F(LandExplosion, ARecordOfAnotherKindUnderTheNameIsRefused)
{
    LandFramePseudoEntity* frame = Solid(4, 4, 4);
    uint16_t id = 0;
    ASSERT_TRUE(GetLandMessageId(gMsgExplosion, &id));
    IntMessage wrong(id, 5);
    ZefResetWrongMessageKindReports();
    EXPECT_EQ(MessageRegistrationService::SendMessage(&wrong), S_OK);
    EXPECT_EQ(frame->GetFrame()->m_SolidVoxelCount, 64);
    EXPECT_EQ(ZefWrongMessageKindReports(), 1u); // the refusal is logged
}

} // namespace
