#include "code/brantle/land/LandShadowPairs.h"

#include <algorithm>
#include <cmath>

namespace {

// Spheres this far out, this large, or not finite skip the grid and are tested against every
// other sphere: the grid's rounding margins hold only for ordinary land coordinates.
constexpr float kGridLimit = 1.0e7f;
// A sphere whose square covers more cells than this is tested against every other sphere too.
constexpr int64_t kMaxCellsPerSphere = 64;

uint64_t CellKey(int64_t i, int64_t j)
{
    return (uint64_t(i + (int64_t(1) << 31)) << 32) | uint64_t(j + (int64_t(1) << 31));
}

// A sphere's square in cells, both ends included; cells lie well inside 32 bits for spheres that
// fit the grid (at most kGridLimit out, cells at least 2 wide).
struct CellSquare
{
    int32_t I0 = 0, J0 = 0, I1 = -1, J1 = -1;

    bool Meets(const CellSquare& o) const { return I0 <= o.I1 && o.I0 <= I1 && J0 <= o.J1 && o.J0 <= J1; }
};

// One sphere in one bucket, with its square, so that a caster's walk over its buckets reads one
// array in order.
struct BucketEntry
{
    uint32_t Sphere;
    CellSquare Square;
};

// Storage kept from one build to the next: the lists are rebuilt whole after every land build, and
// fresh pages for every table cost more than the pass itself on a large land.
struct ShadowListScratch
{
    std::vector<CellSquare> Squares;
    std::vector<uint8_t> Fits;
    std::vector<float> Widths;
    std::vector<uint32_t> BucketStart;          // per bucket, + 1: where its entries start in Entries
    std::vector<BucketEntry> Entries;           // the spheres of every bucket
    std::vector<uint32_t> Outside;              // spheres every caster tests
    std::vector<uint32_t> Shaded;               // one caster's shaded spheres, before they are sorted
    std::vector<std::vector<uint32_t>> Sharing; // spheres by the point light they carry
};

ShadowListScratch& GetShadowListScratch()
{
    static thread_local ShadowListScratch scratch;
    return scratch;
}

bool Finite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool FitsGrid(const ShadowSphere& s)
{
    return Finite(s.Centre) && std::isfinite(s.Radius) && std::fabs(s.Centre.x) < kGridLimit &&
           std::fabs(s.Centre.y) < kGridLimit && std::fabs(s.Centre.z) < kGridLimit && std::fabs(s.Radius) < kGridLimit;
}

// The spheres across the light: each sphere's square on the plane at right angles to the light,
// widened so that every pair the sun test can pass (rounding included) has squares that meet. The
// cells are hashed into buckets (at least as many as the squares' cells) laid out in one array, so
// that building it and walking a sphere's neighbours cost about the same for any land size. A
// pair of meeting squares is met once, in the lowest cell the two share; entries of other cells
// that share a bucket are passed over.
class AcrossLightGrid
{
public:
    // With useGrid false every sphere is kept out of the grid.
    AcrossLightGrid(const std::vector<ShadowSphere>& spheres, const XVector3& light, bool useGrid,
                    ShadowListScratch& scratch)
        : m_Squares(scratch.Squares), m_Fits(scratch.Fits), m_BucketStart(scratch.BucketStart),
          m_Entries(scratch.Entries)
    {
        const uint32_t n = uint32_t(spheres.size());
        m_Squares.assign(n, CellSquare());
        m_Fits.assign(n, 0);
        m_BucketStart.clear();
        m_Entries.clear();
        if (!useGrid)
            return;
        XVector3 u = std::fabs(light.x) < 0.6f ? XVector3{1.0f, 0.0f, 0.0f} : XVector3{0.0f, 1.0f, 0.0f};
        u = u - light * XVector3::Dot(u, light);
        u.Normalise();
        const XVector3 v = XVector3::Cross(light, u);

        float maxAbs = 0.0f;
        for (uint32_t i = 0; i < n; ++i) {
            const ShadowSphere& s = spheres[i];
            m_Fits[i] = FitsGrid(s) ? 1 : 0;
            if (m_Fits[i] != 0)
                maxAbs = std::max({maxAbs, std::fabs(s.Centre.x), std::fabs(s.Centre.y), std::fabs(s.Centre.z)});
        }
        // The sun test passes a pair whose axes lie up to about 1.002 (rx + ry) + 1.1 apart once its
        // float rounding is counted (its pairs lie within rx + ry + 1000 along the light).
        const float slack = 1.0f + 1.0e-5f * maxAbs;

        std::vector<float>& widths = scratch.Widths;
        widths.clear();
        for (uint32_t i = 0; i < n; ++i)
            if (m_Fits[i] != 0)
                widths.push_back(2.0f * Reach(spheres[i], slack));
        if (widths.empty())
            return;
        std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
        const double cellSize = double(widths[widths.size() / 2]);

        uint64_t cells = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (m_Fits[i] == 0)
                continue;
            const float U = XVector3::Dot(u, spheres[i].Centre), V = XVector3::Dot(v, spheres[i].Centre);
            const float reach = Reach(spheres[i], slack);
            const auto cell = [cellSize](float p) { return int32_t(std::floor(double(p) / cellSize)); };
            const CellSquare sq = {cell(U - reach), cell(V - reach), cell(U + reach), cell(V + reach)};
            const int64_t covered = (int64_t(sq.I1) - sq.I0 + 1) * (int64_t(sq.J1) - sq.J0 + 1);
            if (covered > kMaxCellsPerSphere) {
                m_Fits[i] = 0;
                continue;
            }
            m_Squares[i] = sq;
            cells += uint64_t(covered);
        }
        m_BucketBits = 4;
        while ((uint64_t(1) << m_BucketBits) < cells)
            ++m_BucketBits;
        const uint32_t buckets = uint32_t(1) << m_BucketBits;
        // Counted, then placed.
        m_BucketStart.assign(buckets + 1, 0);
        ForEachCell([this](uint32_t bucket, uint32_t) { ++m_BucketStart[bucket + 1]; });
        for (uint32_t b = 0; b < buckets; ++b)
            m_BucketStart[b + 1] += m_BucketStart[b];
        m_Entries.resize(m_BucketStart[buckets]);
        ForEachCell([this](uint32_t bucket, uint32_t sphere) {
            m_Entries[m_BucketStart[bucket]++] = {sphere, m_Squares[sphere]};
        });
        // Placing moved every start to its bucket's end, the next one's start.
        for (uint32_t b = buckets; b > 0; --b)
            m_BucketStart[b] = m_BucketStart[b - 1];
        m_BucketStart[0] = 0;
    }

