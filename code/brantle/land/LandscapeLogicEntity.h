#pragma once
// LandscapeLogicEntity: the one logic entity that owns the destructible landscape of a match. It
// builds the live land frames from a level landscape file (".xan"), from a random landscape
// generator or, for the level editor, as empty slots; numbers the frames and their voxels; keeps
// the bound hierarchy of the collision queries, the land codes, the spawn volumes, the keyed and
// mortal decorations and the lighting aids (shading cache, shadow lists, sibling batches); and
// answers the land messages of weapons, world objects and the level script.
//
// Most of its state is module-wide (LandscapeState): one landscape exists at a time. A match
// builds into a new entity; the editor clears the land ("Land.Clear") before the next build.
// Messages that carry text carry it as a PointerMessage (the address of the text, valid while
// the handler runs); "Land.ClearVoxel", "Land.CheckVoxel" and "Land.SpawnPiece" read their
// request blocks (LandRequests.h).
#include "code/brantle/land/LandTypes.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/object/ZefPtr.h"

#include <string>
#include <vector>

struct LandFramePool;
struct LandGroupPath;

class LandDetail;
class LandFramePseudoEntity;
class LandFrameStore;
class PC_LandChunk;
class PC_LandFrame;
class TaskMessage;
class XGroup;
class XInteriorNode;
class XNode;

class LandscapeLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(LandscapeLogicEntity, LogicEntity, "{410BD2AA-87A7-4454-8FD8-7FB331FB9A91}")
public:
    LandscapeLogicEntity();
    ~LandscapeLogicEntity() override;

    ZefResult HandleMessage(TaskMessage* message) override;

    // Builds the whole land from a tree of stored frames (the root itself is not built: only
    // its name counts). A cache (the words of a shading cache file) fills the chunks' shading
    // arrays when it fits this land exactly; *cacheUsed says whether it did. Always S_OK.
    ZefResult BuildLand(XNode* root, bool computeLighting, const uint32_t* cache, uint32_t words,
                        bool* cacheUsed = nullptr);
    // Imports a level landscape: path "Maps/<name>.xan" (the name letters, digits and '_').
    // E_FAIL, with one "***Error" line, when the path or the file is refused.
    ZefResult Import(const char* path);
    // Deletes every frame handle and frame, the shadow tables, the frame list and the bound
    // hierarchy.
    void ClearLand();
    void RemoveLandFrame(LandFrameIndex index);
    // Replaces frame index with a store placed by the rotation of transform and its translation
    // times 20 (the editor's units), its voxels from base on.
    void ReplaceLandFrame(const LandFrameStore& store, const XMatrix43& transform, LandFrameIndex index, uint32_t base);
    void InitialiseEmptyLand();
    // Writes the land's render shapes as the graph "ZNLandscape" to an object file.
    ZefResult ExportLandscape(const char* path);
    void SetDetailsVisible(bool visible);
    // Widens the land extent and publishes "Land.Center", "Land.Radius" and "Land.MaxHeight".
    void UpdateLandExtent(const XVector3& minimum, const XVector3& maximum);

    void AddKeyedDetail(LandDetail* detail, uint32_t key);
    void RemoveKeyedDetail(LandDetail* detail);
    void AddMortalDetail(LandDetail* detail);
    void RemoveMortalDetail(LandDetail* detail);

    // The scene nodes the "Test.Landscape" instance shows (made on first use): the three quick
    // shape lists of the mesh builder under one interior node.
    XInteriorNode* CreateLandScene();
    XGroup* GetFrameGroup() const { return m_FrameGroup.Get(); }
    XInteriorNode* GetQuickShapeList(int which) const;
    BaseTask* GetHeightmap() const { return m_Heightmap.Get(); }

    // Collision over the frame list (see LandCollisionQuery.h). The broad phases walk the bound
    // hierarchy and write the candidate-frame bit set; the sweep drivers sweep every active
    // candidate in frame-list order.
    static void SweepBroadPhase(float margin);
    static void SphereBroadPhase(const XVector3& centre, float radius);
    static void ComputeFrameDirections();
    static void SweepFramesTrajectory();
    // The ballistic sweep over a pool of frames gathered for a group of paths holding this one
    // (GatherFramePool): its candidates are the frames of the pool whose boxes its way comes near
    // and that its own broad phase passes, found without the walk of the hierarchy. The frames of
    // its walk that are not among them are clear of its way: it would find nothing in them.
    static void SweepFramesTrajectoryAmong(const LandFramePool& pool);
    // The pool entries that the current query's path sweeps (bit i: pool.Frames[i]), as
    // SweepFramesTrajectoryAmong finds them; the pool must be valid for the bounds.
    static uint64_t PoolFramesOfPath(const LandFramePool& pool);
    // Marks the pool entries of the mask as the candidate frames (and no other).
    static void MarkPoolCandidates(const LandFramePool& pool, uint64_t poolFrames);
    // The frame sweeps of a group of paths of one motion (the record set up for any unrefused
    // one of them) among a valid pool: each frame that some path reaches is loaded once and swept
    // for every such path in turn, in frame-list order.
    static void SweepFramesTrajectoryGroup(const LandFramePool& pool, LandGroupPath* paths, uint32_t count);
    // The pool of a group of paths of one motion whose starts lie in [startLow, startHigh] and
    // whose ways from their starts lie in [wayLow, wayHigh] (room added on every side): the frames
    // whose boxes some start's way may meet, found in the buckets over the ground. Not valid when
    // the region is wide or the frames are too many.
    static void GatherFramePool(const XVector3& startLow, const XVector3& startHigh, const XVector3& wayLow,
                                const XVector3& wayHigh, float room, LandFramePool* pool);
    static void SweepFramesSegment();
    static void SweepFramesSegmentCoarse();
    // True when the sphere meets the heightmap terrain or a solid voxel centre of a land frame.
    static bool SphereHitsLand(const XVector3& centre, float radius);
    static bool IsCandidateFrame(uint32_t index);

    // "Explosion": what the blast does to the land (LandCarving.cpp).
    void HandleExplosion(TaskMessage* message);

    // "EXPORT" frames are written only in developer builds, and only while this is on.
    static void SetFrameExportEnabled(bool enabled);

