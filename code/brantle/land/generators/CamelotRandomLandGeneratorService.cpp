/*
 * Builds a castle landscape by laying rooms as numbered cells on a square grid and then walling
 * every edge where the number drops. Generate runs the steps in a fixed order, and each one works
 * on the cells, corner flags and corner heights left by those before it. PlaceWalls flags the
 * corners where its pieces end, and PlaceButtresses puts one piece on each flagged corner.
 * ApplyTerrain then flattens the heights off the castles and hands the rest to the heightmap, so
 * walls must be placed before it and large details after it. Random draws are taken in a set
 * sequence throughout, so adding or moving one changes everything laid out later.
 */
#include "code/brantle/land/generators/CamelotRandomLandGeneratorService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/HeightmapLogicEntity.h"

#include <algorithm>
#include <cstring>

ZEF_IMPLEMENT_CLASS(CamelotRandomLandGeneratorService, RandomLandGeneratorService)

namespace {

constexpr float kCamelotTurn = 6.2831855f;
constexpr float kCamelotDegree = 3.1415927f / 180.0f;
// Castle numbers are bytes.
constexpr uint32_t kMaxCastles = 255;
// Rooms per castle: more would only overwrite the same cells.
constexpr uint32_t kMaxCastleRooms = 1000;

// The match is case sensitive and tmpl must not be null. A template without an outline gives
// false, so PlaceWalls counts it as straight and PlaceButtresses as not simple.
bool OutlineNameStartsWith(const ZNTemplate* tmpl, const char* prefix)
{
    const LandFrameStore* outline = tmpl->GetOutline();
    return outline != nullptr && std::strncmp(outline->m_Name.c_str(), prefix, std::strlen(prefix)) == 0;
}

} // namespace

bool CamelotRandomLandGeneratorService::LoadPieceSets()
{
    m_TemplateCounter = 0;
    // The chain stops at the first set that fails, so the later ones are not tried.
    return LoadStripPieceSet("CamelotWalls", &m_Walls) && LoadStripPieceSet("CamelotButtresses", &m_Buttresses) &&
           LoadStripPieceSet("CamelotForts", &m_Forts) && LoadStripPieceSet("CamelotLargeDetails", &m_LargeDetails);
}

void CamelotRandomLandGeneratorService::UsePieceSets(ZNTemplateSet* walls, ZNTemplateSet* buttresses,
                                                     ZNTemplateSet* forts, ZNTemplateSet* largeDetails)
{
    m_TemplateCounter = 0;
    m_StripTemplates = 0;
    // Slots and sets pair up by index, and the numbering runs on from one set to the next. Two
    // walls and three buttresses get 0 and 1, then 2, 3 and 4. A null template takes no number,
    // and a null set leaves its slot empty, which Generate reports as a failure.
    ZefPtr<ZNTemplateSet>* slots[4] = {&m_Walls, &m_Buttresses, &m_Forts, &m_LargeDetails};
    ZNTemplateSet* sets[4] = {walls, buttresses, forts, largeDetails};
    for (int n = 0; n < 4; ++n) {
        *slots[n] = ZefPtr<ZNTemplateSet>(sets[n]);
        if (sets[n] != nullptr)
            for (uint32_t i = 0; i < sets[n]->m_Templates.GetCount(); ++i)
                if (ZNTemplate* t = sets[n]->m_Templates[i])
                    t->m_Complexity = int16_t(m_TemplateCounter++);
    }
}

void CamelotRandomLandGeneratorService::ReleasePieceSets()
{
    // Heights are saved and preview instances released while the piece sets are still held; the
    // sets go last.
    SaveHeights();
    ReleasePreviewInstances(&m_CastlePieces);
    ReleasePreviewInstances(&m_OuterPieces);
    for (ZefPtr<ZNTemplateSet>* slot : {&m_Walls, &m_Buttresses, &m_Forts, &m_LargeDetails})
        slot->Reset();
}

uint8_t CamelotRandomLandGeneratorService::GetCell(int32_t i, int32_t j) const
{
    // Cells run from 0 to m_Width - 1, while corners run to m_Width inclusive. The 0 returned off
    // the grid is below every castle number, so a castle cell at the rim would still be walled.
    if (i < 0 || j < 0 || i >= m_Width || j >= m_Depth)
        return 0;
    return m_Cells[size_t(j * kGridSize + i)];
}

