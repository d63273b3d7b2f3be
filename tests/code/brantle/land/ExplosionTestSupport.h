#pragma once
// What the explosion and heightmap tests share: the land fixture with the data values explosions
// and the heightmap read and write, the sounds the land plays, a heightmap under the landscape,
// and explosions sent as the game sends them.
#include "tests/code/brantle/land/LandTestSupport.h"

#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/HeightmapLogicEntity.h"

#include <string>
#include <vector>

// The land's sounds besides what the base records.
class SoundingPresentation : public RecordingPresentation
{
public:
    void PlayLandSound(const char* sound, const XVector3& position, float volume) override
    {
        m_Sounds.push_back({sound, position, volume});
    }
    struct Sound
    {
        std::string Name;
        XVector3 Position;
        float Volume;
    };
    std::vector<Sound> m_Sounds;
};

// The world seam's path-graph and editor calls.
class RecordingWorld : public LandWorld
{
public:
    void FrameCarved(LandFrameIndex index) override { m_Carved.push_back(index); }
    void AddLandBlock(const XVector3& minimum, const XVector3& maximum) override
    {
        m_Blocks.push_back({minimum, maximum});
    }
    std::vector<LandFrameIndex> m_Carved;
    std::vector<std::pair<XVector3, XVector3>> m_Blocks;
};

class ExplosionFixture : public LandFixture
{
protected:
    ExplosionFixture();
    ~ExplosionFixture() override;

    // Builds and broadcasts an explosion (weapons' pass-through values).
    void Explode(const XVector3& centre, float landRadius, const XVector3& direction = {0, 0, 0});
    // A heightmap as the landscape makes one on an import: its child task, initialised.
    HeightmapLogicEntity* AddHeightmap();
    // Builds one stored frame into the land.
    LandFramePseudoEntity* BuildFrame(LandFrameStore* store);
    int32_t DataInt(const char* name);
    float DataFloat(const char* name);

    SoundingPresentation m_Sounds;
    RecordingWorld m_World;
};

// The voxel word of a solid voxel of a first material.
inline uint32_t SolidVoxel(uint32_t material)
{
    return 1u | material << 2;
}
