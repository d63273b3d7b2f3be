// The collision table's grid against the plain scan of the whole table: random tables of many
// spheres (small and large, near and far, moved, resized, recategorised, released and reused),
// every query kind from random starts, and the push-outs that move a query while it is open.
// Each query runs both ways and must give the same objects in the same order with the same hit
// times, contacts and flags, bit for bit.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "tests/code/brantle/land/GeneratedLand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Hit
{
    uint16_t Index;
    uint32_t Step;
    uint32_t TimeBits;
    uint8_t EndsInside;
    uint32_t ContactBits[3];
    bool operator==(const Hit& o) const
    {
        return Index == o.Index && Step == o.Step && TimeBits == o.TimeBits && EndsInside == o.EndsInside &&
               std::memcmp(ContactBits, o.ContactBits, sizeof(ContactBits)) == 0;
    }
};

uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

// The current query's results, ended.
std::vector<Hit> Drain()
{
    std::vector<Hit> hits;
    for (uint16_t i = CollisionObjectHandle::NextQueryResult(); i != kNoCollisionObject;
         i = CollisionObjectHandle::NextQueryResult()) {
        const CollisionObjectQuery& q = CollisionManagerService::GetQuery();
        const XVector3 contact = CollisionManagerService::GetQueryContactNormal();
        hits.push_back(
            {i, q.HitStep, Bits(q.HitTime), q.EndsInside, {Bits(contact.x), Bits(contact.y), Bits(contact.z)}});
    }
    CollisionObjectHandle::EndQuery();
    return hits;
}

class CollisionGridEquivalence : public ::testing::Test
{
protected:
    CollisionGridEquivalence() { CollisionManagerService::Reset(); }
    ~CollisionGridEquivalence() override
    {
        CollisionManagerService::Reset();
        CollisionManagerService::SetIndexedQueries(true);
    }

    // Runs the query made by begin with the grid and with the scan; both results.
    template <typename Begin> std::pair<std::vector<Hit>, std::vector<Hit>> BothWays(const Begin& begin)
    {
        CollisionManagerService::SetIndexedQueries(true);
        begin();
        std::vector<Hit> indexed = Drain();
        CollisionManagerService::SetIndexedQueries(false);
        begin();
        std::vector<Hit> scanned = Drain();
        CollisionManagerService::SetIndexedQueries(true);
        return {indexed, scanned};
    }

    XVector3 Place(float spread)
    {
        return {m_Random.Uniform(-spread, spread), m_Random.Uniform(-spread / 4, spread / 4),
                m_Random.Uniform(-spread, spread)};
    }
    XVector3 Direction(float speed)
    {
        return {m_Random.Uniform(-speed, speed), m_Random.Uniform(-speed, speed), m_Random.Uniform(-speed, speed)};
    }
    float Radius()
    {
        // Mostly cell-sized or smaller, some far larger than a cell.
        const uint32_t kind = m_Random.Below(10);
        return kind == 0 ? m_Random.Uniform(70, 400) : kind == 1 ? 0.0f : m_Random.Uniform(0.5f, 40);
    }

    GeneratedRandom m_Random{77};
};

