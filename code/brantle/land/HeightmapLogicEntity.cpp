/*
 * Owns the grid of terrain heights and lets explosions, hills and imports change it, while sweeps
 * and point tests collide with it. Each cell also has a stored highest and lowest corner, which
 * the queries read before the heights, so code that changes heights must refresh those bounds.
 * Changed samples are marked in a bit set that Relight works through a little per update, casting
 * a sweep toward the sun for each. Drawing goes through an optional presentation object, and the
 * collision results do not need it. SweepTrajectory leaves the contact cell in file-level state
 * and its hit in the shared query, so ComputeNormal has to follow before another sweep replaces
 * them.
 */
#include "code/brantle/land/HeightmapLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/HeightmapFile.h"
#include "code/brantle/land/HeightmapPresentation.h"
#include "code/brantle/land/LandBoxCrossing.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandDebris.h"
#include "code/brantle/land/LandGenerators.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandWorld.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefInvSqrt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Also the index stride: sample (i, j) is at i + j * W, and its neighbour in the next row is W
// further on.
constexpr int32_t W = kHeightmapColumns;
constexpr int32_t H = kHeightmapRows;
// A relight call works for this many units; a relit sample costs 10, a skipped one or an empty
// mark word 1.
constexpr uint32_t kRelightBudget = 100;
// No trajectory sweep tests more points than this (the box is crossed in a few thousand).
constexpr uint32_t kMaxSweepSamples = 1u << 20;

// Cleared by CleanUp, which lets the destructor tell whether cleaning up is still due.
HeightmapLogicEntity* gHeightmapLogicEntityHeightmap = nullptr;
// Not owned here. Null means nothing is drawn, so users take it through Drawing() and test it.
HeightmapPresentation* gPresentation = nullptr;

// The last point test's cell, and the contact cell the normal is computed at.
struct Contact
{
    // The cell's corner with the lowest column and row; its three others are one column, one row,
    // and both further on.
    int32_t Column = 0;
    int32_t Row = 0;
    // Column + W * Row, the cell's index in the heights and in both bounds arrays.
    int32_t Index = 0;
    // Place within the cell, from 0 up to but not including 1, along x here and along z below.
    float Fx = 0.0f;
    float Fz = 0.0f;
    // Interpolated height, refreshed only when a point lay between the cell's lowest and highest
    // corner.
    float Surface = 0.0f;
};
// Overwritten by each point test that lands on the grid; a point off the grid leaves it as it was.
Contact gLast;
// Taken from gLast while a sweep's samples are still clear, so it describes the free side of the
// contact, where ComputeNormal works.
Contact gSaved;

// trunc(v) as an integer, for any v: values beyond the grid's reach are cut to +-2^20, NaN to 0.
int32_t TruncCells(float v)
{
    // NaN is the one value that differs from itself. It has to be caught first, because clamp
    // would let it through.
    if (!(v == v))
        return 0;
    // Converting a float beyond the integer's range is undefined, so the clamp comes before the
    // conversion. Truncation is toward zero: -0.5 becomes 0.
    return int32_t(std::trunc(std::clamp(v, -1048576.0f, 1048576.0f)));
}

// The cells within a sphere's reach along x and z (normalised centre and radii).
struct CellRange
{
    // Both ends are included.
    int32_t FirstColumn, FirstRow, LastColumn, LastRow;
};
// With centre 0.5 and radius 0.025 the range is 47.5 cut to 47, up to 52.5 cut to 52, plus 1, so
// 53. Samples lie at i / 99 while this scales by 100, but for x from 0 to 1 the cut value of 100x
// is not above the first sample at or past x, so none in reach is skipped. The limits also keep
// the results usable as indices.
CellRange GetCellRange(const XVector3& s, float rx, float rz)
{
    return {std::max(TruncCells((s.x - rx) * float(W)), 0), std::max(TruncCells((s.z - rz) * float(H)), 0),
            std::min(TruncCells((s.x + rx) * float(W)) + 1, W - 1),
            std::min(TruncCells((s.z + rz) * float(H)) + 1, H - 1)};
}

bool IsOutsideBounds(const XVector3& c, float r)
{
    // Compares the sphere's enclosing box with the terrain's, so a sphere near a corner may pass
    // without touching; the sample loops decide that. NaN makes all comparisons false and would
    // count as inside, which is why callers test for finite input first.
    return c.y - r > kHeightmapMaximum.y || c.y + r < kHeightmapMinimum.y || c.x - r > kHeightmapMaximum.x ||
           c.x + r < kHeightmapMinimum.x || c.z - r > kHeightmapMaximum.z || c.z + r < kHeightmapMinimum.z;
}

bool IsEditorLand()
{
    // In the editor a cell whose corners are all 0 is a solid floor; elsewhere it is a hole with
    // nothing in it.
    return GetLandscapeState().EditorEmptyLand;
}

// Whether every point of the straight normalised path from s to e (its rounding included) is at
// or above the highest corner of any cell with terrain the path may cross: then no sample of it
// is under the surface. A cell without terrain (outside the editor) holds nothing up.
bool StraightPathClearsCells(const XVector3& s, const XVector3& e, const CheckedArray<float>& maxima)
{
    // Rounding errors grow with the size of the numbers, so the margin is scaled by the largest
    // coordinate of either end.
    const float reach =
        std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z), std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)});
    // Far more than the rounding of a sample's place along the path.
    const float margin = 1e-5f * (1.0f + reach);
    // A straight path is lowest at one of its ends, so testing this one height covers every point
    // between.
    const float low = std::min(s.y, e.y) - margin;
    // Refusing is harmless for the result: the sweep then tests its samples one by one.
    if (!std::isfinite(low) || !std::isfinite(reach))
        return false;
    // Scaled by 99, as IsPointBelowSurface does, so that both find the same cells. The range is
    // the path's whole bounding rectangle; a diagonal path may therefore be refused for a hill it
    // passes beside, which costs time but changes no answer.
    const int32_t firstColumn = std::max(TruncCells((std::min(s.x, e.x) - margin) * float(W - 1)), 0);
    const int32_t lastColumn = std::min(TruncCells((std::max(s.x, e.x) + margin) * float(W - 1)), W - 1);
    const int32_t firstRow = std::max(TruncCells((std::min(s.z, e.z) - margin) * float(H - 1)), 0);
    const int32_t lastRow = std::min(TruncCells((std::max(s.z, e.z) + margin) * float(H - 1)), H - 1);
    const bool editor = IsEditorLand();
    for (int32_t j = firstRow; j <= lastRow; ++j)
        for (int32_t i = firstColumn; i <= lastColumn; ++i) {
            const float maximum = maxima[i + j * W];
            // Written as a negated comparison so that a NaN corner also refuses the shortcut.
            if ((maximum != 0.0f || editor) && !(low >= maximum))
                return false;
        }
    return true;
}

HeightmapPresentation* Drawing()
{
    return gPresentation;
}

uint32_t TruncSteps(float time)
{
    // 4294967040 is the largest float below 2^32. From there on, and for NaN, the conversion would
    // be undefined, so the result is the largest count. The time must not be negative.
    return time < 4294967040.0f ? uint32_t(time) : 0xFFFFFFFFu;
}

// The fast normalisation the lumps use (they are decoration: no need for the exact root).
XVector3 FastUnit(const XVector3& v)
{
    // The vector must not be zero; CarveExplosion tests the squared length before calling.
    return v * ZefInvSqrt(v.LengthSquared());
}

} // namespace