    // Whether the sphere is kept out of the grid (it meets every other sphere's test).
    bool Outside(uint32_t i) const { return m_Fits[i] == 0; }
    // Whether the squares of two spheres in the grid meet.
    bool Meet(uint32_t i, uint32_t j) const { return m_Squares[i].Meets(m_Squares[j]); }

    // Calls visit(j) once for every sphere j in the grid whose square meets sphere i's (i included).
    template <typename Visit> void ForEachNeighbour(uint32_t i, Visit visit) const
    {
        const CellSquare& sq = m_Squares[i];
        for (int32_t a = sq.I0; a <= sq.I1; ++a)
            for (int32_t b = sq.J0; b <= sq.J1; ++b) {
                const uint32_t bucket = Bucket(a, b);
                for (uint32_t e = m_BucketStart[bucket]; e < m_BucketStart[bucket + 1]; ++e) {
                    const CellSquare& o = m_Entries[e].Square;
                    // In this cell (not another of the bucket), and this the lowest cell shared.
                    if (a == std::max(sq.I0, o.I0) && b == std::max(sq.J0, o.J0) && a <= o.I1 && b <= o.J1)
                        visit(m_Entries[e].Sphere);
                }
            }
    }

private:
    static float Reach(const ShadowSphere& s, float slack) { return 1.01f * std::fabs(s.Radius) + slack; }

    uint32_t Bucket(int64_t a, int64_t b) const
    {
        return uint32_t((CellKey(a, b) * 0x9E3779B97F4A7C15ull) >> (64 - m_BucketBits));
    }

