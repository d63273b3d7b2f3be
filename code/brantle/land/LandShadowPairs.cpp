#include "code/brantle/land/LandShadowPairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// What the pass reads of a sphere for most pairs, in grid order: the sun test's fields, whether it
// casts, and the point light it carries (-1 for none). The light test reads the caller's sphere.
struct PassSphere
{
    XVector3 Centre;
    float Radius;
    uint32_t Frame;
    int16_t Light;
    uint8_t CastsShadows;
};

// Storage kept from one build to the next: the lists are rebuilt whole after every land build, and
// fresh pages for every table cost more than the pass itself on a large land.
struct ShadowListScratch
{
    std::vector<CellSquare> Squares; // by the caller's index
    std::vector<uint8_t> Fits;       // by the caller's index
    std::vector<float> Widths;
    std::vector<uint32_t> BucketStart;          // per bucket, + 1: where its entries start in Entries
    std::vector<uint32_t> Entries;              // the spheres of every bucket (grid order)
    std::vector<uint32_t> Order;                // the caller's index of every sphere, in grid order
    std::vector<uint32_t> Rank;                 // by the caller's index: its place in grid order
    std::vector<PassSphere> Ordered;            // the spheres in grid order
    std::vector<CellSquare> OrderedSquares;     // their squares
    std::vector<uint32_t> Shaded;               // one caster's shaded spheres, before they are sorted
    std::vector<std::vector<uint32_t>> Sharing; // spheres by the point light they carry (grid order)
    std::vector<uint16_t> Found;                // every caster's sorted list, in grid order
    std::vector<uint32_t> FoundStart;           // by the caller's index: where its list starts in Found
    std::vector<uint32_t> FoundCount;           // by the caller's index
};

ShadowListScratch& GetShadowListScratch()
{
    static thread_local ShadowListScratch scratch;
    return scratch;
}