HeightmapPresentation* GetHeightmapPresentation()
{
    return gPresentation;
}

void SetHeightmapPresentation(HeightmapPresentation* presentation)
{
    gPresentation = presentation;
}

HeightmapLogicEntity* GetHeightmapLogicEntity()
{
    return gHeightmapLogicEntityHeightmap;
}

ZEF_IMPLEMENT_CLASS(HeightmapLogicEntity, LogicEntity)

HeightmapLogicEntity::HeightmapLogicEntity()
{
    // The editor's hills are the same in every session.
    m_EditorRandom.Seed(1);
    // The three registrations are taken back together in CleanUp.
    gHeightmapLogicEntityHeightmap = this;
    SetLandHeightmapCollision(this);
    ZNSetHeightmapCells(this);
}

HeightmapLogicEntity::~HeightmapLogicEntity()
{
    if (gHeightmapLogicEntityHeightmap == this)
        CleanUp();
}

ZefResult HeightmapLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first here and last on clean-up, so the entity's own state exists
        // only while the base is initialised.
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        return Initialize();
    }
    if (id == kMsgCleanUp) {
        CleanUp();
        return LogicEntity::HandleMessage(message);
    }
    uint16_t import = 0;
    // The import message's number is handed out at run time, so it is looked up instead of
    // compared with a constant. The bit test avoids the lookup for built-in messages.
    if ((id & kMsgRegisteredBit) != 0 && GetLandMessageId(gMsgHeightmapImport, &import) && id == import) {
        // A message without text is ignored, whereas an empty text asks Import for the generated
        // heightmap. The base class gets the message in both cases.
        if (const char* name = ZefMessageText(message))
            Import(name);
    }
    return LogicEntity::HandleMessage(message);
}

int32_t HeightmapLogicEntity::Update(uint32_t)
{
    // One call spends at most about one relight budget, so a large change is recoloured over many
    // updates: at ten relit samples a call, a full grid takes around a thousand.
    Relight();
    return 20;
}

ZefResult HeightmapLogicEntity::Initialize()
{
    XVector3 sun = {0.0f, 1.0f, 0.0f};
    (void)ZNGetDataVector("Sun.LightVector", &sun);
    // A zero or non-finite vector has no direction to normalise, so light from straight above
    // replaces it. The negated comparison also catches NaN. The vector points toward the sun.
    if (!IsFiniteVector(sun) || !(sun.LengthSquared() > 0.0f))
        sun = {0.0f, 1.0f, 0.0f};
    sun.Normalise();
    m_Sun = sun;
    m_Extent = kHeightmapExtent;
    // A quarter of the smallest of a cell's width, its depth and the box height. A path at unit
    // speed therefore gets about four samples per cell, and thin ridges are not stepped over.
    m_MarchStep = std::min({m_Extent.x / float(W), m_Extent.z / float(H), m_Extent.y}) / 4.0f;
    // Storage from an earlier initialisation is reused; the fills below bring it back to an empty
    // terrain.
    if (!HasGrid()) {
        m_Heights.Allocate(kHeightmapSamples, "HeightmapLogicEntity::Heights");
        m_CellMaxima.Allocate(kHeightmapSamples, "HeightmapLogicEntity::CellMaxima");
        m_CellMinima.Allocate(kHeightmapSamples, "HeightmapLogicEntity::CellMinima");
        m_Changed.Allocate(m_MarkWords, "HeightmapLogicEntity::Changed");
    }
    // If one array is missing, all are given up: the queries read them together.
    if (!HasGrid() || !m_CellMaxima.HasStorage() || !m_CellMinima.HasStorage() || !m_Changed.HasStorage()) {
        CleanUp();
        return E_FAIL;
    }
    m_Heights.Fill(0.0f);
    // The bits and m_MarkedCount have to agree, since Relight takes a count of 0 to mean no bit is
    // set. Both are reset together.
    m_Changed.Fill(0u);
    m_MarkedCount = 0;
    m_Flags = uint8_t(m_Flags & ~kBusy);
    m_RelightCursor = 0;

    // Found by name rather than linked directly, so without the drawing class the entity still
    // runs and answers collision queries.
    if (ZefClass* cls = ZefFindClassByName("HeightmapGraphicEntity")) {
        ZefPtr<BaseTask> graphic(static_cast<BaseTask*>(cls->CreateInstance()));
        // Kept only when it was accepted as a child; otherwise the local pointer gives it up at
        // the end of the block.
        if (graphic && ZNAddChildEntity(this, graphic.Get()) != kNoTask)
            m_Graphic = graphic;
    }
    // Comes after the child's creation, because its constructor is what registers the
    // presentation.
    if (HeightmapPresentation* drawing = Drawing())
        drawing->SetBounds(kHeightmapMinimum, kHeightmapMaximum);

    // Brings the highest and lowest corners in line with the cleared heights before the first
    // query.
    UpdateAllCellBounds();
    RegisterLandMessages();
    uint16_t id = 0;
    // Comes after the messages are registered, as the number does not exist earlier. Without the
    // service the entity works but hears no import.
    if (MessageRegistrationService* service = MessageRegistrationService::Get())
        if (GetLandMessageId(gMsgHeightmapImport, &id))
            (void)service->RegisterInterest(this, &id, &m_ImportInterest);
    return S_OK;
}

void HeightmapLogicEntity::CleanUp()
{
    // An older entity being cleaned up must not unhook a newer one, so the links are removed only
    // if they are its own.
    if (gHeightmapLogicEntityHeightmap == this) {
        gHeightmapLogicEntityHeightmap = nullptr;
        if (GetLandHeightmapCollision() == this)
            SetLandHeightmapCollision(nullptr);
        ZNSetHeightmapCells(nullptr);
    }
    // Swapping in an empty holder ends the interest in import messages before the arrays go.
    m_ImportInterest = MessageInterestHolder();
    // With the grid gone the height queries answer 0 and the collision queries find nothing.
    m_Heights.Free();
    m_CellMaxima.Free();
    m_CellMinima.Free();
    m_Changed.Free();
    m_MarkedCount = 0;
    m_Graphic.Reset();
}

XVector3 HeightmapLogicEntity::ToNormalised(const XVector3& world)
{
    // The box's minimum corner becomes 0 and its maximum 1 on each axis. Nothing is clamped, so
    // points outside give values below 0 or above 1.
    return {(world.x - kHeightmapMinimum.x) / kHeightmapExtent.x, (world.y - kHeightmapMinimum.y) / kHeightmapExtent.y,
            (world.z - kHeightmapMinimum.z) / kHeightmapExtent.z};
}

XVector3 HeightmapLogicEntity::GetCellPosition(uint32_t column, uint32_t row) const
{
    // Numbers past the edge are moved to the last sample, so the result is a point of the grid for
    // any input. Without heights it lies on the floor.
    const int32_t i = int32_t(std::min<uint32_t>(column, W - 1)), j = int32_t(std::min<uint32_t>(row, H - 1));
    const float h = HasGrid() ? m_Heights[i + j * W] : 0.0f;
    return {kHeightmapMinimum.x + float(i) * kHeightmapExtent.x / float(W - 1), kHeightmapMinimum.y + h * m_Extent.y,
            kHeightmapMinimum.z + float(j) * kHeightmapExtent.z / float(W - 1)};
}

