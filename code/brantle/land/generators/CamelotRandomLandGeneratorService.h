#pragma once
// The castle theme ("Land.Theme" "CAMELOT"): castles laid out on a 10 x 10 grid of cells over
// raised ground, walled along their outer edges with straight and curved pieces, buttresses at
// the walls' ends, forts grown at the rooms' centres and large details on the high ground. The
// corner heights (fractions of the height range) shape both the walls and the heightmap.
#include "code/brantle/land/generators/RandomLandGeneratorService.h"

#include <array>

class CamelotRandomLandGeneratorService final : public RandomLandGeneratorService
{
    ZEF_DECLARE_CLASS(CamelotRandomLandGeneratorService, RandomLandGeneratorService,
                      "{E08D80B5-6B07-43CF-84D3-C61ACF0C9476}")
public:
    static constexpr int32_t kGridSize = 10;
    static constexpr int32_t kCorners = kGridSize + 1;

    bool LoadPieceSets() override;
    // Takes these sets instead of loading the theme's (tests), numbering their templates.
    void UsePieceSets(ZNTemplateSet* walls, ZNTemplateSet* buttresses, ZNTemplateSet* forts,
                      ZNTemplateSet* largeDetails);
    void Generate() override;
    void FinaliseLandscape() override;
    void ResetPlacements() override;
    void ReleasePieceSets() override;

    // The castle number of a cell, 0 off the grid.
    uint8_t GetCell(int32_t i, int32_t j) const;
    // A corner's height fraction, 0 off the grid.
    float GetCornerHeight(int32_t i, int32_t j) const;
    // Stores max(min(value, high), low) at a corner on the grid.
    void SetCornerHeight(int32_t i, int32_t j, float value, float low, float high);
    bool GetCornerFlag(int32_t i, int32_t j) const;
    void PlaceAtGridPoint(ZNTemplate* tmpl, int32_t i, int32_t j, float height, float angleDegrees);

    const PlacementList& GetCastlePieces() const { return m_CastlePieces; }
    const PlacementList& GetOuterPieces() const { return m_OuterPieces; }
    const std::vector<XVector3>& GetFortPoints() const { return m_FortPoints; }

    // The steps of Generate, in order (public for the tests).
    void InitGrid();
    void InitCornerHeights();
    void SubdivideCorners(int32_t x0, int32_t z0, int32_t x1, int32_t z1, float roughness);
    void LayOutCastles(uint32_t count, uint32_t minimum, uint32_t maximum);
    void PlaceWalls();
    void PlaceButtresses();
    void ApplyTerrain();
    void PlaceForts();
    void PlaceLargeDetails();

private:
    void SetCornerFlag(int32_t i, int32_t j);

    ZefPtr<ZNTemplateSet> m_Walls, m_Buttresses, m_Forts, m_LargeDetails;
    PlacementList m_CastlePieces;
    PlacementList m_OuterPieces;
    std::array<uint8_t, kGridSize * kGridSize> m_Cells{};
    std::array<uint8_t, kCorners * kCorners> m_CornerFlags{};
    std::array<float, kCorners * kCorners> m_CornerHeights{};
    int32_t m_Width = kGridSize;
    int32_t m_Depth = kGridSize;
    XVector3 m_Origin = {-50.0f, 0.0f, -50.0f};
    std::vector<XVector3> m_FortPoints;
};