float CamelotRandomLandGeneratorService::GetCornerHeight(int32_t i, int32_t j) const
{
    if (i < 0 || j < 0 || i > m_Width || j > m_Depth)
        return 0.0f;
    // Corner rows are kCorners long, one more than cell rows, so the two indices cannot be
    // exchanged.
    return m_CornerHeights[size_t(j * kCorners + i)];
}

void CamelotRandomLandGeneratorService::SetCornerHeight(int32_t i, int32_t j, float value, float low, float high)
{
    if (i < 0 || j < 0 || i > m_Width || j > m_Depth)
        return;
    // The upper limit is applied first, so low would win if the two limits ever crossed.
    m_CornerHeights[size_t(j * kCorners + i)] = std::max(std::min(value, high), low);
}

bool CamelotRandomLandGeneratorService::GetCornerFlag(int32_t i, int32_t j) const
{
    if (i < 0 || j < 0 || i > m_Width || j > m_Depth)
        return false;
    return m_CornerFlags[size_t(j * kCorners + i)] != 0;
}

void CamelotRandomLandGeneratorService::SetCornerFlag(int32_t i, int32_t j)
{
    if (i >= 0 && j >= 0 && i <= m_Width && j <= m_Depth)
        m_CornerFlags[size_t(j * kCorners + i)] = 1;
}

void CamelotRandomLandGeneratorService::ResetPlacements()
{
    m_CastlePieces.clear();
    m_OuterPieces.clear();
    // The base class has state of its own to reset. The fort points are not touched here; InitGrid
    // empties them before the next layout.
    RandomLandGeneratorService::ResetPlacements();
    m_Cells.fill(0);
    m_CornerFlags.fill(0);
    m_CornerHeights.fill(0.0f);
}

void CamelotRandomLandGeneratorService::Generate()
{
    ResetPlacements();
    // Broken data would divide by zero or index an empty list below.
    const uint32_t castles = ZNDataUintOr("Camelot.NumCastles", 3);
    const uint32_t minimum = ZNDataUintOr("Camelot.CastleSize.Min", 2);
    const uint32_t maximum = ZNDataUintOr("Camelot.CastleSize.Max", 5);
    // LayOutCastles draws the room count with Pick(maximum - minimum), so equal limits would ask
    // for a pick out of nothing. The upper limit itself is never drawn: 2 and 5 give 2, 3 or 4
    // rooms. Zero castles pass and simply leave the grid empty.
    if (castles > kMaxCastles || maximum <= minimum || maximum > kMaxCastleRooms) {
        Fail("\"Camelot.NumCastles\" is above 255, or \"Camelot.CastleSize.Max\" is not above "
             "\"Camelot.CastleSize.Min\" or above 1000");
        return;
    }
    if (!m_Walls || !m_Buttresses || !m_Forts || !m_LargeDetails) {
        Fail("a castle piece set is missing");
        return;
    }
    bool curve = false, straight = false;
    // PlaceWalls picks one curve and one straight for every cell before it looks at the cell, so
    // both kinds must exist even if one would not end up being used.
    for (uint32_t i = 0; i < m_Walls->m_Templates.GetCount(); ++i)
        (OutlineNameStartsWith(m_Walls->m_Templates[i], "Curve") ? curve : straight) = true;
    if (!curve || !straight) {
        Fail("the wall set \"CamelotWalls\" needs a curved (\"Curve...\") and a straight piece");
        return;
    }
    InitGrid();
    InitCornerHeights();
    LayOutCastles(castles, minimum, maximum);
    PlaceWalls();
    PlaceButtresses();
    // PlaceButtresses can fail partway through, with castle pieces already in the list; stopping
    // here keeps them from getting previews or terrain.
    if (HasFailed())
        return;
    CreatePreviewInstances(&m_CastlePieces);
    ApplyTerrain();
    PlaceForts();
    PlaceLargeDetails();
    CreatePreviewInstances(&m_OuterPieces);
}

void CamelotRandomLandGeneratorService::FinaliseLandscape()
{
    FinaliseFromFullSets({"CamelotWalls", "CamelotButtresses", "CamelotForts", "CamelotLargeDetails"},
                         {&m_CastlePieces, &m_OuterPieces});
}

void CamelotRandomLandGeneratorService::InitGrid()
{
    m_Width = m_Depth = kGridSize;
    m_Cells.fill(0);
    m_CornerFlags.fill(0);
    m_CornerHeights.fill(0.0f);
    m_FortPoints.clear();
    // Cells are 10 units wide, so half the grid is 5 units per cell. Ten cells put the origin at
    // -50 and the middle of the grid at 0.
    m_Origin = {-5.0f * float(m_Width), 0.0f, -5.0f * float(m_Depth)};
}