float HeightmapLogicEntity::GetHeight(uint32_t column, uint32_t row) const
{
    // Off the grid the answer is 0, the same as no terrain, so callers need no range test of their
    // own.
    if (!HasGrid() || column >= uint32_t(W) || row >= uint32_t(H))
        return 0.0f;
    return m_Heights[int32_t(column + row * W)];
}

float HeightmapLogicEntity::GetCellMaximum(uint32_t column, uint32_t row) const
{
    if (!HasGrid() || column >= uint32_t(W) || row >= uint32_t(H))
        return 0.0f;
    return m_CellMaxima[int32_t(column + row * W)];
}

float HeightmapLogicEntity::GetCellMinimum(uint32_t column, uint32_t row) const
{
    if (!HasGrid() || column >= uint32_t(W) || row >= uint32_t(H))
        return 0.0f;
    return m_CellMinima[int32_t(column + row * W)];
}

bool HeightmapLogicEntity::IsMarkedChanged(uint32_t column, uint32_t row) const
{
    if (!HasGrid() || column >= uint32_t(W) || row >= uint32_t(H))
        return false;
    return m_Changed.TestBit(int32_t(column + row * W));
}

// Stores the number and nothing else: cell bounds, the relight mark and the drawn vertex are left
// to the callers. A height of 1.4 is kept as 1, and -0.2 as 0.
void HeightmapLogicEntity::SetHeight(uint32_t column, uint32_t row, float height)
{
    if (!HasGrid() || column >= uint32_t(W) || row >= uint32_t(H))
        return;
    // NaN becomes no terrain.
    m_Heights[int32_t(column + row * W)] = height > 0.0f ? std::min(height, 1.0f) : 0.0f;
}

void HeightmapLogicEntity::MarkChanged(int32_t sample)
{
    // A sample marked twice must count once, or m_MarkedCount would never return to 0.
    if (m_Changed.TestBit(sample))
        return;
    m_Changed.SetBit(sample);
    ++m_MarkedCount;
}

void HeightmapLogicEntity::MarkRectChanged(uint8_t firstColumn, uint8_t firstRow, uint8_t lastColumn, uint8_t lastRow)
{
    if (!HasGrid())
        return;
    // The arguments can reach 255, so the ends are cut to the grid. Both ends are included, and a
    // last before its first marks nothing.
    for (int32_t j = firstRow; j <= std::min<int32_t>(lastRow, H - 1); ++j)
        for (int32_t i = firstColumn; i <= std::min<int32_t>(lastColumn, W - 1); ++i)
            MarkChanged(i + j * W);
}

void HeightmapLogicEntity::UpdateCellBounds(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow)
{
    // A cell needs a neighbour to the right and one below, so the last cell starts at 98 and any
    // range is cut to that. A sample is a corner of up to four cells: after changing (5, 5),
    // columns 4 to 5 and rows 4 to 5 need refreshing.
    for (int32_t j = std::max(firstRow, 0); j <= std::min(lastRow, H - 2); ++j)
        for (int32_t i = std::max(firstColumn, 0); i <= std::min(lastColumn, W - 2); ++i) {
            const int32_t k = i + j * W;
            const float h00 = m_Heights[k], h10 = m_Heights[k + 1], h01 = m_Heights[k + W], h11 = m_Heights[k + W + 1];
            m_CellMaxima[k] = std::max(std::max(h00, h10), std::max(h01, h11));
            m_CellMinima[k] = std::min(std::min(h00, h10), std::min(h01, h11));
        }
}

void HeightmapLogicEntity::UpdateAllCellBounds()
{
    UpdateCellBounds(0, 0, W - 1, H - 1);
}

bool HeightmapLogicEntity::TouchesSphere(const XVector3& centre, float radius)
{
    if (!HasGrid() || !(radius > 0.0f) || !std::isfinite(radius) || !IsFiniteVector(centre) ||
        IsOutsideBounds(centre, radius))
        return false;
    const XVector3 s = ToNormalised(centre);
    // Normalising stretches the axes differently, so the sphere becomes an ellipsoid with three
    // radii. Dividing each distance by its own radius turns it back into a unit sphere, which is
    // why the test below is against 1.
    const float rx = radius / kHeightmapExtent.x, ry = radius / kHeightmapExtent.y, rz = radius / kHeightmapExtent.z;
    const CellRange range = GetCellRange(s, rx, rz);
    for (int32_t j = range.FirstRow; j <= range.LastRow; ++j)
        for (int32_t i = range.FirstColumn; i <= range.LastColumn; ++i) {
            const float h = m_Heights[i + j * W];
            // Samples without terrain, and those an explosion pushed below the floor, cannot be
            // touched.
            if (!(h > 0.0f))
                continue;
            const float dx = (float(i) / float(W - 1) - s.x) / rx, dy = (h - s.y) / ry,
                        dz = (float(j) / float(H - 1) - s.z) / rz;
            // A sample above the centre counts by its horizontal distance alone.
            const float d = dx * dx + dz * dz + (dy < 0.0f ? dy * dy : 0.0f);
            // The samples are what is tested, not the surface stretched between them.
            if (d < 1.0f)
                return true;
        }
    return false;
}

bool HeightmapLogicEntity::IsPointBelowSurface(const XVector3& p)
{
    // Outside the grid (and NaN) there is no terrain.
    if (!HasGrid() || !(p.x >= 0.0f && p.x < 1.0f && p.z >= 0.0f && p.z < 1.0f) || !(p.y == p.y))
        return false;
    // x and z are below 1, so the cell number is at most 98 and the corners one column and one row
    // further exist.
    const float gx = p.x * float(W - 1), gz = p.z * float(H - 1);
    const int32_t ci = int32_t(gx), cj = int32_t(gz);
    // The contact is written before any answer is given, so a clear point leaves its cell behind
    // too; the sweep copies it from there.
    gLast.Column = ci;
    gLast.Row = cj;
    gLast.Index = ci + W * cj;
    gLast.Fx = gx - float(ci);
    gLast.Fz = gz - float(cj);
    const float maximum = m_CellMaxima[gLast.Index];
    if (maximum == 0.0f && !IsEditorLand())
        return false;
    // The two bounds settle most points without interpolation. With corners from 0.2 to 0.4, a
    // point at 0.5 is clear and one at 0.1 is inside; a point at 0.3 needs the surface itself. A
    // point exactly on the surface counts as clear.
    if (p.y >= maximum)
        return false;
    if (p.y < m_CellMinima[gLast.Index])
        return true;
    const float surface = SurfaceAt(gLast.Index, gLast.Fx, gLast.Fz);
    gLast.Surface = surface;
    return surface > p.y;
}

float HeightmapLogicEntity::SurfaceAt(int32_t k, float fx, float fz) const
{
    // Blends along x on both rows, then between the rows along z. With 0.2 and 0.4 on the first
    // row, 0.6 and 0.8 on the second, fx 0.5 and fz 0.25, the rows give 0.3 and 0.7 and the result
    // is 0.4. The index must name a cell, not a sample of the last column or row.
    return ((1.0f - fx) * m_Heights[k] + fx * m_Heights[k + 1]) * (1.0f - fz) +
           ((1.0f - fx) * m_Heights[k + W] + fx * m_Heights[k + W + 1]) * fz;
}

