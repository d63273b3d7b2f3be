#pragma once
// HeightmapLogicEntity: the heightmap terrain around and beneath the land frames: 100 x 100
// height samples over the box (-1500, -26, -1500) .. (1500, 70, 1500). It owns the heights and
// answers what the match asks of them: whether a point, a sphere or a ballistic path meets the
// terrain, the surface normal at the last contact, the crater an explosion digs, the hills the
// land generators raise, the import of a level's ".hmp" file, resampling, the editor's hills
// under overhanging land, and the slow relighting of changed samples. It creates its drawing
// (HeightmapGraphicEntity) as a child task and feeds it through HeightmapPresentation.
//
// Heights are normalised to the box: world y = -26 + 96 h; 0 means no terrain at that sample
// (except in the land editor, whose floor is solid everywhere), and everything below the surface
// down to y = -5000 is solid. Sample (i, j) lies at x = -1500 + 3000 i / 99, z = -1500 + 3000 j / 99.
//
// One exists at a time: the landscape creates it as its child task on an import, and it removes
// itself when the level has no heightmap. While it lives (from construction to clean-up) it is
// the land queries' terrain (LandHeightmapCollision), the land's changed-cell sink and
// GetHeightmapLogicEntity(); it answers nothing before its arrays exist. Main thread only.
#include "code/brantle/data/shared/CheckedArray.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/land/HeightmapMesh.h"
#include "code/brantle/land/LandHeightmapCollision.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/object/ZefPtr.h"

class ExplosionMessage;

// The terrain box and its extents.
constexpr XVector3 kHeightmapMinimum = {-1500.0f, -26.0f, -1500.0f};
constexpr XVector3 kHeightmapMaximum = {1500.0f, 70.0f, 1500.0f};
constexpr XVector3 kHeightmapExtent = {3000.0f, 96.0f, 3000.0f};
// The terrain is solid down to this world height.
constexpr float kHeightmapSolidFloor = -5000.0f;
// Changed marks: one bit per sample.
constexpr int32_t kHeightmapMarkWords = kHeightmapSamples / 32 + 1;

class HeightmapLogicEntity : public LogicEntity, public LandHeightmapCollision, public ZNHeightmapCells
{
    ZEF_DECLARE_CLASS(HeightmapLogicEntity, LogicEntity, "{D53CCD7E-AA34-4663-811F-3019C3E9CF14}")
public:
    HeightmapLogicEntity();
    ~HeightmapLogicEntity() override;

    // Relights changed samples within its budget; every logic tick.
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Collision (LandHeightmapCollision).
    bool TouchesSphere(const XVector3& centre, float radius) override;
    bool SweepTrajectory() override;
    void ComputeNormal() override;
    // True when a normalised point lies under the surface; records the last contact. Points
    // with normalised x or z below 0 or at 1 or beyond find nothing and leave the contact.
    bool IsPointBelowSurface(const XVector3& point);

    // Digs the crater of an explosion and throws its lumps; "Land.Changed" becomes 1 when a sample
    // was lowered.
    void CarveExplosion(const ExplosionMessage& explosion);
    // Raises a hill (the land generators): centre and radius in world units, blend value of its
    // samples, wobble frequencies, jitter scale and wobble amplitude. Samples go only up. The
    // generators call RebuildGraphics after their hills.
    void AddHill(const XVector3& centre, float radius, float blend, float frequency0, float frequency1, float jitter,
                 float wobble);
    // Rebuilds the mesh from the current heights and sends every height again.
    void RebuildGraphics();
    // The drawing task made at initialisation (a HeightmapGraphicEntity), or null without one.
    BaseTask* GetGraphic() const { return m_Graphic.Get(); }
    // Replaces every height (clamped to 0 .. 1) and blend value, both in sample order.
    void ImportHeights(const float* heights, const uint8_t* blend);
    void ClearHeights();
    // Resamples another grid of width x depth samples spanning minimum .. maximum onto this one;
    // outside it a sample keeps its height, or becomes 0 with clearOutside.
    void ResampleFrom(const float* samples, uint32_t width, uint32_t depth, const XVector3& minimum,
                      const XVector3& maximum, bool clearOutside);
    // The editor's command: a hill of a radius from smallest up to (not including) largest cells
    // under every sample that has land above it.
    void RaiseUnderLand(int32_t smallest, int32_t largest);
    // Marks every sample of the rectangle (bounds included) for relighting.
    void MarkRectChanged(uint8_t firstColumn, uint8_t firstRow, uint8_t lastColumn, uint8_t lastRow);
    void MarkCellsChanged(uint8_t firstColumn, uint8_t firstRow, uint8_t lastColumn, uint8_t lastRow) override
    {
        MarkRectChanged(firstColumn, firstRow, lastColumn, lastRow);
    }
    // Stores a height clamped to 0 .. 1.
    void SetHeight(uint32_t column, uint32_t row, float height);
    XVector3 GetCellPosition(uint32_t column, uint32_t row) const;
    // Relights changed samples for at most 100 units of work: a sample with terrain costs 10, a
    // skipped sample or an empty mark word 1. With nothing marked it only moves the cursor on.
    void Relight();

    // What tests and tools read.
    float GetHeight(uint32_t column, uint32_t row) const;
    float GetCellMaximum(uint32_t column, uint32_t row) const;
    float GetCellMinimum(uint32_t column, uint32_t row) const;
    bool IsMarkedChanged(uint32_t column, uint32_t row) const;
    uint32_t GetRelightCursor() const { return m_RelightCursor; }
    uint32_t GetMarkedCount() const { return m_MarkedCount; }
    const HeightmapOccupiedArea& GetOccupiedArea() const { return m_Occupied; }
    const XVector3& GetSunDirection() const { return m_Sun; }
    bool IsBusy() const { return (m_Flags & kBusy) != 0; }
    static XVector3 ToNormalised(const XVector3& world);

private:
    // The surface's height over cell k at the fractions fx, fz across it (bilinear in the corners).
    float SurfaceAt(int32_t k, float fx, float fz) const;
    static constexpr uint8_t kBusy = 0x01;

    ZefResult Initialize();
    void CleanUp();
    void Import(const char* text);
    void UpdateCellBounds(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow);
    void UpdateAllCellBounds();
    void MarkChanged(int32_t sample);
    // Sends the mesh a whole grid (the skirt applied to it first) and widens the occupied area.
    void BuildMesh(float* heights, const uint8_t* blend);
    void RelightSample(int32_t column, int32_t row);
    bool HasGrid() const { return m_Heights.HasStorage(); }

    XVector3 m_Sun = {0.0f, 1.0f, 0.0f};
    CheckedArray<float> m_Heights;
    CheckedArray<float> m_CellMaxima;
    CheckedArray<float> m_CellMinima;
    CheckedArray<uint32_t> m_Changed;
    int32_t m_MarkWords = kHeightmapMarkWords;
    // The samples marked in m_Changed: an unchanged tick need not walk the words.
    uint32_t m_MarkedCount = 0;
    uint32_t m_RelightCursor = 0;
    XVector3 m_Extent = kHeightmapExtent;
    float m_MarchStep = 7.5f;
    MessageInterestHolder m_ImportInterest;
    uint8_t m_Flags = 0;
    // The occupied area the mesh builds found, kept here so that the match does not read it
    // back from the drawing.
    HeightmapOccupiedArea m_Occupied;
    // The editor's own generator: the hills under the land never draw from the logic one.
    ZefRandom m_EditorRandom;
    ZefPtr<BaseTask> m_Graphic;
};

// The live heightmap, or null (no heightmap in this level).
HeightmapLogicEntity* GetHeightmapLogicEntity();