private:
    ZefResult Initialise();
    void CleanUp();
    void HandleImport(const char* text);
    ZefResult ImportLevel(const std::string& level);
    void BuildFrameTree(XNode& node, const XMatrix43& parentTransform, int32_t group, uint32_t depth);
    void ExportFrame(const LandFramePseudoEntity& frame, const char* name);
    void SpawnPiece();
    void ClearCoded(uint32_t key);
    void CreateHeightmap();
    void NetworkLog(int line, const char* text);

    std::vector<MessageInterestHolder> m_Interests;
    std::vector<uint16_t> m_MessageIds; // the ids the interests were registered for, in table order
    ZefPtr<XGroup> m_FrameGroup;
    ZefPtr<XInteriorNode> m_SceneRoot;
    ZefPtr<XInteriorNode> m_QuickShapes[3];
    ZefPtr<BaseTask> m_Heightmap;
    ZefPtr<BaseTask> m_Blobs;
    uint32_t m_TreeVisits = 0; // stored frames visited by this build (bounded)
};

// "Land.ClearVoxel" called directly (melee weapons): false when "Land.Indestructable" is set,
// the index is the heightmap's or out of range, or nothing changed.
bool ClearLandVoxel(VoxelId voxel, LandFrameIndex index);
bool IsLandFrameSlippy(LandFrameIndex index);
// The texture names of the voxel's first material (which: 0 to 2), or null.
const char* GetVoxelMaterialTexture(LandFrameIndex index, VoxelId voxel, int which);
// The frame's Tint-sharing partner: the TintedLighting of the first other frame in list order
// with the same Tint (which may be null); null when no other frame has that Tint.
class XColorSet;
XColorSet* FindFrameTintedLighting(const PC_LandFrame* frame);
// The live landscape entity, or null.
LandscapeLogicEntity* GetLandscape();
// True when the last "Land.Import" failed (the file or its path was refused); also published as
// the data value "Land.LoadFailed" (1 failed, 0 loaded).
bool LandLoadFailed();