bool HeightmapLogicEntity::SweepTrajectory()
{
    // Steps through the parts of the path inside the terrain's box, narrows the first hit by
    // halving, and writes it to the shared query if it comes before the hit already there. True
    // means the terrain was hit, even when the query kept an earlier hit.
    LandCollisionQuery& q = GetLandCollisionQuery();
    // The busy flag hides the terrain from its own sweeps: RaiseUnderLand needs to hit the land
    // above, not the hills it is raising.
    if (!HasGrid() || (m_Flags & kBusy) != 0)
        return false;
    // The horizon counts steps and TimeScale turns them into the time unit of the velocity. The
    // hit time is divided by it again at the end.
    const float endTime = float(q.StepHorizon) * q.TimeScale;
    if (!(endTime > 0.0f) || !std::isfinite(endTime))
        return false;
    // The acceleration is halved once here, so each position is start + velocity x t + half x t x
    // t.
    const XVector3 start = q.Start, velocity = q.Velocity, halfAcceleration = q.Acceleration * 0.5f;
    const XVector3 s = ToNormalised(start);
    const XVector3 v = {velocity.x / m_Extent.x, velocity.y / m_Extent.y, velocity.z / m_Extent.z};
    const XVector3 a = {halfAcceleration.x / m_Extent.x, halfAcceleration.y / m_Extent.y,
                        halfAcceleration.z / m_Extent.z};
    // Positions are computed from the start each time instead of added up, so errors do not gather
    // over many steps.
    const auto at = [&](float t) { return s + v * t + a * (t * t); };

    // A path straight up or down (one whose time squared stays in range, which would otherwise
    // move it off its column) lists only its y planes' crossings: those it reads are the same.
    const bool upright = velocity.x == 0.0f && velocity.z == 0.0f && q.Acceleration.x == 0.0f &&
                         q.Acceleration.z == 0.0f && std::isfinite(endTime * endTime);
    const XVector3 boxMin = {kHeightmapMinimum.x, kHeightmapSolidFloor, kHeightmapMinimum.z};
    LandBoxCrossings box;
    if (!upright ||
        !ComputeUprightBoxCrossingTimes(start, velocity, halfAcceleration, boxMin, kHeightmapMaximum, endTime, &box))
        ComputeBoxCrossingTimes(start, velocity, halfAcceleration, boxMin, kHeightmapMaximum, endTime, &box);
    // One bit per condition of the box; each crossing flips its bits, and the path is inside while
    // the mask equals kBoxInside.
    uint8_t mask = box.StartMask;
    uint32_t cursor = 0;
    // Crossings before time 0 are passed over without flipping anything, since the start mask
    // already describes the start.
    while (cursor < box.Count && box.Times[cursor] < 0.0f)
        ++cursor;

    // The march step is a distance for a path that moves at most a unit per unit of time; a
    // segment longer than 1,000 units moves faster, and its step shrinks with its speed.
    const float speed = velocity.Length();
    // The step is a time. Dividing by the speed keeps the distance between samples at m_MarchStep.
    const float step = speed > kFastestFixedStepSpeed ? m_MarchStep / speed : m_MarchStep;
    float t = 0.0f, previous = 0.0f, hitTime = 0.0f;
    XVector3 hitPoint = {0, 0, 0};
    bool found = false;
    uint32_t samples = 0;
    // A path straight up or down keeps to one cell: once a sample has looked at it, the cell's
    // corners and the surface above the path are known, and every later look would find the same
    // (and leave behind the same): a sample at or above the highest corner is clear, one below the
    // lowest is inside, one between is compared with the surface. Anywhere off the grid, nothing.
    bool looked = false, onGrid = false;
    float clearFrom = 0.0f, insideBelow = 0.0f, surface = 0.0f;
    // A straight path (a segment: the cameras' probes, the sight lines) that passes over every
    // cell it may cross meets nothing. Its samples are stepped through all the same, but each
    // only finds whether it lies on the grid: the last one that does is looked at once at the
    // end, which leaves the last contact as the samples one by one would have.
    const bool clear = !upright && a.x == 0.0f && a.y == 0.0f && a.z == 0.0f && std::isfinite(endTime * endTime) &&
                       StraightPathClearsCells(s, at(endTime), m_CellMaxima);
    bool sampled = false, clearOnGrid = false;
    XVector3 lastOnGrid = {0, 0, 0};
    // Answers for one sample in one of three ways: for a path known to be clear it just notes the
    // point, for an upright path it reuses the cell's stored bounds, and otherwise it asks
    // IsPointBelowSurface.
    const auto below = [&](const XVector3& p) {
        if (clear) {
            sampled = true;
            // The same grid test as in IsPointBelowSurface; the two must agree for the final look
            // to leave the right contact.
            if (p.x >= 0.0f && p.x < 1.0f && p.z >= 0.0f && p.z < 1.0f && p.y == p.y) {
                clearOnGrid = true;
                lastOnGrid = p;
            }
            return false;
        }
        // Off the grid clearFrom is minus infinity, so any height but NaN returns here.
        if (looked && p.y >= clearFrom)
            return false;
        if (looked && onGrid && p.y == p.y) {
            if (p.y < insideBelow)
                return true;
            // Done here because the full test would also have left the surface height in the
            // contact.
            gLast.Surface = surface;
            return surface > p.y;
        }
        const bool inside = IsPointBelowSurface(p);
        // The first usable sample fills the stored values. NaN is left out, as it says nothing
        // about the cell.
        if (upright && !looked && p.y == p.y) {
            looked = true;
            const bool inCell = p.x >= 0.0f && p.x < 1.0f && p.z >= 0.0f && p.z < 1.0f;
            const float maximum = inCell ? m_CellMaxima[gLast.Index] : 0.0f;
            onGrid = inCell && !(maximum == 0.0f && !IsEditorLand());
            clearFrom = onGrid ? maximum : -HUGE_VALF;
            if (onGrid) {
                insideBelow = m_CellMinima[gLast.Index];
                surface = SurfaceAt(gLast.Index, gLast.Fx, gLast.Fz);
            }
        }
        return inside;
    };
    // Alternates between sampling a stretch inside the box and jumping to the next crossing, so no
    // samples are spent outside.
    while (t < endTime && !found) {
        if (mask == kBoxInside) {
            const float next = cursor < box.Count ? box.Times[cursor] : endTime;
            // Starts a twentieth of a step early, so that rounding in the crossing time cannot
            // skip a surface right at the box's face. It does not go before the path's start.
            t = std::max(t - 0.05f * step, 0.0f);
            previous = t;
            for (float sampleTime = t;;) {
                // Once an upright path has looked at its cell, a sample at or above the cell's
                // highest corner is clear and changes nothing but the time: those are stepped
                // through here, computing only the height (as at() does), and the sample that may
                // not be clear goes on below as any other.
                if (looked) {
                    bool skipped = false;
                    // The stopping conditions match those of the loop below. The sample limit is
                    // checked one early, which leaves the last permitted sample to that loop.
                    while (sampleTime < endTime && !(sampleTime > next) && samples + 1 < kMaxSweepSamples) {
                        const float y = s.y + v.y * sampleTime + a.y * (sampleTime * sampleTime);
                        if (!(y >= clearFrom))
                            break;
                        skipped = true;
                        previous = sampleTime;
                        ++samples;
                        const float after = sampleTime + step;
                        sampleTime = after > sampleTime ? after : endTime;
                    }
                    // The skipped samples were clear, so the contact is saved as they would have
                    // done.
                    if (skipped)
                        gSaved = gLast;
                }
                float time = sampleTime;
                bool last = false;
                if (sampleTime >= endTime) {
                    // The path left the box before its end, so there is nothing to sample at the
                    // end. Otherwise the end itself is tested, even when the steps do not land on
                    // it.
                    if (next < endTime)
                        break;
                    time = endTime;
                    last = true;
                } else if (sampleTime > next) {
                    break;
                }
                const XVector3 p = at(time);
                if (below(p)) {
                    found = true;
                    hitTime = time;
                    hitPoint = p;
                    break;
                }
                // Saved after clear samples only, so on a hit it still holds the cell before the
                // surface. A path known to be clear does this once, after the loop.
                if (!clear)
                    gSaved = gLast;
                previous = time;
                // The limit bounds the work for very long paths; reaching it ends the sweep
                // without a hit.
                if (last || ++samples >= kMaxSweepSamples)
                    break;
                const float after = sampleTime + step;
                // Where the step no longer moves the time, the path's end is the last sample.
                sampleTime = after > sampleTime ? after : endTime;
            }
            if (found || samples >= kMaxSweepSamples)
                break;
        }
        if (cursor >= box.Count)
            break;
        t = box.Times[cursor];
        mask ^= box.Bits[cursor++];
        // Crossings at the same moment are applied together. A path entering through an edge or
        // corner flips several bits at once, and the states between them are not real.
        while (cursor < box.Count && !(box.Times[cursor] > t)) {
            t = box.Times[cursor];
            mask ^= box.Bits[cursor++];
        }
    }
    if (clear) {
        if (clearOnGrid)
            (void)IsPointBelowSurface(lastOnGrid);
        if (sampled)
            gSaved = gLast;
    }
    if (!found)
        return false;

    XVector3 free = hitPoint, inside = hitPoint;
    float contact = previous;
    // A hit at the very start has no clear stretch before it to narrow, and some queries ask for
    // no narrowing. The hit's own cell then serves for the normal, and both reported positions are
    // the same.
    if (hitTime <= 0.0f || q.Refine == 0) {
        gSaved = gLast;
    } else {
        // Five halvings between the sample step before the hit and the hit (an upright path's
        // still answered from the cell it looked at).
        float low = std::max(hitTime - step, 0.0f), high = hitTime;
        free = at(low);
        for (int i = 0; i < 5; ++i) {
            const float middle = (low + high) * 0.5f;
            const XVector3 p = at(middle);
            if (below(p)) {
                high = middle;
                inside = p;
            } else {
                low = middle;
                free = p;
                // The saved contact follows the clear end, so the normal is taken where the body
                // stops and not from inside the ground.
                gSaved = gLast;
            }
        }
        // The clear end is reported, which keeps the contact on the outside of the surface.
        contact = low;
    }
    const float tau = std::max(contact, 0.0f);
    const float stepTime = tau / q.TimeScale;
    // Cut to whole steps: a contact at step 7.8 is recorded as step 7, the last whole one before
    // it.
    const uint32_t n = TruncSteps(stepTime);
    // Strictly earlier wins. On a tie the hit another test recorded stays, together with all its
    // fields.
    if (n < q.HitStep) {
        q.HitStep = n;
        // Shortening the horizon lets tests that run later on this query stop at this hit.
        q.StepHorizon = n;
        q.HitTime = stepTime;
        q.HitFrame = kHeightmapFrameIndex;
        q.HitIsObject = 0;
        // The normal is left to ComputeNormal, which is spared when nobody asks for it.
        q.NormalValid = 0;
        q.FreeGridPosition = free;
        q.SolidGridPosition = inside;
        // Rebuilt in world units with the full acceleration, hence the half that halfAcceleration
        // already contained above.
        q.HitPoint = start + velocity * tau + q.Acceleration * (tau * tau * 0.5f);
        q.HitVelocity = velocity + q.Acceleration * tau;
        q.HitVoxelX = uint8_t(gLast.Column);
        q.HitVoxelY = 0;
        q.HitVoxelZ = uint8_t(gLast.Row);
    }
    return true;
}

