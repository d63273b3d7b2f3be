#pragma once
// LandFramePseudoEntity: the handle through which the landscape holds one live land frame. It
// owns the frame and its decorations and carries the frame's LandFrameIndex, its first VoxelId,
// its land code entry and its flag byte (LandFrameFlag). A removed frame keeps its handle and
// index with the active flag cleared.
#include "code/brantle/land/LandTypes.h"
#include "code/brantle/land/PC_LandFrame.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/object/ZefPtr.h"

#include <memory>
#include <vector>

class ExplosionMessage;
struct LandGroupPath;
class LandDetail;
class LandFrameStore;
class PC_LandChunk;

class LandFramePseudoEntity
{
public:
    LandFramePseudoEntity();
    ~LandFramePseudoEntity();
    LandFramePseudoEntity(const LandFramePseudoEntity&) = delete;
    LandFramePseudoEntity& operator=(const LandFramePseudoEntity&) = delete;

    // A new, empty PC_LandFrame (the previous one released); active and slippy flags cleared.
    void CreateFrame();
    // Fills the frame from a stored frame placed in the parent's space, with its VoxelIds from
    // base on. Returns the VoxelIds used (XSize x YSize x ZSize); 0, with one log line and the
    // frame left inactive, when the store is malformed or its ids would pass 65,535.
    uint32_t LoadFromStore(const LandFrameStore& store, const XMatrix43& parentTransform, uint32_t base);
    // Adopts an existing frame (an editor frame, a spawned piece) placed by the parent transform.
    // Returns the VoxelIds it uses; 0, with one log line, for a malformed frame or ids past 65,535.
    uint32_t Attach(PC_LandFrame* frame, const XMatrix43& parentTransform, uint32_t base);
    // Releases the frame and deletes every decoration.
    void Destroy();
    void DeleteDetails();

    // Frame-local centre of voxel (x, y, z), with the heightmap and edge displacements.
    XVector3 GetVoxelCentre(uint32_t x, uint32_t y, uint32_t z) const;
    // The 16-bit run value of a voxel of this frame (0 for ids outside it).
    uint16_t GetVoxelMaterial(VoxelId voxel) const;
    const XVector3& GetCentreOffset() const { return m_Frame->m_CentreOffset; }
    const XMatrix43& GetTransform() const { return m_Frame->m_Transform; }
    const XMatrix43& GetAccumulatedMatrixNoScale() const { return m_Frame->m_AccumulatedMatrixNoScale; }
    void SetParentTransform(const XMatrix43& parent);
    // The world box of the frame's eight corners (1e6 / -1e6 when it has none).
    void GetWorldBounds(XVector3* minimum, XVector3* maximum) const;
    void ShiftBoundByLandOffset();
    void ComputeChunkSpheres();
    // Removes one voxel: debris, land-remaining count, corner masks, mesh rebuild and relight.
    // False (nothing changed) for a permanent frame, an id outside the frame or an empty voxel.
    bool ClearVoxel(VoxelId voxel);
    // Removes every voxel whose centre lies inside the explosion's land damage sphere, with
    // debris, counts, corner masks, rebuild and relight queues (LandCarving.cpp). True when any
    // went; a permanent frame the sphere reaches only sets "Explosion.HitIndestructible" to 1.
    bool Carve(const ExplosionMessage& explosion);
    // Every decoration whose voxel no longer exists leaves the world.
    void RemoveLostDetails();
    // Marks every chunk changed and queues it for a mesh rebuild.
    void QueueAllChunks();
    // Queues for relighting every active chunk that the chunk (child index) may shade, when the
    // shadow tables were built for this frame.
    void QueueRelightFromShadowList(uint32_t childIndex);

    // Collision (see LandCollisionQuery.h). The sweeps step the current query's path through the
    // frame's voxel grid and record a better hit; each is true when the frame was hit, whether or
    // not the hit replaced the record's.
    bool SweepTrajectory();
    // SweepTrajectory for each path of a group that reaches this frame (bit poolEntry of its
    // pool frames), the frame loaded once; each path's fields go through the record in turn.
    void SweepTrajectoryGroup(LandGroupPath* paths, uint32_t count, uint32_t poolEntry);
    bool SweepSegment(const XVector3& localDirection);
    bool SweepSegmentCoarse(const XVector3& localDirection);
    // The current query's velocity turned into the frame's local space.
    void LocalDirection(XVector3* out) const;
    // True when a grid-space point lies inside the frame's land; the point is corrected in place.
    bool PointInLand(XVector3& gridPoint) const;
    // True when the fractional position lies inside the smoothed shape of solid voxel (x, y, z).
    bool PointInVoxelShape(uint32_t x, uint32_t y, uint32_t z, float fx, float fy, float fz) const;
    // True when the centre of a solid voxel of the frame lies inside the world sphere; false for
    // a radius that is not above 0.
    bool DetectSphereCollision(float x, float y, float z, float radius) const;
    // The contact normal of the query's last hit in this frame, into the query.
    void ComputeContactNormal() const;

    // The chunk that holds voxel (x, y, z), or null.
    PC_LandChunk* GetChunk(uint32_t cx, uint32_t cy, uint32_t cz) const;
    PC_LandChunk* GetChunk(uint32_t childIndex) const;
    // Voxel coordinates of an id of this frame; false for ids outside it.
    bool GetVoxelCoordinates(VoxelId voxel, uint32_t* x, uint32_t* y, uint32_t* z) const;

    PC_LandFrame* GetFrame() const { return m_Frame.Get(); }
    const std::vector<std::unique_ptr<LandDetail>>& GetDetails() const { return m_Details; }
    LandFrameIndex GetIndex() const { return m_Index; }
    void SetIndex(LandFrameIndex index) { m_Index = index; }
    VoxelId GetBaseVoxelId() const { return m_BaseVoxelId; }
    uint16_t GetCodeIndex() const { return m_CodeIndex; }
    uint8_t GetFlags() const { return m_Flags; }
    void SetFlags(uint8_t flags) { m_Flags = flags; }
    bool IsActive() const { return (m_Flags & kLandFrameActive) != 0; }
    void SetActive(bool active)
    {
        m_Flags = uint8_t(active ? m_Flags | kLandFrameActive : m_Flags & ~kLandFrameActive);
    }

private:
    void FillFromStore(const LandFrameStore& store);
    void ComputeBoundsSphere(const XVector3& orientation);
    XVector3 DisplacedPoint(float x, float height, float z) const;
    void QueueRebuildAround(uint32_t x, uint32_t y, uint32_t z);

    ZefPtr<PC_LandFrame> m_Frame;
    std::vector<std::unique_ptr<LandDetail>> m_Details;
    LandFrameIndex m_Index = 0;
    VoxelId m_BaseVoxelId = 0;
    uint16_t m_CodeIndex = 0;
    uint8_t m_Flags = 0;
};
