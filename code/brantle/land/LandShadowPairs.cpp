#include "code/brantle/land/LandShadowPairs.h"

#include <algorithm>
#include <cmath>

namespace {

// Spheres this far out, this large, or not finite skip the grid and are tested against every
// other sphere: the grid's rounding margins hold only for ordinary land coordinates.
constexpr float kGridLimit = 1.0e7f;
// A sphere whose square covers more cells than this is tested against every other sphere too.
constexpr int64_t kMaxCellsPerSphere = 64;

struct CellEntry
{
    uint64_t Key;
    uint32_t Sphere;
    bool operator<(const CellEntry& other) const { return Key != other.Key ? Key < other.Key : Sphere < other.Sphere; }
};

bool Finite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool FitsGrid(const ShadowSphere& s)
{
    return Finite(s.Centre) && std::isfinite(s.Radius) && std::fabs(s.Centre.x) < kGridLimit &&
           std::fabs(s.Centre.y) < kGridLimit && std::fabs(s.Centre.z) < kGridLimit && std::fabs(s.Radius) < kGridLimit;
}

uint64_t CellKey(int64_t i, int64_t j)
{
    return (uint64_t(i + (int64_t(1) << 31)) << 32) | uint64_t(j + (int64_t(1) << 31));
}

// The spheres across the light: each sphere's square on the plane at right angles to the light,
// widened so that every pair the sun test can pass (rounding included) has squares that meet.
class AcrossLightGrid
{
public:
    // With useGrid false every sphere is kept out of the grid.
    AcrossLightGrid(const std::vector<ShadowSphere>& spheres, const XVector3& light, bool useGrid)
    {
        const uint32_t n = uint32_t(spheres.size());
        m_Squares.resize(n);
        if (!useGrid)
            return;
        XVector3 u = std::fabs(light.x) < 0.6f ? XVector3{1.0f, 0.0f, 0.0f} : XVector3{0.0f, 1.0f, 0.0f};
        u = u - light * XVector3::Dot(u, light);
        u.Normalise();
        const XVector3 v = XVector3::Cross(light, u);

        float maxAbs = 0.0f;
        for (const ShadowSphere& s : spheres)
            if (FitsGrid(s))
                maxAbs = std::max({maxAbs, std::fabs(s.Centre.x), std::fabs(s.Centre.y), std::fabs(s.Centre.z)});
        // The sun test passes a pair whose axes lie up to about 1.002 (rx + ry) + 1.1 apart once its
        // float rounding is counted (its pairs lie within rx + ry + 1000 along the light).
        const float slack = 1.0f + 1.0e-5f * maxAbs;

        std::vector<float> widths;
        widths.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            Square& sq = m_Squares[i];
            sq.Fits = FitsGrid(spheres[i]);
            if (!sq.Fits)
                continue;
            sq.U = XVector3::Dot(u, spheres[i].Centre);
            sq.V = XVector3::Dot(v, spheres[i].Centre);
            sq.Reach = 1.01f * std::fabs(spheres[i].Radius) + slack;
            widths.push_back(2.0f * sq.Reach);
        }
        if (widths.empty())
            return;
        std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
        m_Cell = widths[widths.size() / 2];

        for (uint32_t i = 0; i < n; ++i) {
            Square& sq = m_Squares[i];
            if (!sq.Fits)
                continue;
            Cells(sq, &sq.I0, &sq.J0, &sq.I1, &sq.J1);
            if ((sq.I1 - sq.I0 + 1) * (sq.J1 - sq.J0 + 1) > kMaxCellsPerSphere) {
                sq.Fits = false;
                continue;
            }
            m_EntryCount += uint32_t((sq.I1 - sq.I0 + 1) * (sq.J1 - sq.J0 + 1));
        }
        m_Entries.reserve(m_EntryCount);
        for (uint32_t i = 0; i < n; ++i) {
            const Square& sq = m_Squares[i];
            if (!sq.Fits)
                continue;
            for (int64_t a = sq.I0; a <= sq.I1; ++a)
                for (int64_t b = sq.J0; b <= sq.J1; ++b)
                    m_Entries.push_back({CellKey(a, b), i});
        }
        std::sort(m_Entries.begin(), m_Entries.end());
    }

    // Whether the sphere is kept out of the grid (it meets every other sphere's test).
    bool Outside(uint32_t i) const { return !m_Squares[i].Fits; }

    // Appends every sphere whose square meets sphere i's (i included, some more than once).
    void Neighbours(uint32_t i, std::vector<uint32_t>& out) const
    {
        const Square& sq = m_Squares[i];
        for (int64_t a = sq.I0; a <= sq.I1; ++a)
            for (int64_t b = sq.J0; b <= sq.J1; ++b) {
                const uint64_t key = CellKey(a, b);
                auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), CellEntry{key, 0});
                for (; it != m_Entries.end() && it->Key == key; ++it)
                    out.push_back(it->Sphere);
            }
    }

private:
    struct Square
    {
        bool Fits = false;
        float U = 0.0f, V = 0.0f, Reach = 0.0f;
        int64_t I0 = 0, J0 = 0, I1 = -1, J1 = -1;
    };

    void Cells(const Square& sq, int64_t* i0, int64_t* j0, int64_t* i1, int64_t* j1) const
    {
        const auto cell = [this](float p) { return int64_t(std::floor(double(p) / double(m_Cell))); };
        *i0 = cell(sq.U - sq.Reach);
        *i1 = cell(sq.U + sq.Reach);
        *j0 = cell(sq.V - sq.Reach);
        *j1 = cell(sq.V + sq.Reach);
    }

    std::vector<Square> m_Squares;
    std::vector<CellEntry> m_Entries;
    uint32_t m_EntryCount = 0;
    float m_Cell = 1.0f;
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
    std::vector<uint32_t> outside;                   // spheres every caster tests
    std::vector<std::vector<uint32_t>> sharing(256); // spheres by the point light they carry
    for (uint32_t i = 0; i < n; ++i)
        if (spheres[i].HasLight)
            sharing[spheres[i].LightIndex].push_back(i);
    const AcrossLightGrid grid(spheres, light, useGrid);
    for (uint32_t i = 0; i < n; ++i)
        if (grid.Outside(i))
            outside.push_back(i);

    std::vector<uint32_t> candidates;
    bool cut = false;
    for (uint32_t x = 0; x < n; ++x) {
        listStart[x] = uint32_t(list.size());
        if (!spheres[x].CastsShadows || cut)
            continue;
        candidates.clear();
        if (grid.Outside(x)) {
            for (uint32_t y = 0; y < n; ++y)
                candidates.push_back(y);
        } else {
            grid.Neighbours(x, candidates);
            candidates.insert(candidates.end(), outside.begin(), outside.end());
            if (spheres[x].HasLight) {
                const std::vector<uint32_t>& group = sharing[spheres[x].LightIndex];
                candidates.insert(candidates.end(), group.begin(), group.end());
            }
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        }
        for (uint32_t y : candidates)
            if (y != x && SphereShades(spheres[x], spheres[y], light)) {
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