void HeightmapLogicEntity::ComputeNormal()
{
    LandCollisionQuery& q = GetLandCollisionQuery();
    if (!HasGrid()) {
        q.SetNormal({0.0f, 1.0f, 0.0f});
        return;
    }
    // The cell comes from the last sweep that saved a contact, so no other sweep may run in
    // between. Without a grid the normal is straight up.
    const int32_t k = gSaved.Index;
    const float fx = gSaved.Fx, fz = gSaved.Fz;
    const float h00 = m_Heights[k], h10 = m_Heights[k + 1], h01 = m_Heights[k + W], h11 = m_Heights[k + W + 1];
    // The x part is the height at the cell's left edge less that at its right edge, so the normal
    // leans downhill; z works the same way between the rows. World slopes would carry a factor of
    // the box height. All three parts are divided by it instead, which leaves the direction
    // unchanged and gives y its 1 / m_Extent.y.
    XVector3 normal = {(((1.0f - fz) * h00 + fz * h01) - ((1.0f - fz) * h10 + fz * h11)) * float(W) / m_Extent.x,
                       1.0f / m_Extent.y,
                       (((1.0f - fx) * h00 + fx * h10) - ((1.0f - fx) * h01 + fx * h11)) * float(H) / m_Extent.z};
    normal.Normalise();
    q.SetNormal(normal);
}