void CamelotRandomLandGeneratorService::InitCornerHeights()
{
    const int32_t corners[4][2] = {{0, 0}, {m_Width, 0}, {m_Width, m_Depth}, {0, m_Depth}};
    for (const auto& c : corners) {
        const float f = Fraction();
        // A draw of 0.1 gives 0.4, and any draw from 0.7 up gives the full 1.0.
        SetCornerHeight(c[0], c[1], std::clamp(f + 0.3f, 0.3f, 1.0f), 0.3f, 1.0f);
    }
    // The four outer corners must be set first, as every other height is derived from them by
    // averaging.
    SubdivideCorners(0, 0, m_Width, m_Depth, 3.0f);
}

// Midpoint subdivision: each midpoint gets the average of its ends plus a random offset that
// shrinks with the span. At roughness 3 the full width of 10 has a factor of 3, so offsets reach
// 1.5 either way before the clamp; a span of 5 has 1.5. Neighbouring quarters share an edge, and
// the one handled later overwrites its midpoint.
void CamelotRandomLandGeneratorService::SubdivideCorners(int32_t x0, int32_t z0, int32_t x1, int32_t z1,
                                                         float roughness)
{
    // Every term d x (f - 0.5) draws a new fraction; the last quarter is the loop's next turn.
    auto set = [this](int32_t i, int32_t j, float base, float d) {
        const float f = Fraction();
        SetCornerHeight(i, j, base + d * (f - 0.5f), 0.3f, 1.0f);
    };
    for (;;) {
        const float a = GetCornerHeight(x0, z0), b = GetCornerHeight(x1, z0), c = GetCornerHeight(x0, z1),
                    e = GetCornerHeight(x1, z1);
        const float kx = float(x1 - x0) * roughness / float(m_Width);
        const float kz = float(z1 - z0) * roughness / float(m_Depth);
        // Integer halving makes the midpoint equal the lower end once a span is 1. Spans need not
        // run out together: x 0 to 1 with z 3 to 5 still splits z at 4, which is why each axis has
        // its own case below.
        const int32_t mx = (x0 + x1) / 2, mz = (z0 + z1) / 2;
        if (mx == x0 && mz == z0)
            return;
        if (mx == x0) {
            set(x0, mz, (a + c) / 2.0f, kz);
            set(x1, mz, (b + e) / 2.0f, kz);
            SubdivideCorners(x0, z0, x1, mz, roughness);
            z0 = mz;
            continue;
        }
        if (mz == z0) {
            const float k = roughness / float(m_Width) * kx;
            set(mx, z0, (a + b) / 2.0f, k);
            set(mx, z1, (c + e) / 2.0f, k);
            SubdivideCorners(x0, z0, mx, z1, roughness);
            x0 = mx;
            continue;
        }
        set(mx, z0, (a + b) / 2.0f, kx);
        set(mx, z1, (c + e) / 2.0f, kx);
        set(x0, mz, (a + c) / 2.0f, kz);
        set(x1, mz, (b + e) / 2.0f, kz);
        set(mx, mz, (a + b + c + e) / 4.0f, (kx + kz) / 2.0f);
        SubdivideCorners(x0, z0, mx, mz, roughness);
        SubdivideCorners(mx, z0, x1, mz, roughness);
        SubdivideCorners(x0, mz, mx, z1, roughness);
        x0 = mx;
        z0 = mz;
    }
}

