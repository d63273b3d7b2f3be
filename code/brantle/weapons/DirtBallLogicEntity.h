#pragma once
// DirtBallLogicEntity: the clod of earth that nails a Grib to the spot when the tail nail strikes
// a Grib standing on no object. It pins and nails the Grib ("Flags" 0x0030), plays its "Nailed"
// clip and the nail effect, and lasts as long as the Grib stays nailed: once the Grib is freed
// (the nailed bit cleared elsewhere) or gone, the ball removes itself on the next tick. It keeps
// the land frame and voxel under it, whose look its picture takes. Main thread only.
#include "code/brantle/land/LandTypes.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class DirtBallLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(DirtBallLogicEntity, LogicEntity, "{4B9D2E61-A7C3-4F85-8E10-D36F5B2A9C47}")
public:
    // Before the task is added: where the ball sits and the Grib it holds.
    void Setup(const XVector3& position, TaskId grib);

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    const XVector3& GetPosition() const { return m_Position; }
    TaskId GetGrib() const { return m_Grib; }
    // The ground under it (kHeightmapFrameIndex: the heightmap terrain or nothing).
    LandFrameIndex GetGroundFrame() const { return m_GroundFrame; }
    VoxelId GetGroundVoxel() const { return m_GroundVoxel; }

private:
    void Initialise();

    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    TaskId m_Grib = kNoTask;
    LandFrameIndex m_GroundFrame = kHeightmapFrameIndex;
    VoxelId m_GroundVoxel = 0xFFFF;
};