void HeightmapLogicEntity::CarveExplosion(const ExplosionMessage& explosion)
{
    const XVector3 e = explosion.m_DamageEpicentre, d = explosion.m_Direction;
    const float r = explosion.m_LandDamageRadius;
    int32_t indestructible = 0;
    (void)ZNGetDataInt("Land.Indestructable", &indestructible);
    // Three ways for the terrain to stay whole: no grid, a setting for the land, and a flag for
    // the heightmap alone.
    if (!HasGrid() || indestructible != 0 || GetLandscapeState().HeightmapPermanent)
        return;
    // Checked before the radius is divided by and before NaN could reach the cell range.
    if (!(r > 0.0f) || !std::isfinite(r) || !IsFiniteVector(e) || IsOutsideBounds(e, r))
        return;
    const XVector3 s = ToNormalised(e);
    const float rx = r / kHeightmapExtent.x, ry = r / kHeightmapExtent.y, rz = r / kHeightmapExtent.z;
    const CellRange range = GetCellRange(s, rx, rz);
    HeightmapPresentation* drawing = Drawing();
    // Lumps are left out when nothing receives them or the direction is unusable; the crater is
    // carved all the same.
    const bool throwDebris = GetLandDebrisSink() != nullptr && IsFiniteVector(d);
    bool changed = false;
    for (int32_t j = range.FirstRow; j <= range.LastRow; ++j)
        for (int32_t i = range.FirstColumn; i <= range.LastColumn; ++i) {
            const int32_t k = i + j * W;
            const float old = m_Heights[k];
            // Uses the height before this explosion, so the outcome does not depend on the order
            // of the samples.
            const float dx = (float(i) / float(W - 1) - s.x) / rx, dy = (old - s.y) / ry,
                        dz = (float(j) / float(H - 1) - s.z) / rz;
            const float horizontal = dx * dx + dz * dz;
            // Samples above the centre count by horizontal distance alone, so a column of ground
            // standing over the blast is lowered too. Passing also means horizontal is below 1,
            // which the square root below needs.
            if (!(horizontal + (dy < 0.0f ? dy * dy : 0.0f) < 1.0f))
                continue;
            // Halfway down to the sphere's lower surface at this column; below the floor the
            // heights go negative.
            const float bottom = s.y - std::sqrt(1.0f - horizontal) * ry;
            // With the centre at 0.5, a vertical radius of 0.2 and a sample at 0.6 right over it,
            // the sphere's bottom is 0.3 and the new height 0.45. A sample that passed the test
            // lies above that bottom, so this lowers and does not raise.
            const float height = (old + bottom) * 0.5f;
            // Written directly because SetHeight would cut negative heights to 0.
            m_Heights[k] = height;
            changed = true;
            const float worldY = kHeightmapMinimum.y + height * m_Extent.y;
            if (drawing != nullptr)
                drawing->SetCellHeight(uint32_t(i), uint32_t(j), height, worldY);
            MarkChanged(k);
            if (!throwDebris)
                continue;
            // The lumps start on the 100-sample spacing (not 99): where the crater's samples
            // were thrown from since the first levels were made.
            const XVector3 from = {kHeightmapMinimum.x + float(i) * kHeightmapExtent.x / 100.0f, worldY,
                                   kHeightmapMinimum.z + float(j) * kHeightmapExtent.z / 100.0f};
            XVector3 u = from - e;
            const float u2 = u.LengthSquared();
            // A lump exactly at the epicentre has no direction to fly in.
            if (!(u2 > 0.0f))
                continue;
            // Closer lumps fly faster: the factor is close to 0.105 beside the epicentre and 0.035
            // at the distance of the radius.
            u = FastUnit(u) * ((1.5f - u2 / (r * r)) * 0.07f);
            const float along = XVector3::Dot(u, d);
            // Adds a push along the explosion's direction, at least 0.09 and stronger the more the
            // lump's own motion is aligned with or against it: along 0.02 gives 0.17, along -0.02
            // gives 0.19.
            u += d * (along < 0.0f ? 0.09f - 5.0f * along : 4.0f * along + 0.09f);
            const uint32_t texture =
                drawing != nullptr ? drawing->GetDebrisTexture(uint32_t(i), uint32_t(j)) : kNoHeightmapDebrisTexture;
            SpawnLandDebris(from, u, texture, false);
        }
    if (!changed)
        return;
    (void)ZNSetDataInt("Land.Changed", 1);
    // Starts one cell earlier in both directions, because a changed sample is also a corner of the
    // cells before it.
    UpdateCellBounds(std::max(range.FirstColumn - 1, 0), std::max(range.FirstRow - 1, 0), range.LastColumn,
                     range.LastRow);
}

void HeightmapLogicEntity::AddHill(const XVector3& centre, float radius, float blend, float frequency0,
                                   float frequency1, float jitter, float wobble)
{
    if (!HasGrid() || !IsFiniteVector(centre) || !std::isfinite(radius) || !std::isfinite(blend) ||
        !std::isfinite(frequency0) || !std::isfinite(frequency1) || !std::isfinite(jitter) || !std::isfinite(wobble))
        return;
    // Writes heights and blend values only. RebuildGraphics afterwards gives the mesh, the relight
    // marks and the cell bounds.
    const int32_t cx = TruncCells((centre.x - kHeightmapMinimum.x) * float(W) / kHeightmapExtent.x);
    const int32_t cz = TruncCells((centre.z - kHeightmapMinimum.z) * float(H) / kHeightmapExtent.z);
    const float hy = (centre.y - kHeightmapMinimum.y) / m_Extent.y;
    // A hill narrower than one cell raises nothing (and divides by nothing).
    const int32_t cells = std::min(TruncCells(float(W) * radius / kHeightmapExtent.x), 4 * W);
    if (cells < 1)
        return;
    const int64_t r2 = int64_t(cells) * cells;
    HeightmapPresentation* drawing = Drawing();
    const uint8_t blendValue = uint8_t(std::clamp(std::trunc(blend), 0.0f, 255.0f));
    // Covers twice the radius on each side, since the wobble can push the hill's outline beyond
    // its circle.
    for (int32_t j = std::max(cz - 2 * cells, 0); j < std::min(cz + 2 * cells, H); ++j)
        for (int32_t i = std::max(cx - 2 * cells, 0); i < std::min(cx + 2 * cells, W); ++i) {
            const float angle = frequency0 * float(i) + frequency1 * float(j);
            // Shifts the point before its distance is measured, by an angle that changes across
            // the grid. This bends the round outline; a wobble of 0 leaves a plain dome.
            const float ox = ZefDetSin(angle) * wobble + float(i - cx);
            const float oz = ZefDetCos(angle) * wobble + float(j - cz);
            // A fixed roughness between -50 and 49 that depends on the sample alone, so the same
            // hill comes out the same each time. For sample (0, 0) it is 17 x 13 = 221, cut to 21,
            // less 50, so -29. The product stays below 2^31 across the grid.
            const int32_t hash = ((j * (j + 1) + 17) * (i * (i + 1) + 13)) % 100 - 50;
            // A dome: full height at the centre, 0 at the radius and negative beyond. The
            // roughness adds at most 0.025 times the jitter either way.
            float target = ((float(r2) - (ox * ox + oz * oz)) / float(r2)) * hy + float(hash) * jitter * 0.0005f;
            // Toward the grid's edge the hill tapers off over five samples (measured from 100,
            // not 99, so the last column keeps a fifth).
            const int32_t ei = std::min(i, 100 - i), ej = std::min(j, 100 - j);
            if (ei < 5 && ej < 5) {
                // Near a corner the distance to the point five samples in from both edges counts,
                // which rounds the taper. Two samples from both edges gives (5 - 4.24) / 5, about
                // 0.15.
                const float fi = float(5 - ei), fj = float(5 - ej);
                target *= std::max(5.0f - std::sqrt(fi * fi + fj * fj), 0.0f) / 5.0f;
            } else if (ei < 5) {
                // Along one edge the taper is linear: two samples in keeps 2 / 5 of the height.
                target *= float(ei) / 5.0f;
            } else if (ej < 5) {
                target *= float(ej) / 5.0f;
            }
            // Hills only raise. Where two overlap the higher one wins, and the blend changes just
            // where this hill became the surface.
            if (m_Heights[i + j * W] < target) {
                SetHeight(uint32_t(i), uint32_t(j), target);
                if (drawing != nullptr)
                    drawing->SetCellBlend(uint32_t(i), uint32_t(j), blendValue);
            }
        }
}

void HeightmapLogicEntity::BuildMesh(float* heights, const uint8_t* blend)
{
    // Applied here as well as in the presentation, so that the heights used for collision come out
    // the same whether or not anything is drawn.
    ApplyHeightmapSkirt(heights);
    // Has to follow the skirt, and is kept by the logic itself because Import needs the area
    // without a presentation too.
    m_Occupied.Widen(heights);
    if (HeightmapPresentation* drawing = Drawing())
        (void)drawing->BuildMesh(heights, blend, kHeightmapMinimum.y, m_Extent.y, false);
}

void HeightmapLogicEntity::RebuildGraphics()
{
    if (!HasGrid())
        return;
    // The skirt changes the stored heights in place. The null blend keeps the values the
    // presentation already has.
    BuildMesh(m_Heights.GetData(), nullptr);
    HeightmapPresentation* drawing = Drawing();
    for (int32_t k = 0; k < kHeightmapSamples; ++k) {
        // A new mesh starts with alpha 0 at each vertex; this call writes the fade that makes it
        // visible.
        if (drawing != nullptr)
            drawing->SetCellHeight(uint32_t(k % W), uint32_t(k / W), m_Heights[k],
                                   kHeightmapMinimum.y + m_Heights[k] * m_Extent.y);
        MarkChanged(k);
    }
    // Last, because the skirt may have changed heights since the bounds were taken.
    UpdateAllCellBounds();
}