// The sun's part of SphereShades: sphere y meets the cylinder sphere x sweeps away from the light.
bool SunShades(const XVector3& cx, float rx, uint32_t fx, const XVector3& cy, float ry, uint32_t fy,
               const XVector3& light)
{
    const XVector3 d = cx - cy;
    const float s = XVector3::Dot(light, d);
    const float f = rx + ry;
    const bool towardLight = fx == fy ? s > 0.0f : s > -f;
    return s < f + 1000.0f && towardLight && d.LengthSquared() - s * s < f * f;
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
// widened so that every pair the sun test can pass (rounding included) has squares that meet. A
// pair of meeting squares is met once, in the lowest cell the two share.
//
// The cells are laid out in one array: column by column over the squares' bounding range when that
// range is not much larger than the cells the squares cover (an ordinary land), else hashed into
// buckets (at least as many as the squares' cells; entries of other cells that share a bucket are
// passed over). The spheres are then renumbered in the order of their first cells, so that
// casters taken in that order walk neighbouring buckets and read neighbouring spheres: a large
// land's pass then stays in the nearest caches as a small one's does, and its cost grows with the
// spheres and not faster. Spheres kept out of the grid come last in that order.
class AcrossLightGrid
{
public:
    // With useGrid false every sphere is kept out of the grid.
    AcrossLightGrid(const std::vector<ShadowSphere>& spheres, const XVector3& light, bool useGrid,
                    ShadowListScratch& scratch)
        : m_Squares(scratch.OrderedSquares), m_BucketStart(scratch.BucketStart), m_Entries(scratch.Entries),
          m_Order(scratch.Order), m_Rank(scratch.Rank), m_Ordered(scratch.Ordered)
    {
        const uint32_t n = uint32_t(spheres.size());
        std::vector<CellSquare>& squares = scratch.Squares;
        std::vector<uint8_t>& fits = scratch.Fits;
        squares.assign(n, CellSquare());
        fits.assign(n, 0);
        m_BucketStart.clear();
        m_Entries.clear();
        m_Inside = 0;
        if (useGrid)
            PlaceSquares(spheres, light, scratch);
        // The grid order: the spheres that fit by the bucket of their first cell (counted, then
        // placed), then the ones outside.
        m_Order.assign(n, 0);
        uint32_t placed = 0;
        if (m_Buckets > 0) {
            std::vector<uint32_t>& next = m_BucketStart;
            next.assign(size_t(m_Buckets) + 1, 0);
            for (uint32_t i = 0; i < n; ++i)
                if (fits[i] != 0)
                    ++next[Bucket(squares[i].I0, squares[i].J0) + 1];
            for (uint32_t b = 0; b < m_Buckets; ++b)
                next[b + 1] += next[b];
            placed = next[m_Buckets];
            for (uint32_t i = 0; i < n; ++i)
                if (fits[i] != 0)
                    m_Order[next[Bucket(squares[i].I0, squares[i].J0)]++] = i;
        }
        m_Inside = placed;
        for (uint32_t i = 0; i < n; ++i)
            if (fits[i] == 0)
                m_Order[placed++] = i;
        m_Rank.resize(n);
        m_Ordered.resize(n);
        m_Squares.resize(n);
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t i = m_Order[k];
            m_Rank[i] = k;
            const ShadowSphere& sphere = spheres[i];
            m_Ordered[k] = {sphere.Centre, sphere.Radius, sphere.Frame,
                            int16_t(sphere.HasLight ? sphere.LightIndex : -1), uint8_t(sphere.CastsShadows ? 1 : 0)};
            m_Squares[k] = squares[i];
        }
        // The buckets over the spheres in grid order, counted, then placed: neighbouring spheres
        // fill neighbouring buckets.
        if (m_Buckets > 0) {
            m_BucketStart.assign(size_t(m_Buckets) + 1, 0);
            ForEachCell([this](uint32_t bucket, uint32_t) { ++m_BucketStart[bucket + 1]; });
            for (uint32_t b = 0; b < m_Buckets; ++b)
                m_BucketStart[b + 1] += m_BucketStart[b];
            m_Entries.resize(m_BucketStart[m_Buckets]);
            ForEachCell([this](uint32_t bucket, uint32_t k) { m_Entries[m_BucketStart[bucket]++] = k; });
            // Placing moved every start to its bucket's end, the next one's start.
            for (uint32_t b = m_Buckets; b > 0; --b)
                m_BucketStart[b] = m_BucketStart[b - 1];
            m_BucketStart[0] = 0;
        }
    }

    // The spheres in grid order, and the caller's index of each.
    const std::vector<PassSphere>& Spheres() const { return m_Ordered; }
    uint32_t CallerIndex(uint32_t k) const { return m_Order[k]; }
    uint32_t GridIndex(uint32_t i) const { return m_Rank[i]; }
    // The spheres in the grid come first in grid order: 0 .. InsideCount() - 1.
    uint32_t InsideCount() const { return m_Inside; }
    // Whether the sphere (grid order) is kept out of the grid (it meets every other sphere's test).
    bool Outside(uint32_t k) const { return k >= m_Inside; }
    // Whether the squares of two spheres in the grid meet.
    bool Meet(uint32_t i, uint32_t j) const { return m_Squares[i].Meets(m_Squares[j]); }

    // Calls visit(j) once for every sphere j in the grid whose square meets sphere i's (i included).
    template <typename Visit> void ForEachNeighbour(uint32_t i, Visit visit) const
    {
        const CellSquare sq = m_Squares[i];
        const uint32_t* starts = m_BucketStart.data();
        const uint32_t* entries = m_Entries.data();
        const CellSquare* squares = m_Squares.data();
        for (int32_t a = sq.I0; a <= sq.I1; ++a)
            for (int32_t b = sq.J0; b <= sq.J1; ++b) {
                const uint32_t bucket = Bucket(a, b);
                for (uint32_t e = starts[bucket], end = starts[bucket + 1]; e < end; ++e) {
                    const CellSquare& o = squares[entries[e]];
                    // In this cell (not another of the bucket), and this the lowest cell shared.
                    if (a == std::max(sq.I0, o.I0) && b == std::max(sq.J0, o.J0) && a <= o.I1 && b <= o.J1)
                        visit(entries[e]);
                }
            }
    }

private:
    static float Reach(const ShadowSphere& s, float slack) { return 1.01f * std::fabs(s.Radius) + slack; }

    // Squares of the spheres that fit, and the bucket layout; spheres whose square is too large
    // are kept out.
    void PlaceSquares(const std::vector<ShadowSphere>& spheres, const XVector3& light, ShadowListScratch& scratch)
    {
        const uint32_t n = uint32_t(spheres.size());
        std::vector<CellSquare>& squares = scratch.Squares;
        std::vector<uint8_t>& fits = scratch.Fits;
        XVector3 u = std::fabs(light.x) < 0.6f ? XVector3{1.0f, 0.0f, 0.0f} : XVector3{0.0f, 1.0f, 0.0f};
        u = u - light * XVector3::Dot(u, light);
        u.Normalise();
        const XVector3 v = XVector3::Cross(light, u);

        float maxAbs = 0.0f;
        for (uint32_t i = 0; i < n; ++i) {
            const ShadowSphere& s = spheres[i];
            fits[i] = FitsGrid(s) ? 1 : 0;
            if (fits[i] != 0)
                maxAbs = std::max({maxAbs, std::fabs(s.Centre.x), std::fabs(s.Centre.y), std::fabs(s.Centre.z)});
        }
        // The sun test passes a pair whose axes lie up to about 1.002 (rx + ry) + 1.1 apart once its
        // float rounding is counted (its pairs lie within rx + ry + 1000 along the light).
        const float slack = 1.0f + 1.0e-5f * maxAbs;

        std::vector<float>& widths = scratch.Widths;
        widths.clear();
        for (uint32_t i = 0; i < n; ++i)
            if (fits[i] != 0)
                widths.push_back(2.0f * Reach(spheres[i], slack));
        if (widths.empty())
            return;
        std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
        const double cellSize = double(widths[widths.size() / 2]);

        uint64_t cells = 0;
        int64_t lowI = INT64_MAX, lowJ = INT64_MAX, highI = INT64_MIN, highJ = INT64_MIN;
        for (uint32_t i = 0; i < n; ++i) {
            if (fits[i] == 0)
                continue;
            const float U = XVector3::Dot(u, spheres[i].Centre), V = XVector3::Dot(v, spheres[i].Centre);
            const float reach = Reach(spheres[i], slack);
            const auto cell = [cellSize](float p) { return int32_t(std::floor(double(p) / cellSize)); };
            const CellSquare sq = {cell(U - reach), cell(V - reach), cell(U + reach), cell(V + reach)};
            const int64_t covered = (int64_t(sq.I1) - sq.I0 + 1) * (int64_t(sq.J1) - sq.J0 + 1);
            if (covered > kMaxCellsPerSphere) {
                fits[i] = 0;
                continue;
            }
            squares[i] = sq;
            cells += uint64_t(covered);
            lowI = std::min<int64_t>(lowI, sq.I0);
            lowJ = std::min<int64_t>(lowJ, sq.J0);
            highI = std::max<int64_t>(highI, sq.I1);
            highJ = std::max<int64_t>(highJ, sq.J1);
        }
        if (cells == 0)
            return;
        uint32_t bits = 4;
        while ((uint64_t(1) << bits) < cells)
            ++bits;
        // Column by column when that takes at most twice the hashed buckets.
        const uint64_t columns = uint64_t(highI - lowI + 1), rows = uint64_t(highJ - lowJ + 1);
        if (columns * rows <= (uint64_t(2) << bits)) {
            m_Dense = true;
            m_LowI = int32_t(lowI);
            m_LowJ = int32_t(lowJ);
            m_Rows = uint32_t(rows);
            m_Buckets = uint32_t(columns * rows);
        } else {
            m_Dense = false;
            m_BucketBits = bits;
            m_Buckets = uint32_t(1) << bits;
        }
    }

    uint32_t Bucket(int32_t a, int32_t b) const
    {
        if (m_Dense)
            return uint32_t(a - m_LowI) * m_Rows + uint32_t(b - m_LowJ);
        return uint32_t((CellKey(a, b) * 0x9E3779B97F4A7C15ull) >> (64 - m_BucketBits));
    }

    // Every cell of every sphere in the grid (grid order).
    template <typename Visit> void ForEachCell(Visit visit) const
    {
        for (uint32_t i = 0; i < m_Inside; ++i) {
            const CellSquare& sq = m_Squares[i];
            for (int32_t a = sq.I0; a <= sq.I1; ++a)
                for (int32_t b = sq.J0; b <= sq.J1; ++b)
                    visit(Bucket(a, b), i);
        }
    }

    std::vector<CellSquare>& m_Squares;
    std::vector<uint32_t>& m_BucketStart;
    std::vector<uint32_t>& m_Entries;
    std::vector<uint32_t>& m_Order;
    std::vector<uint32_t>& m_Rank;
    std::vector<PassSphere>& m_Ordered;
    uint32_t m_Inside = 0;
    uint32_t m_Buckets = 0;
    bool m_Dense = false;
    int32_t m_LowI = 0, m_LowJ = 0;
    uint32_t m_Rows = 0;
    uint32_t m_BucketBits = 4;
};

} // namespace