void CamelotRandomLandGeneratorService::LayOutCastles(uint32_t count, uint32_t minimum, uint32_t maximum)
{
    static const int32_t kRoomSizes[7][2] = {{2, 2}, {3, 2}, {2, 3}, {4, 2}, {2, 4}, {4, 3}, {3, 4}};
    // Counting down means castles with lower numbers are laid later and take over shared cells.
    for (uint32_t k = count; k >= 1; --k) {
        // On a grid of 10 this picks 3 to 6, so a castle starts away from the rim.
        int32_t cx = int32_t(Pick(uint32_t(m_Width - 6))) + 3;
        int32_t cz = int32_t(Pick(uint32_t(m_Depth - 6))) + 3;
        const uint32_t rooms = minimum + Pick(maximum - minimum);
        for (uint32_t room = 0; room < rooms; ++room) {
            const uint32_t t = Pick(7);
            const int32_t sx = kRoomSizes[t][0], sz = kRoomSizes[t][1];
            int32_t x0 = cx - int32_t(Pick(uint32_t(sx)));
            // A start of 3 stays, anything lower becomes 2. With the ends capped at 8 below,
            // castle cells lie within 2 to 7, leaving two free cells on each side.
            if (x0 < 3)
                x0 = 2;
            int32_t z0 = cz - int32_t(Pick(uint32_t(sz)));
            if (z0 < 3)
                z0 = 2;
            const int32_t x1 = std::min(x0 + sx, m_Width - 2);
            const int32_t z1 = std::min(z0 + sz, m_Depth - 2);
            const int32_t gx = (x0 + x1) / 2, gz = (z0 + z1) / 2;
            const float hc = GetCornerHeight(gx, gz);
            for (int32_t i = cx - 1; i <= cx + 1; ++i)
                for (int32_t j = cz - 1; j <= cz + 1; ++j) {
                    const float v = GetCornerHeight(gx - cx + i, gz - cz + j);
                    // Levels the ground around (cx, cz) towards the height at the room's middle.
                    // With hc at 0.5, a sampled 1.0 becomes 0.3 + 0.35 = 0.65. hc is read before
                    // the loop, so the writes do not shift the target.
                    SetCornerHeight(i, j, 0.3f * v + 0.7f * hc, 0.3f, 1.0f);
                }
            // The sum times 5 is the true middle of the room, including the half cell that gx
            // drops: 2 to 5 gives 35, where gx is 3 and would give 30. The height still comes from
            // the whole corner, after the levelling above.
            m_FortPoints.push_back({float((x0 + x1) * 5) + m_Origin.x,
                                    HeightFractionHeight(GetCornerHeight(gx, gz)) + m_Origin.y + 1.0f,
                                    float((z0 + z1) * 5) + m_Origin.z});
            for (int32_t i = x0; i < x1; ++i)
                for (int32_t j = z0; j < z1; ++j)
                    m_Cells[size_t(j * kGridSize + i)] = uint8_t(k);
            // One random bit decides whether the next room starts from a cell of this one or from
            // the same spot, so a castle's rooms cluster. The offset uses the uncapped size, hence
            // the clamp to the grid.
            if ((Random() & 0x20u) != 0) {
                cx = std::clamp(x0 + int32_t(Pick(uint32_t(sx))), 0, m_Width - 1);
                cz = std::clamp(z0 + int32_t(Pick(uint32_t(sz))), 0, m_Depth - 1);
            }
        }
    }
}

void CamelotRandomLandGeneratorService::PlaceAtGridPoint(ZNTemplate* tmpl, int32_t i, int32_t j, float height,
                                                         float angleDegrees)
{
    // The position is unscaled; only the height fraction is converted. Angles arrive in degrees
    // and are stored in radians.
    const XVector3 position = {m_Origin.x + 10.0f * float(i), HeightFractionHeight(height) + m_Origin.y,
                               m_Origin.z + 10.0f * float(j)};
    m_CastlePieces.push_back(std::make_unique<TemplatePlacement>(
        tmpl, position, XVector3{0.0f, angleDegrees * kCamelotDegree, 0.0f}, "", &m_BoxLists));
}