void HeightmapLogicEntity::ImportHeights(const float* heights, const uint8_t* blend)
{
    if (!HasGrid() || heights == nullptr)
        return;
    // Copied because BuildMesh rewrites what it is given, and the caller's array is not to change.
    std::vector<float> incoming(heights, heights + kHeightmapSamples);
    std::vector<uint8_t> blends(kHeightmapSamples, 0);
    if (blend != nullptr)
        blends.assign(blend, blend + kHeightmapSamples);
    HeightmapPresentation* drawing = Drawing();
    const bool editor = IsEditorLand();
    // In the editor the mesh already has vertices for the whole grid, so moving them is enough.
    if (!editor)
        BuildMesh(incoming.data(), blends.data());
    for (int32_t k = 0; k < kHeightmapSamples; ++k) {
        const uint32_t i = uint32_t(k % W), j = uint32_t(k / W);
        if (drawing != nullptr)
            drawing->SetCellBlend(i, j, blends[size_t(k)]);
        const float height = incoming[size_t(k)];
        // The editor imports again after small changes; skipping equal samples keeps them from
        // being relit.
        if (editor && m_Heights[k] == height)
            continue;
        if (drawing != nullptr)
            drawing->SetCellHeight(i, j, height, kHeightmapMinimum.y + height * m_Extent.y);
        // Stores the height after BuildMesh has applied the skirt to it, so collision and picture
        // agree.
        SetHeight(i, j, height);
        MarkChanged(k);
    }
    UpdateAllCellBounds();
}

void HeightmapLogicEntity::ClearHeights()
{
    const std::vector<float> heights(kHeightmapSamples, 0.0f);
    const std::vector<uint8_t> blend(kHeightmapSamples, 0);
    // Goes through the import so that the mesh, marks and bounds follow the cleared heights.
    ImportHeights(heights.data(), blend.data());
}

void HeightmapLogicEntity::ResampleFrom(const float* samples, uint32_t width, uint32_t depth, const XVector3& minimum,
                                        const XVector3& maximum, bool clearOutside)
{
    if (!HasGrid())
        return;
    const float spanX = maximum.x - minimum.x, spanZ = maximum.z - minimum.z;
    // Both spans are divided by and each lookup needs a second sample on both axes, so such input
    // is refused with the terrain left as it was.
    if (samples == nullptr || width < 2 || depth < 2 || width > 4096 || depth > 4096 || !(spanX != 0.0f) ||
        !(spanZ != 0.0f) || !IsFiniteVector(minimum) || !IsFiniteVector(maximum)) {
        ZefReportErrorF("Heightmap: a grid of %u x %u samples over a box without width or depth cannot be "
                        "resampled\n",
                        width, depth);
        return;
    }
    // Starts from the present heights, so samples the source does not cover keep theirs unless
    // clearOutside is set.
    std::vector<float> scratch(m_Heights.GetData(), m_Heights.GetData() + kHeightmapSamples);
    for (int32_t i = 0; i < W; ++i)
        for (int32_t j = 0; j < H; ++j) {
            const XVector3 p = GetCellPosition(uint32_t(i), uint32_t(j));
            const float sx = (p.x - minimum.x) * float(width) / spanX, sz = (p.z - minimum.z) * float(depth) / spanZ;
            float& out = scratch[size_t(i + j * W)];
            // The interpolation reads one sample further on both axes, hence the limit of size -
            // 1. The negated form sends NaN this way too.
            if (!(sx >= 0.0f && sz >= 0.0f && sx < float(width - 1) && sz < float(depth - 1))) {
                if (clearOutside)
                    out = 0.0f;
                continue;
            }
            const uint32_t ix = uint32_t(sx), iz = uint32_t(sz);
            const float fx = sx - float(ix), fz = sz - float(iz);
            const float* row = samples + size_t(ix) + size_t(iz) * width;
            // The same blend of four neighbours as SurfaceAt, on the source's own row length.
            const float sample = (row[0] * (1.0f - fx) + row[1] * fx) * (1.0f - fz) +
                                 (row[width] * (1.0f - fx) + row[width + 1] * fx) * fz;
            // Source samples are fractions of the source box's height, so they pass through world
            // height before being made fractions of this terrain's box.
            const float worldY = minimum.y + (maximum.y - minimum.y) * sample;
            const float height = (worldY - kHeightmapMinimum.y) / m_Extent.y;
            out = height > 0.0f ? std::min(height, 1.0f) : 0.0f;
        }
    BuildMesh(scratch.data(), nullptr);
    HeightmapPresentation* drawing = Drawing();
    for (int32_t k = 0; k < kHeightmapSamples; ++k) {
        // Stored after BuildMesh, because the skirt has by then been applied to scratch.
        SetHeight(uint32_t(k % W), uint32_t(k / W), scratch[size_t(k)]);
        if (drawing != nullptr)
            drawing->SetCellHeight(uint32_t(k % W), uint32_t(k / W), m_Heights[k],
                                   kHeightmapMinimum.y + m_Heights[k] * m_Extent.y);
        MarkChanged(k);
    }
    UpdateAllCellBounds();
}

void HeightmapLogicEntity::RaiseUnderLand(int32_t smallest, int32_t largest)
{
    if (!HasGrid())
        return;
    if (smallest < 1 || largest < smallest) {
        ZefReportErrorF("Heightmap: hills of %d to %d cells cannot be raised\n", int(smallest), int(largest));
        return;
    }
    // Makes SweepTrajectory skip the heightmap, so the upward probes see the rest of the land
    // alone. It has to be lowered again on every way out after this point.
    m_Flags |= kBusy;
    for (int32_t i = 0; i < W; ++i)
        for (int32_t j = 0; j < H; ++j) {
            XVector3 from = GetCellPosition(uint32_t(i), uint32_t(j));
            from.y = kHeightmapMinimum.y;
            // Shoots straight up from the floor at one unit per step, so the hit step is also the
            // distance to the land above.
            TrajectorySweep(from, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 96, true, 0, 0);
            const uint32_t g = GetLandCollisionQuery().HitStep;
            // No land within 96 units over this sample: nothing to support.
            if (g >= 96)
                continue;
            float top = float(g);
            // Hills reach at least world height 20, even under land that hangs lower.
            if (kHeightmapMinimum.y + top < 20.0f)
                top = 20.0f - kHeightmapMinimum.y;
            // No modulo by an empty range: equal radii give that radius.
            const int32_t spread = largest - smallest;
            // The largest radius itself is not drawn: 4 and 8 give radii from 4 to 7.
            const int32_t n = smallest + (spread > 0 ? int32_t(m_EditorRandom.Next() % uint32_t(spread)) : 0);
            // A hill that would cross the grid's edge is left out whole, so the index below needs
            // no check.
            if (i - n < 0 || i + n >= W || j - n < 0 || j + n >= H)
                continue;
            const float n2 = float(n * n);
            for (int32_t di = -n; di < n; ++di)
                for (int32_t dj = -n; dj < n; ++dj) {
                    // A dome as high as the land above it: with radius 4 and two samples off
                    // centre it is (16 - 4) / 16, three quarters of top. Its corners come out
                    // negative.
                    const float height = ((n2 - float(dj * dj) - float(di * di)) / n2) * top / m_Extent.y;
                    const int32_t k = i + di + (j + dj) * W;
                    // Only raises, so overlapping hills join at the higher surface.
                    if (height > m_Heights[k])
                        SetHeight(uint32_t(i + di), uint32_t(j + dj), height);
                }
        }
    for (int32_t k = 0; k < kHeightmapSamples; ++k)
        MarkChanged(k);
    BuildMesh(m_Heights.GetData(), nullptr);
    // The queries must see the new hills too.
    UpdateAllCellBounds();
    // Lowered once heights and bounds agree again; until then sweeps pass the terrain by.
    m_Flags = uint8_t(m_Flags & ~kBusy);
}