TEST_F(CollisionGridEquivalence, EveryQueryKindFindsWhatTheScanFinds)
{
    constexpr uint32_t kCategories[] = {kCollisionGrib,    kCollisionCrate,   kCollisionOilDrum,
                                        kCollisionPayload, kCollisionTrigger, kCollisionLandPiece};
    std::vector<CollisionObjectHandle> live;
    uint64_t hits = 0, queries = 0, mismatches = 0;
    for (int round = 0; round < 60; ++round) {
        // Changes to the table: new spheres, moves (through handles and the record itself),
        // resizes, new categories and owners, releases (whose indexes the next ones reuse).
        const float spread = round % 3 == 0 ? 300.0f : 1500.0f;
        for (int i = 0; i < 40; ++i) {
            CollisionObjectHandle h;
            h.CreateAt(Place(spread), Radius(), kCategories[m_Random.Below(6)], 0);
            h.SetOwner(TaskId(m_Random.Below(20)));
            live.push_back(h);
        }
        for (CollisionObjectHandle& h : live) {
            switch (m_Random.Below(6)) {
            case 0:
                h.SetPosition(h.GetObject().Position + Direction(30));
                break;
            case 1:
                if (CollisionObject* o = CollisionManagerService::EditObject(h.GetIndex()))
                    o->Position = Place(spread);
                break;
            case 2:
                h.SetRadius(Radius());
                break;
            case 3:
                h.SetCategory(kCategories[m_Random.Below(6)]);
                break;
            default:
                break;
            }
        }
        for (int i = 0; i < 25 && !live.empty(); ++i) {
            const size_t which = m_Random.Below(uint32_t(live.size()));
            live[which].Release();
            live.erase(live.begin() + std::ptrdiff_t(which));
        }
        for (int query = 0; query < 150; ++query) {
            const uint32_t mask =
                m_Random.Below(4) == 0 ? 0xFFFFFFFFu : kCategories[m_Random.Below(6)] | kCollisionGrib;
            // Starts near a sphere more often than not, so that queries meet things.
            XVector3 start = Place(spread);
            if (!live.empty() && m_Random.Below(3) != 0)
                start = live[m_Random.Below(uint32_t(live.size()))].GetObject().Position + Direction(20);
            const uint32_t limit = m_Random.Below(8) == 0 ? 1 + m_Random.Below(5000) : 20 + m_Random.Below(200);
            XVector3 velocity = Direction(m_Random.Below(5) == 0 ? 0.0f : 2.0f);
            XVector3 acceleration = m_Random.Below(3) == 0 ? XVector3{0, 0, 0} : Direction(0.01f);
            // Some paths along their own acceleration (a straight drop).
            if (m_Random.Below(8) == 0)
                acceleration = velocity * 0.003f;
            const TaskId skip = m_Random.Below(2) == 0 ? kAnyCollisionOwner : TaskId(m_Random.Below(20));
            auto [indexed, scanned] = BothWays([&] {
                CollisionManagerService::BeginPointTrajectoryQuery(start, mask, velocity, acceleration, limit, skip);
            });
            ++queries;
            hits += scanned.size();
            if (!(indexed == scanned) && ++mismatches <= 5)
                ADD_FAILURE() << "round " << round << " query " << query << ": " << indexed.size()
                              << " results through the grid, " << scanned.size() << " by the scan";
            // The handles' own sweeps and overlaps, with a radius.
            if (live.empty())
                continue;
            CollisionObjectHandle& self = live[m_Random.Below(uint32_t(live.size()))];
            self.SetQueryMask(mask);
            auto [sweepIndexed, sweepScanned] = BothWays([&] { self.BeginSweepQuery(velocity, limit); });
            if (!(sweepIndexed == sweepScanned) && ++mismatches <= 5)
                ADD_FAILURE() << "round " << round << " sweep " << query;
            auto [overlapIndexed, overlapScanned] = BothWays([&] { self.BeginOverlapQuery(); });
            if (!(overlapIndexed == overlapScanned) && ++mismatches <= 5)
                ADD_FAILURE() << "round " << round << " overlap " << query;
            hits += sweepScanned.size() + overlapScanned.size();
            queries += 2;
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // The tables were large enough for the grid and the queries met things.
    EXPECT_GT(CollisionManagerService::GetObjectCount(), 500u);
    EXPECT_GT(hits, queries / 2);
}

// A push-out moves its query while the query is open: the grid follows the moved query.
TEST_F(CollisionGridEquivalence, PushOutsThatMoveTheirQueryAgreeWithTheScan)
{
    std::vector<CollisionObjectHandle> spheres;
    for (int i = 0; i < 400; ++i) {
        CollisionObjectHandle h;
        h.CreateAt(Place(400), m_Random.Uniform(2, 30), kCollisionCrate, 0);
        spheres.push_back(h);
    }
    CollisionObjectHandle self;
    self.CreateAt({0, 0, 0}, 5.0f, kCollisionGrib, kCollisionCrate);
    int pushed = 0;
    for (int i = 0; i < 500; ++i) {
        XVector3 position = spheres[m_Random.Below(400)].GetObject().Position + Direction(25);
        const XVector3 fallback = {1, 2, 3};
        XVector3 results[2], normals[2];
        uint16_t first[2];
        bool moved[2];
        for (int way = 0; way < 2; ++way) {
            CollisionManagerService::SetIndexedQueries(way == 0);
            results[way] = position;
            normals[way] = {0, 0, 0};
            moved[way] =
                i % 2 == 0 ? self.PushOutOfObjects(fallback, &results[way], &normals[way], &first[way], true)
                           : self.PushOutOfObjectsVertically(fallback, &results[way], &normals[way], &first[way], true);
        }
        CollisionManagerService::SetIndexedQueries(true);
        pushed += moved[1] ? 1 : 0;
        EXPECT_EQ(moved[0], moved[1]) << i;
        EXPECT_EQ(first[0], first[1]) << i;
        EXPECT_EQ(Bits(results[0].x), Bits(results[1].x)) << i;
        EXPECT_EQ(Bits(results[0].y), Bits(results[1].y)) << i;
        EXPECT_EQ(Bits(results[0].z), Bits(results[1].z)) << i;
        EXPECT_EQ(Bits(normals[0].x), Bits(normals[1].x)) << i;
    }
    EXPECT_GT(pushed, 100);
}

// Paths that graze spheres (passing at their reach, give or take rounding) far from the origin,
// where rounding is coarse, and spheres of no size, which only rounding lets a path meet.
TEST_F(CollisionGridEquivalence, GrazingPathsFarFromTheOriginAgreeWithTheScan)
{
    const XVector3 far = {40000.0f, 3000.0f, -30000.0f};
    std::vector<CollisionObjectHandle> spheres;
    for (int i = 0; i < 300; ++i) {
        CollisionObjectHandle h;
        h.CreateAt(far + Place(600), i % 3 == 0 ? 0.0f : m_Random.Uniform(1, 60), kCollisionCrate, 0);
        spheres.push_back(h);
    }
    uint64_t hits = 0, mismatches = 0;
    for (int i = 0; i < 3000; ++i) {
        const CollisionObject& target = spheres[m_Random.Below(300)].GetObject();
        XVector3 direction = Direction(1.0f);
        if (!(direction.LengthSquared() > 0.01f))
            continue;
        direction.Normalise();
        // A unit vector across the path, and a pass at the sphere's reach scaled by 1 +- 1e-6..1e-2.
        XVector3 across = XVector3::Cross(direction, XVector3{0.3f, 0.9f, 0.1f});
        across.Normalise();
        const float scale = 1.0f + (m_Random.Below(2) == 0 ? -1.0f : 1.0f) * m_Random.Uniform(1e-6f, 1e-2f);
        const float speed = m_Random.Uniform(0.5f, 20.0f);
        const float back = m_Random.Uniform(0.0f, 400.0f);
        const XVector3 start = target.Position + across * (target.Radius * scale) - direction * back;
        const XVector3 velocity = direction * speed;
        const uint32_t limit = uint32_t(back / speed) + m_Random.Below(3);
        const XVector3 acceleration = m_Random.Below(2) == 0 ? XVector3{0, 0, 0} : Direction(1e-4f);
        auto [indexed, scanned] = BothWays([&] {
            CollisionManagerService::BeginPointTrajectoryQuery(start, kCollisionCrate, velocity, acceleration, limit,
                                                               kAnyCollisionOwner);
        });
        hits += scanned.size();
        if (!(indexed == scanned) && ++mismatches <= 5)
            ADD_FAILURE() << "path " << i << ": " << indexed.size() << " results through the grid, " << scanned.size()
                          << " by the scan";
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(hits, 500u);
}

} // namespace
