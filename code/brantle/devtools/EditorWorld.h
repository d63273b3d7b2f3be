#pragma once
// EditorWorld: what the editor's requests ask of the game's world (the landscape, the heightmap,
// the water, the sky, the lighting, movies and particles). EditorSession checks and orders the
// requests; the editor interface service answers them with the live world, tests with a fake.
#include "code/brantle/devtools/EditorFrames.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class EditorWorld
{
public:
    struct HeightmapBounds
    {
        std::array<float, 3> Corner{};
        std::array<float, 3> Extent{};
        int32_t Columns = 0;
        int32_t Rows = 0;
    };
    struct CollisionResult
    {
        bool Hit = false; // before the last step
        uint16_t Word = 0;
        std::array<uint8_t, 3> Bytes{};
    };

    virtual ~EditorWorld() = default;

    // Builds the land frame at the slot's index with its voxels from base on; the polygons built.
    virtual int32_t ReplaceFrame(const EditorLandFrame& frame, uint16_t index, uint32_t base) = 0;
    virtual void TakeOutFrame(uint16_t index) = 0;
    // False when there is no heightmap to take them.
    virtual bool SetHeightmap(const std::vector<float>& heights, int32_t size) = 0;
    virtual bool GetHeightmapBounds(HeightmapBounds* bounds) = 0;
    // Raises land around the frames and answers the heightmap's heights, row by row.
    virtual bool SurroundLand(std::vector<float>* heights) = 0;
    virtual CollisionResult Collide(const std::array<float, 3>& start, const std::array<float, 3>& velocity,
                                    int32_t steps) = 0;
    virtual bool SetThemeAndTime(const std::string& theme, const std::string& time) = 0;
    virtual void ShowWater(bool shown) = 0;
    virtual void EnableLighting(bool on) = 0;
    virtual void ReshadowEverything() = 0;
    virtual void UpdateCamera() = 0;
    virtual void SetInGameView(bool inGame) = 0;
    // Rebuilds the world's tasks with the material file; every frame is gone afterwards.
    virtual bool RebuildWorld(const std::string& materialFile) = 0;
    // The castle theme's random land in place of the editor's frames.
    virtual bool TestRandomLand() = 0;
    virtual bool PlayMovie(const std::string& name, bool noCameraManager) = 0;
    // A particle-editor command; *out is the command's answer value (the new effect id of 0, the
    // status of 4 and 5).
    virtual bool ParticleCommand(int32_t command, const std::array<float, 3>& position, const std::string& effect,
                                 int32_t effectId, int32_t effectValue, int32_t* out) = 0;
    virtual bool ExportMesh(const std::string& path) = 0;
};