bool SphereShades(const ShadowSphere& x, const ShadowSphere& y, const XVector3& light)
{
    if (SunShades(x.Centre, x.Radius, x.Frame, y.Centre, y.Radius, y.Frame, light))
        return true;
    const float f = x.Radius + y.Radius;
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
    const AcrossLightGrid grid(spheres, light, useGrid, scratch);
    const PassSphere* ordered = grid.Spheres().data();
    const uint32_t inside = grid.InsideCount();
    std::vector<std::vector<uint32_t>>& sharing = scratch.Sharing;
    sharing.resize(256);
    for (std::vector<uint32_t>& group : sharing)
        group.clear();
    for (uint32_t k = 0; k < n; ++k)
        if (ordered[k].Light >= 0)
            sharing[uint32_t(ordered[k].Light)].push_back(k);

    // One caster's list (the caster in grid order), as the caller's indexes in ascending order.
    // Every candidate is tested once: the grid's neighbours, the spheres kept out of it, and the
    // spheres sharing the caster's point light that the grid does not give.
    std::vector<uint32_t>& shaded = scratch.Shaded;
    const auto listOf = [&](uint32_t k) {
        shaded.clear();
        const PassSphere& caster = ordered[k];
        const auto test = [&](uint32_t y) {
            if (y == k)
                return;
            const PassSphere& other = ordered[y];
            // Spheres that share no point light meet by the sun alone.
            const bool shades = caster.Light < 0 || caster.Light != other.Light
                                    ? SunShades(caster.Centre, caster.Radius, caster.Frame, other.Centre, other.Radius,
                                                other.Frame, light)
                                    : SphereShades(spheres[grid.CallerIndex(k)], spheres[grid.CallerIndex(y)], light);
            if (shades)
                shaded.push_back(grid.CallerIndex(y));
        };
        if (grid.Outside(k)) {
            for (uint32_t y = 0; y < n; ++y)
                test(y);
        } else {
            grid.ForEachNeighbour(k, test);
            for (uint32_t y = inside; y < n; ++y)
                test(y);
            if (caster.Light >= 0)
                for (uint32_t y : sharing[uint32_t(caster.Light)])
                    if (!grid.Outside(y) && !grid.Meet(k, y))
                        test(y);
        }
        std::sort(shaded.begin(), shaded.end());
    };

    // The casters in grid order, each list kept aside, then laid out in the caller's order.
    std::vector<uint16_t>& found = scratch.Found;
    std::vector<uint32_t>& foundStart = scratch.FoundStart;
    std::vector<uint32_t>& foundCount = scratch.FoundCount;
    found.clear();
    foundStart.assign(n, 0);
    foundCount.assign(n, 0);
    bool whole = true;
    for (uint32_t k = 0; k < n && whole; ++k) {
        if (ordered[k].CastsShadows == 0)
            continue;
        listOf(k);
        if (found.size() + shaded.size() > maxEntries) {
            whole = false;
            break;
        }
        const uint32_t x = grid.CallerIndex(k);
        foundStart[x] = uint32_t(found.size());
        foundCount[x] = uint32_t(shaded.size());
        for (uint32_t y : shaded)
            found.push_back(uint16_t(y));
    }
    if (whole) {
        list.resize(found.size());
        uint32_t at = 0;
        for (uint32_t x = 0; x < n; ++x) {
            listStart[x] = at;
            std::copy_n(found.begin() + foundStart[x], foundCount[x], list.begin() + at);
            at += foundCount[x];
        }
        listStart[n] = at;
        return true;
    }

    // Lists past the limit: made again in the caller's order, up to where they are cut.
    bool cut = false;
    for (uint32_t x = 0; x < n; ++x) {
        listStart[x] = uint32_t(list.size());
        if (!spheres[x].CastsShadows || cut)
            continue;
        listOf(grid.GridIndex(x));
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