void CamelotRandomLandGeneratorService::PlaceWalls()
{
    std::vector<ZNTemplate*> curves, straights;
    for (uint32_t n = 0; n < m_Walls->m_Templates.GetCount(); ++n) {
        ZNTemplate* t = m_Walls->m_Templates[n];
        (OutlineNameStartsWith(t, "Curve") ? curves : straights).push_back(t);
    }
    // The order must match the entries of open and of kStraights, which are both indexed by it.
    enum Edge
    {
        kW,
        kE,
        kS,
        kN
    };
    struct Corner
    {
        Edge A, B;
        int32_t Point[2], Angle, First[2], Second[2], Outer[2], FlagA[2], FlagB[2];
    };
    // Offsets from (i, j): the grid point, the two corners compared, the outer corner and the ends.
    static const Corner kCornersInOrder[4] = {
        {kW, kS, {1, 1}, 270, {1, 1}, {0, 0}, {0, 1}, {0, 0}, {1, 1}},
        {kS, kE, {1, 0}, 0, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}},
        {kE, kN, {0, 0}, 90, {1, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 0}},
        {kN, kW, {0, 1}, 180, {1, 0}, {0, 1}, {0, 0}, {0, 1}, {1, 0}},
    };
    struct Straight
    {
        int32_t Point[2], Angle, First[2], Second[2];
    };
    static const Straight kStraights[4] = {
        {{0, 0}, 0, {0, 0}, {0, 1}},
        {{1, 1}, 180, {1, 0}, {1, 1}},
        {{0, 1}, 90, {0, 1}, {1, 1}},
        {{1, 0}, 270, {1, 0}, {0, 0}},
    };
    for (int32_t i = 0; i < m_Width; ++i)
        for (int32_t j = 0; j < m_Depth; ++j) {
            // Empty cells use up these two draws as well; moving them below the check would shift
            // all later draws.
            ZNTemplate* curve = curves[Pick(uint32_t(curves.size()))];
            ZNTemplate* straight = straights[Pick(uint32_t(straights.size()))];
            const uint8_t c = GetCell(i, j);
            if (c == 0)
                continue;
            // Only a lower neighbour opens an edge, so where castles 3 and 2 touch, the wall is
            // built once, from the cell of castle 3.
            bool open[4] = {GetCell(i - 1, j) < c, GetCell(i + 1, j) < c, GetCell(i, j + 1) < c, GetCell(i, j - 1) < c};
            bool skipNext = false;
            for (const Corner& corner : kCornersInOrder) {
                if (skipNext) {
                    skipNext = false;
                    continue;
                }
                // The random bit is drawn only when both edges are open, because the tests before
                // it cut the condition short.
                if (!open[corner.A] || !open[corner.B] || (Random() & 0x40u) == 0)
                    continue;
                const float h = std::min(GetCornerHeight(i + corner.First[0], j + corner.First[1]),
                                         GetCornerHeight(i + corner.Second[0], j + corner.Second[1]));
                PlaceAtGridPoint(curve, i + corner.Point[0], j + corner.Point[1], h, float(corner.Angle));
                // The curve cuts off this corner, so the ground there is brought to the curve's
                // base. Cells visited later read the changed height.
                SetCornerHeight(i + corner.Outer[0], j + corner.Outer[1], h, 0.3f, 1.0f);
                SetCornerFlag(i + corner.FlagA[0], j + corner.FlagA[1]);
                SetCornerFlag(i + corner.FlagB[0], j + corner.FlagB[1]);
                // Closing both edges keeps the straight pass from walling them again. A cell open
                // on all four sides can take two opposite curves and then needs no straight piece.
                open[corner.A] = open[corner.B] = false;
                skipNext = true;
            }
            for (int e = 0; e < 4; ++e) {
                if (!open[e])
                    continue;
                const Straight& s = kStraights[e];
                // The lower end sets the base, so the wall does not start above the ground at
                // either end.
                const float h = std::min(GetCornerHeight(i + s.First[0], j + s.First[1]),
                                         GetCornerHeight(i + s.Second[0], j + s.Second[1]));
                PlaceAtGridPoint(straight, i + s.Point[0], j + s.Point[1], h, float(s.Angle));
                SetCornerFlag(i + s.First[0], j + s.First[1]);
                SetCornerFlag(i + s.Second[0], j + s.Second[1]);
            }
        }
}

void CamelotRandomLandGeneratorService::PlaceButtresses()
{
    std::vector<ZNTemplate*> simple, others;
    for (uint32_t n = 0; n < m_Buttresses->m_Templates.GetCount(); ++n) {
        ZNTemplate* t = m_Buttresses->m_Templates[n];
        (OutlineNameStartsWith(t, "Simple") ? simple : others).push_back(t);
    }
    // Corners number one more than cells each way, hence the inclusive limits. Walls that meet
    // share one flag, so a corner gets a single buttress.
    for (int32_t i = 0; i <= m_Width; ++i)
        for (int32_t j = 0; j <= m_Depth; ++j) {
            if (!GetCornerFlag(i, j))
                continue;
            const uint32_t r1 = Random(), r2 = Random(), r3 = Random();
            // Simple pieces are used unless both bits are clear, three of the four bit patterns.
            const std::vector<ZNTemplate*>& list = (r3 & 0xC0u) != 0 ? simple : others;
            if (list.empty()) {
                Fail("the buttress set \"CamelotButtresses\" needs a simple (\"Simple...\") and another piece");
                return;
            }
            ZNTemplate* t = list[Pick(uint32_t(list.size()))];
            // A quarter turn plus a wobble of -6 to 5 degrees: a quarter of 2 and a remainder of 9
            // give 180 + 9 - 6 = 183.
            PlaceAtGridPoint(t, i, j, GetCornerHeight(i, j), float((r1 & 3u) * 90u + r2 % 12u) - 6.0f);
        }
}