    template <typename Visit> void ForEachCell(Visit visit) const
    {
        for (uint32_t i = 0; i < uint32_t(m_Squares.size()); ++i) {
            if (m_Fits[i] == 0)
                continue;
            const CellSquare& sq = m_Squares[i];
            for (int32_t a = sq.I0; a <= sq.I1; ++a)
                for (int32_t b = sq.J0; b <= sq.J1; ++b)
                    visit(Bucket(a, b), i);
        }
    }

    std::vector<CellSquare>& m_Squares;
    std::vector<uint8_t>& m_Fits;
    std::vector<uint32_t>& m_BucketStart;
    std::vector<BucketEntry>& m_Entries;
    uint32_t m_BucketBits = 4;
};

} // namespace

bool SphereShades(const ShadowSphere& x, const ShadowSphere& y, const XVector3& light)
{
    const XVector3 d = x.Centre - y.Centre;
    const float s = XVector3::Dot(light, d);
    const float f = x.Radius + y.Radius;
    const bool towardLight = x.Frame == y.Frame ? s > 0.0f : s > -f;
    if (s < f + 1000.0f && towardLight && d.LengthSquared() - s * s < f * f)
        return true;
    if (!x.HasLight || !y.HasLight || x.LightIndex != y.LightIndex)
        return false;
    const float dx = std::sqrt(x.Centre.DistanceSquared(x.Light));
    const float dy = std::sqrt(y.Centre.DistanceSquared(x.Light));
    if (dx == 0.0f)
        return true;
    if (!(dx < dy + f))
        return false;
    const float k = dy / dx;
    const XVector3 carried = x.Light + (x.Centre - x.Light) * k;
    const float reach = x.Radius * k + y.Radius;
    return carried.DistanceSquared(y.Centre) < reach * reach;
}

bool ListShadedSpheres(const std::vector<ShadowSphere>& spheres, const XVector3& light, uint32_t maxEntries,
                       std::vector<uint32_t>& listStart, std::vector<uint16_t>& list)
{
    const uint32_t n = uint32_t(spheres.size());
    listStart.assign(n + 1, 0);
    list.clear();

    // A light that is not a unit vector voids the grid's margins: every pair is tested then.
    const float length2 = light.LengthSquared();
    const bool useGrid = std::isfinite(length2) && std::fabs(length2 - 1.0f) < 1.0e-3f;
    ShadowListScratch& scratch = GetShadowListScratch();
    std::vector<std::vector<uint32_t>>& sharing = scratch.Sharing;
    sharing.resize(256);
    for (std::vector<uint32_t>& group : sharing)
        group.clear();
    for (uint32_t i = 0; i < n; ++i)
        if (spheres[i].HasLight)
            sharing[spheres[i].LightIndex].push_back(i);
    const AcrossLightGrid grid(spheres, light, useGrid, scratch);
    std::vector<uint32_t>& outside = scratch.Outside;
    outside.clear();
    for (uint32_t i = 0; i < n; ++i)
        if (grid.Outside(i))
            outside.push_back(i);

    // Every candidate is tested once: the grid's neighbours, the spheres kept out of it, and the
    // spheres sharing the caster's point light that the grid does not give.
    std::vector<uint32_t>& shaded = scratch.Shaded;
    bool cut = false;
    for (uint32_t x = 0; x < n; ++x) {
        listStart[x] = uint32_t(list.size());
        if (!spheres[x].CastsShadows || cut)
            continue;
        shaded.clear();
        const auto test = [&](uint32_t y) {
            if (y != x && SphereShades(spheres[x], spheres[y], light))
                shaded.push_back(y);
        };
        if (grid.Outside(x)) {
            for (uint32_t y = 0; y < n; ++y)
                test(y);
        } else {
            grid.ForEachNeighbour(x, test);
            for (uint32_t y : outside)
                test(y);
            if (spheres[x].HasLight)
                for (uint32_t y : sharing[spheres[x].LightIndex])
                    if (!grid.Outside(y) && !grid.Meet(x, y))
                        test(y);
            std::sort(shaded.begin(), shaded.end());
        }
        for (uint32_t y : shaded) {
            if (list.size() == maxEntries) {
                cut = true;
                break;
            }
            list.push_back(uint16_t(y));
        }
    }
    listStart[n] = uint32_t(list.size());
    return !cut;
}