void HeightmapLogicEntity::Relight()
{
    if (!HasGrid())
        return;
    // Nothing marked: the walk would step over one empty word per unit of the budget. Stepping
    // the cursor the same way keeps the order in which later marks are relit.
    if (m_MarkedCount == 0) {
        // As if each step had met an empty word, wrapping round at the end of the set.
        m_RelightCursor = (m_RelightCursor + kRelightBudget) % uint32_t(m_MarkWords);
        return;
    }
    uint32_t budget = 0;
    while (budget < kRelightBudget) {
        const int32_t word = int32_t(m_RelightCursor);
        uint32_t bits = m_Changed[word];
        // An empty word still costs a unit, so one call cannot circle the whole set for nothing.
        if (bits == 0) {
            m_RelightCursor = (m_RelightCursor + 1) % uint32_t(m_MarkWords);
            ++budget;
            continue;
        }
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if (((bits >> bit) & 1u) == 0)
                continue;
            // The mark is cleared and written back before the sample is handled, together with the
            // count. Stopping halfway through a word then neither loses marks nor repeats a
            // sample.
            bits &= ~(1u << bit);
            m_Changed[word] = bits;
            --m_MarkedCount;
            // Word 3, bit 4 is sample 100: column 0 of row 1.
            const int32_t sample = word * 32 + int32_t(bit);
            const int32_t i = sample % W, j = sample / W;
            // 10,000 samples do not fill a whole number of 32-bit words, so the index is checked.
            // The last row is passed over because its slope would need a row beyond the grid.
            // Samples without terrain have nothing to colour.
            if (sample >= kHeightmapSamples || !(m_Heights[sample] > 0.0f) || j == H - 1) {
                budget += 1;
            } else {
                RelightSample(i, j);
                budget += 10;
            }
            // Returns without moving the cursor, so the next call goes on with the bits left in
            // this word.
            if (budget >= kRelightBudget)
                return;
        }
        m_RelightCursor = (m_RelightCursor + 1) % uint32_t(m_MarkWords);
        ++budget;
    }
}

void HeightmapLogicEntity::RelightSample(int32_t i, int32_t j)
{
    // The shade only colours the drawn terrain: where no frame is shown there is nothing to colour,
    // and the sun's sweep would be the dearest part of a tick.
    if (!Zef3dAppBase::ShowsFrames())
        return;
    // Must not be a sample of the last row, since the next row's height is read; Relight sees to
    // that.
    const int32_t k = i + j * W;
    const float h0 = m_Heights[k];
    // The upward part of the surface normal, left in the same scale as the slopes below.
    const float t = 1.0f / m_Extent.y;
    const float gz = (h0 - m_Heights[k + W]) * float(H) / kHeightmapExtent.z;
    // Brightness follows the angle between the slope along z and the sun: level ground under a sun
    // straight above gives 128 + 127 = 255, and slopes turned away fall below 128.
    int32_t shade = 128 + int32_t(127.0f * (m_Sun.y * t + m_Sun.z * gz) / std::sqrt(gz * gz + t * t));
    // Land between the sample and the sun shades it.
    const XVector3 from = GetCellPosition(uint32_t(i), uint32_t(j)) + m_Sun;
    // Overwrites the shared collision query, so a caller cannot count on an earlier result
    // surviving a relight.
    TrajectorySweep(from, m_Sun, {0.0f, 0.0f, 0.0f}, 1000, false, 0, 0);
    const uint32_t hit = std::min<uint32_t>(GetLandCollisionQuery().HitStep, 1001);
    // The nearer the obstacle, the darker: a hit at step 0 limits the shade to 105, at 500 to 180,
    // and at 1000 to 255, no limit at all. Taking the smaller value means a shadow can only
    // darken.
    shade = std::min<int32_t>(shade, int32_t(105 + hit * 150 / 1000));
    // The last column takes its x neighbour from the next row's first sample.
    const float gx = (h0 - m_Heights[k + 1]) * float(W) / kHeightmapExtent.x;
    // Level ground gives 128; ground that falls toward higher x gives more and ground that rises
    // gives less.
    const int32_t tint = 128 + int32_t(127.0f * gx / std::sqrt(gx * gx + t * t));
    if (HeightmapPresentation* drawing = Drawing())
        drawing->SetCellColour(uint32_t(i), uint32_t(j), uint8_t(std::clamp(tint, 0, 255)),
                               uint8_t(std::clamp(shade, 0, 255)));
}

void HeightmapLogicEntity::Import(const char* text)
{
    if (!HasGrid())
        return;
    // Starts as empty terrain without a second texture, which is what remains of the blend when a
    // generator supplies none.
    std::vector<float> heights(kHeightmapSamples, 0.0f);
    std::vector<uint8_t> blend(kHeightmapSamples, 0);
    // A null text counts as empty and so asks for the generated heightmap.
    const std::string name = text != nullptr ? text : "";
    if (!name.empty()) {
        std::string path;
        // A name that is no level path, a missing or refused file and a generator without a result
        // all end the same way: the entity removes itself and the match goes on without a
        // heightmap.
        if (!HeightmapPathOfLevel(name.c_str(), &path)) {
            ZefReportErrorF("Heightmap: '%.*s' names no level; the level has no heightmap\n", kZefReportEchoMax,
                            name.c_str());
            (void)RemoveTask();
            return;
        }
        // A level without a heightmap file has no heightmap.
        if (ZefFailed(LoadHeightmapFile(path, heights.data(), blend.data()))) {
            (void)RemoveTask();
            return;
        }
    } else {
        const float* generated = nullptr;
        const uint8_t* generatedBlend = nullptr;
        if (!GetLandGenerators()->GetGeneratedHeightmap(&generated, &generatedBlend) || generated == nullptr) {
            (void)RemoveTask();
            return;
        }
        // Copied at once, so nothing later depends on the generator's own arrays.
        heights.assign(generated, generated + kHeightmapSamples);
        if (generatedBlend != nullptr)
            blend.assign(generatedBlend, generatedBlend + kHeightmapSamples);
    }
    ImportHeights(heights.data(), blend.data());
    // The computer players' path graph learns the area the terrain occupies.
    const HeightmapOccupiedArea& area = m_Occupied;
    // Comes after the import, which fills in the area outside the editor. Sample numbers are
    // turned into world x and z; y is 0 at both corners because just the footprint matters.
    GetLandWorld()->AddLandBlock({kHeightmapMinimum.x + kHeightmapExtent.x * area.FirstColumn / float(W), 0.0f,
                                  kHeightmapMinimum.z + kHeightmapExtent.z * area.FirstRow / float(H)},
                                 {kHeightmapMinimum.x + kHeightmapExtent.x * area.LastColumn / float(W), 0.0f,
                                  kHeightmapMinimum.z + kHeightmapExtent.z * area.LastRow / float(H)});
}