void CamelotRandomLandGeneratorService::ApplyTerrain()
{
    for (int32_t i = 0; i <= m_Width; ++i)
        for (int32_t j = 0; j <= m_Depth; ++j) {
            const bool border = i == 0 || j == 0 || i == m_Width || j == m_Depth;
            // A corner touches up to four cells and keeps its height if one of them belongs to a
            // castle. GetCell gives 0 for those off the grid.
            const bool castle =
                GetCell(i, j) != 0 || GetCell(i - 1, j) != 0 || GetCell(i - 1, j - 1) != 0 || GetCell(i, j - 1) != 0;
            if (border || !castle)
                m_CornerHeights[size_t(j * kCorners + i)] = 0.0f;
        }
    // The flattening above is done even without a heightmap, since PlaceLargeDetails reads the
    // same corner heights.
    HeightmapLogicEntity* heightmap = Heightmap();
    if (heightmap == nullptr)
        return;
    const float s = m_Scale;
    const XVector3 minimum = {s * m_Origin.x, kBaseHeight, s * m_Origin.z};
    // The box spans one step per corner, not per cell: at scale 1 it runs from -50 to 60.
    const XVector3 maximum = {float(kCorners) * 10.0f * s + s * m_Origin.x, kBaseHeight + kHeightRange,
                              float(kCorners) * 10.0f * s + s * m_Origin.z};
    heightmap->ResampleFrom(m_CornerHeights.data(), kCorners, kCorners, minimum, maximum, true);
}

void CamelotRandomLandGeneratorService::PlaceForts()
{
    OpenConnectorLists lists;
    // The discarded draw still advances the sequence, so dropping it would change each fort's yaw.
    // Clearing the lists after each point keeps the next fort from growing out of this one's open
    // connectors.
    for (const XVector3& point : m_FortPoints) {
        (void)Random();
        const float yaw = Fraction() * kCamelotTurn;
        GrowPieces(&m_OuterPieces, &lists, m_Forts.Get(), 3, point, {0.0f, yaw, 0.0f}, "");
        lists.Clear();
    }
}

void CamelotRandomLandGeneratorService::PlaceLargeDetails()
{
    std::vector<ZNTemplate*> list;
    for (uint32_t n = 0; n < m_LargeDetails->m_Templates.GetCount(); ++n)
        list.push_back(m_LargeDetails->m_Templates[n]);
    OpenConnectorLists lists;
    uint32_t placed = 0;
    // Rejected spots use up tries too, so a land with little high ground may end with fewer than
    // 15 details, and the loop still ends.
    for (uint32_t tries = 0; tries < 300 && placed < 15 && !list.empty(); ++tries) {
        const int32_t i = int32_t(Pick(uint32_t(m_Width)));
        const int32_t j = int32_t(Pick(uint32_t(m_Width)));
        const float fx = Fraction();
        const float fz = Fraction();
        // Blends the four corners of the cell. With fx 0.25, fz 0.5, near corners 0.4 and 0.8 and
        // far ones 0, the near edge gives 0.5 and the result is 0.25.
        const float blend = ((1.0f - fx) * GetCornerHeight(i, j) + fx * GetCornerHeight(i + 1, j)) * (1.0f - fz) +
                            fz * ((1.0f - fx) * GetCornerHeight(i, j + 1) + fx * GetCornerHeight(i + 1, j + 1));
        XVector3 point = {(float(i) + fx) * 10.0f, HeightFractionHeight(blend), (float(j) + fz) * 10.0f};
        if (!(point.y > 0.0f))
            continue;
        // Shuffling and taking the first entry picks the piece at random.
        Shuffle(&list);
        point += m_Origin;
        const float yaw = Fraction() * kCamelotTurn;
        const float radius = (Fraction() + 1.0f) * 200.0f;
        if (PlacePieceAt(&m_OuterPieces, &lists, list[0], point, {0.0f, yaw, 0.0f}, 0.0f, 0.0f, radius, 0.0f, 0.0f))
            ++placed;
    }
    RebuildHeightmapGraphics();
}
