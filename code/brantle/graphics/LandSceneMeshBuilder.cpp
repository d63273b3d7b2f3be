/*
 * Turns land chunks into drawable scene nodes and keeps their baked vertex colours in step with
 * shadows, point lights and palettes. Chunks wait in three queues (rebuild, relight, recolour),
 * and a pass over them does at most one full build, then ray-budgeted relighting, then
 * recolouring. A build clears the chunk, fills the shared scratch surface, lights each vertex,
 * hangs strip shapes and a fringe under the chunk and adds those shapes to the landscape's shared
 * lists. Frames with siblings are built member by member and merged into one mesh held by the
 * first sibling. The current frame must be set before a chunk is built, and queue marks in the
 * chunk flags must match the queue entries.
 */
#include "code/brantle/graphics/LandSceneMeshBuilder.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/graphics/LandscapeGraphicEntity.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandPointTest.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "code/brantle/land/ZNIndexedShape.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The most recently constructed builder; the destructor clears it only while it still names that
// same object, so an older builder going away does not unregister a newer one.
LandSceneMeshBuilder* gLandSceneBuilder = nullptr;

// A chunk's positions never move once built (a relight only recolours, a change builds new
// nodes), so its sets carry their box from the start instead of the bound action rescanning the
// shared positions for every set on every drawn frame.
void KeepBounds(XGeoSet& set, const XBoundBox& box)
{
    set.m_BoundBox = box;
    set.m_BoundMode = kUpdateModeStatic;
}

// A member of a sibling batch is queued through the batch head's first chunk; the chunk's
// out-of-date mark goes along.
void RedirectToBatchHead(LandFramePseudoEntity*& frame, PC_LandChunk*& chunk)
{
    // Follows the first sibling until a frame is its own head, which ends the loop through the
    // head == frame test. The limit of four hops stops sibling lists that point at each other from
    // looping for ever.
    for (int hops = 0; hops < 4; ++hops) {
        const PC_LandFrame* f = frame != nullptr ? frame->GetFrame() : nullptr;
        if (f == nullptr || f->m_Siblings.GetCount() == 0)
            return;
        LandFramePseudoEntity* head = GetLandFrame(f->m_Siblings[0]);
        if (head == nullptr || head == frame || head->GetChunk(0u) == nullptr)
            return;
        PC_LandChunk* headChunk = head->GetChunk(0u);
        // ProcessQueues throws away a rebuild whose chunk lacks kChunkChanged. Without passing the
        // mark on, a change in a member would be queued on the head and then dropped without a
        // build.
        if (chunk != nullptr)
            headChunk->m_Flags |= uint8_t(chunk->m_Flags & kChunkChanged);
        frame = head;
        chunk = headChunk;
    }
}

// True for the first chunk of the frame that its own sibling list names first. A list with one
// entry does not count as a batch here, so such a chunk is handled by its own vertex count.
bool IsBatchHead(const LandFramePseudoEntity* frame, const PC_LandChunk* chunk)
{
    const PC_LandFrame* f = frame != nullptr ? frame->GetFrame() : nullptr;
    return f != nullptr && f->m_Siblings.GetCount() > 1 && GetLandFrame(f->m_Siblings[0]) == frame &&
           frame->GetChunk(0u) == chunk;
}

template <class T> ZefPtr<T> NewSceneNode()
{
    return ZefPtr<T>(ZefNewSceneObject<T>());
}

// Takes every shape under the node (and under its interior children: the second pass hangs
// under the bin selector) out of the shared list.
void LeaveSharedList(XNode* node, XInteriorNode* list, int depth = 0)
{
    // Depths 0 to 3 are visited. The deepest tree built here needs 0 to 2: root, bin selector,
    // second-pass group, with the shapes as that group's children.
    if (node == nullptr || list == nullptr || depth > 3 || !node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return;
    const auto* root = static_cast<XInteriorNode*>(node);
    for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
        XNode* shape = root->GetChild(i);
        if (shape != nullptr && shape->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
            LeaveSharedList(shape, list, depth + 1);
        if (shape == nullptr || !shape->GetClass()->IsDerivedFrom(&ZNIndexedShape::sClass))
            continue;
        // Searches from the end and drops one entry per shape, then stops, so the index is not
        // used again after the removal has shifted the list.
        for (uint32_t k = list->GetChildCount(); k-- > 0;)
            if (list->GetChild(k) == shape) {
                (void)list->m_Children.Remove(k);
                break;
            }
    }
    ZefMarkModified(list);
}

// The landscape's quick shape lists are numbered 0 for the first pass, 1 for the second and 2 for
// the fringe. Each getter gives null while there is no landscape, and callers then keep shapes in
// the chunk's own tree alone.
XInteriorNode* SharedFirstPassList()
{
    LandscapeLogicEntity* landscape = GetLandscape();
    return landscape != nullptr ? landscape->GetQuickShapeList(0) : nullptr;
}

XInteriorNode* SharedSecondPassList()
{
    LandscapeLogicEntity* landscape = GetLandscape();
    return landscape != nullptr ? landscape->GetQuickShapeList(1) : nullptr;
}

XInteriorNode* SharedFringeList()
{
    LandscapeLogicEntity* landscape = GetLandscape();
    return landscape != nullptr ? landscape->GetQuickShapeList(2) : nullptr;
}

// The chunk's landscape point light, or false for none.
bool ChunkLightSource(const PC_LandChunk& chunk, LandLightSource* out)
{
    const LandscapeGraphicEntity* graphics = LandscapeGraphicEntity::GetLive();
    const LandPointLight* light = graphics != nullptr && chunk.m_PointLightIndex != kNoLandPointLight
                                      ? graphics->GetPointLight(chunk.m_PointLightIndex)
                                      : nullptr;
    // A light with colour 0 counts as no light. One that is merely switched off still returns true
    // with On false, so its rays are traced and recorded and switching it on later needs just a
    // recolour.
    if (light == nullptr || light->Colour == 0)
        return false;
    out->Position = light->Position;
    out->Radius = light->Radius;
    // Red sits in the lowest byte: 0x00332211 gives r 0x11, g 0x22 and b 0x33. Alpha stays 0
    // because vertex alpha is the second-texture weight and takes nothing from the light.
    out->Colour = {uint8_t(light->Colour & 0xFF), uint8_t((light->Colour >> 8) & 0xFF),
                   uint8_t((light->Colour >> 16) & 0xFF), 0};
    out->On = (light->Flags & kLandPointLightOn) != 0;
    return true;
}

// A shading record that names no voxel yet.
constexpr uint16_t kLandUntracedVoxel = 0xFFFF;
// One above the highest code a ray can give: the largest level, 149, is stored as 149 / 3 = 49.
// Read back, 50 x 3 = 150 caps the sun light at 150 + 105 = 255, which is no shadow at all.
constexpr uint32_t kLandUntracedCode = 50;

// The sun ray of a vertex at a world position: the distance along the sun to the first land that
// casts shadows (kLandSunRayReach when none) and the voxel met there (0 when none). Only land
// frames shade the land; the heightmap terrain does not.
uint32_t LandSunRay(const XVector3& world, const XVector3& sun, VoxelId* voxel)
{
    // Vertex positions include LandOffset, added in BuildChunkMesh, while the sweep works on land
    // without it, so it is taken off here.
    const XVector3 start = world - GetLandscapeState().LandOffset + sun * kLandSunRayLift;
    LandCollisionQuery& query = GetLandCollisionQuery();
    // The collision query is one shared object, so its caster filter is put back after the sweep;
    // otherwise later sweeps by other callers would skip land that casts no shadow.
    const uint8_t saved = query.ShadowCastersOnly;
    query.ShadowCastersOnly = 1;
    TrajectorySweep(start, sun, XVector3{0.0f, 0.0f, 0.0f}, kLandSunRayReach, false, 0, 0);
    query.ShadowCastersOnly = saved;
    *voxel = 0;
    // An object or the heightmap met first also counts as no shadow: the sweep is not continued
    // behind it, and the vertex gets the full reach and voxel 0.
    if (!query.IsHit(kLandSunRayReach) || query.HitIsObject != 0 || query.HitFrame == kHeightmapFrameIndex)
        return kLandSunRayReach;
    *voxel = query.HitVoxel;
    // The step count serves as the distance. A hit at step 400 gives level 400 x 150 / 1000 = 60,
    // which caps the sun light at 165.
    return query.HitStep;
}

// The point-light ray of a vertex at a world position towards the chunk's light (world position
// too): the voxel of the land met between them (0 when none, and for a vertex within 21 units of
// the light or out of its reach, which casts no ray). rays counts the rays cast.
uint16_t LandPointLightRay(const XVector3& world, const LandLightSource& light, uint32_t* rays)
{
    const XVector3 to = light.Position - world;
    const float d = to.Length();
    // Written as negated comparisons so that a distance that is not a number also leaves here,
    // before the division below.
    if (!(d > 21.0f) || !(d < light.Radius))
        return 0;
    const XVector3 u = to * (1.0f / d);
    // The ray starts 20 units out from the vertex, so d - 20 steps end at the light: d = 100 gives
    // 80 steps. The test for more than 21 units above guarantees at least one.
    const auto steps = uint32_t(d - 20.0f);
    LandCollisionQuery& query = GetLandCollisionQuery();
    const uint8_t saved = query.ShadowCastersOnly;
    query.ShadowCastersOnly = 1;
    TrajectorySweep(world - GetLandscapeState().LandOffset + u * 20.0f, u, XVector3{0.0f, 0.0f, 0.0f}, steps, false, 0,
                    0);
    query.ShadowCastersOnly = saved;
    ++*rays;
    // Objects and the heightmap do not block the light. A voxel id is returned instead of a yes or
    // no so that a later relight can tell when that voxel has gone.
    if (query.HitStep < steps && query.HitIsObject == 0 && query.HitFrame != kHeightmapFrameIndex)
        return query.HitVoxel;
    return 0;
}

// Whether a vertex's point-light record lets the light reach it: nothing between (0), never
// traced, or the voxel that was between has gone.
bool LandPointLightReaches(uint16_t id)
{
    // For a non-zero id, true also means that the record is out of date, which is how RelightStep
    // picks the vertices whose light ray has to be cast again.
    return id == 0 || id == kLandUntracedVoxel || !IsVoxelPresent(id);
}

} // namespace

// Appends one triangle strip to another with repeated indices that form triangles of no area.
// Joining {0,1,2} and {0,1,2} with offset 3 gives 0,1,2,2,2,3,3,4,5: the second strip starts at
// place 6, an even one. On failure the joined strip is left as it was, because both checks come
// before the first append.
bool JoinBatchStrip(std::vector<uint16_t>* joined, const std::vector<uint16_t>& next, uint16_t offset)
{
    if (next.empty())
        return true;
    // The joints: the last index again (twice after an odd length) and the next strip's first,
    // so the next strip starts at an even place and keeps its winding.
    const size_t joints = joined->empty() ? 0 : (joined->size() % 2 == 1 ? 3 : 2);
    if (joined->size() + joints + next.size() > kLandStripLimit)
        return false;
    // Every index is tested before anything is written. A wrapped 16-bit index would point at
    // another member's vertex.
    for (uint16_t index : next)
        if (uint32_t(index) + offset > 0xFFFFu)
            return false;
    if (!joined->empty()) {
        const uint16_t last = joined->back();
        joined->push_back(last);
        if (joints == 3)
            joined->push_back(last);
        joined->push_back(uint16_t(next.front() + offset));
    }
    for (uint16_t index : next)
        joined->push_back(uint16_t(index + offset));
    return true;
}

LandSceneMeshBuilder* LandSceneMeshBuilder::GetCurrent()
{
    return gLandSceneBuilder;
}

// Creates one set of render attributes that the material shaders share, so changing one of these
// objects later changes every shader that holds it. The builder then registers itself as the
// current one, replacing any earlier builder.
LandSceneMeshBuilder::LandSceneMeshBuilder()
{
    for (uint32_t mask = 0; mask < 256; ++mask)
        m_CornerClass[mask] = LandVoxelShape::MaskClass(mask);
    ZefPtr<XMaterial> material = NewSceneNode<XMaterial>();
    material->m_Ambient = {1, 1, 1, 1};
    material->m_Diffuse = {1, 1, 1, 1};
    material->m_Specular = {0, 0, 0, 0};
    material->m_Emissive = {0, 0, 0, 0};
    material->m_Power = 20.0f;
    ZefPtr<XCullFace> cull = NewSceneNode<XCullFace>();
    cull->m_CullMode = kCullModeBack;
    ZefPtr<XDepthTest> depth = NewSceneNode<XDepthTest>();
    // Less-or-equal, because the second pass draws with the same vertices as the first and so
    // lands at equal depth; a strict less would reject it.
    depth->m_CompareFunction = kCompareFunctionLessEqual;
    m_Material = ZefPtr<XAttribute>(material.Get());
    m_CullBack = ZefPtr<XAttribute>(cull.Get());
    m_DepthTest = ZefPtr<XAttribute>(depth.Get());
    ZefPtr<XBlendModeGL> blend = NewSceneNode<XBlendModeGL>();
    blend->m_SourceFactor = kBlendFactorSrcAlpha;
    blend->m_DestFactor = kBlendFactorOneMinusSrcAlpha;
    m_AlphaBlend = ZefPtr<XAttribute>(blend.Get());
    m_Surface = std::make_unique<LandChunkSurface>();
    m_Fringe = std::make_unique<LandFringe>();
    ZefPtr<XCullFace> noCull = NewSceneNode<XCullFace>();
    noCull->m_CullMode = kCullModeOff;
    m_CullOff = ZefPtr<XAttribute>(noCull.Get());
    // A fringe texel with no alpha writes no depth, so the land behind it still shows through.
    ZefPtr<XAlphaTest> alphaTest = NewSceneNode<XAlphaTest>();
    alphaTest->m_Enable = true;
    alphaTest->m_CompareFunction = kCompareFunctionGreater;
    alphaTest->m_RefValue = 0.0f;
    m_AlphaTest = ZefPtr<XAttribute>(alphaTest.Get());
    gLandSceneBuilder = this;
    SetLandMeshBuilder(this);
}

LandSceneMeshBuilder::~LandSceneMeshBuilder()
{
    // Clearing the queues writes to the flags of each queued chunk, so those chunks must still
    // exist when the builder is destroyed.
    ClearQueues();
    ClearMaterials();
    if (gLandSceneBuilder == this) {
        gLandSceneBuilder = nullptr;
        SetLandMeshBuilder(nullptr);
    }
}

// Queues a chunk, or its batch head, at most once. The chunk must also carry kChunkChanged by the
// time it is processed, or the entry is dropped without a build; this method does not set that
// mark.
void LandSceneMeshBuilder::QueueChunkRebuild(LandFramePseudoEntity* frame, PC_LandChunk* chunk)
{
    RedirectToBatchHead(frame, chunk);
    if (chunk == nullptr || (chunk->m_Flags & kChunkQueuedForRebuild))
        return;
    // The build queues a new relight, which the old relight mark would refuse, so that mark goes.
    // An older relight entry met while the rebuild mark is on is treated by RelightStep as
    // finished.
    chunk->m_Flags = uint8_t((chunk->m_Flags | kChunkQueuedForRebuild) & ~kChunkQueuedForRelight);
    m_Rebuilds.push_back({frame, chunk});
}

// Does nothing while a rebuild is waiting, since ProcessQueues queues a relight itself after each
// build.
void LandSceneMeshBuilder::QueueChunkRelight(LandFramePseudoEntity* frame, PC_LandChunk* chunk)
{
    RedirectToBatchHead(frame, chunk);
    if (chunk == nullptr || (chunk->m_Flags & (kChunkQueuedForRebuild | kChunkQueuedForRelight)))
        return;
    chunk->m_Flags |= kChunkQueuedForRelight;
    // A countdown of vertices still to visit, which RelightStep lowers to 0. A batch head holds
    // the merged mesh, so it counts the vertices of all members.
    chunk->m_VerticesToShadow = IsBatchHead(frame, chunk) ? chunk->m_SiblingVertexCount : chunk->m_VertexCount;
    m_Relights.push_back({frame, chunk});
}

// Accepted even while a rebuild is waiting; whether the recolour is still needed is decided when
// the queue is processed.
void LandSceneMeshBuilder::QueueChunkRecolour(LandFramePseudoEntity* frame, PC_LandChunk* chunk)
{
    RedirectToBatchHead(frame, chunk);
    if (chunk == nullptr || (chunk->m_Flags & kChunkQueuedForRecolour))
        return;
    chunk->m_Flags |= kChunkQueuedForRecolour;
    m_Recolours.push_back({frame, chunk});
}

// Runs one pass and returns true when it did work that counts. With land lighting switched off, or
// computeLighting false, rebuilds and recolours still run and just the relighting is left out.
bool LandSceneMeshBuilder::FlushRebuilds(bool computeLighting, uint32_t budget)
{
    m_RayBudget = budget;
    return ProcessQueues(computeLighting && !GetLandscapeState().EditorLightingOff);
}

// The steps depend on their order: finished relights go first, builds come before relights so that
// rays are not spent on meshes about to be replaced, and recolours come last. True means that a
// mesh was built, a sun ray cast or a recolour entry handled; clearing the mesh of an empty frame
// does not count.
bool LandSceneMeshBuilder::ProcessQueues(bool relight)
{
    // 1. Relights whose chunk has nothing left to shadow are done; the chunk loses its relight
    // mark with them, or no later relight could queue it.
    m_Relights.erase(std::remove_if(m_Relights.begin(), m_Relights.end(),
                                    [](const Entry& e) {
                                        if (e.Chunk->m_VerticesToShadow != 0)
                                            return false;
                                        e.Chunk->m_Flags = uint8_t(e.Chunk->m_Flags & ~kChunkQueuedForRelight);
                                        return true;
                                    }),
                     m_Relights.end());
    // 2. A frame with no solid voxel left (and no batch) loses its meshes without a build.
    for (size_t i = 0; i < m_Rebuilds.size();) {
        // After an erase the next entry slides into place i, so i moves on only when an entry is
        // kept.
        const Entry e = m_Rebuilds[i];
        const PC_LandFrame* f = e.Frame != nullptr ? e.Frame->GetFrame() : nullptr;
        if (f == nullptr || f->m_Siblings.GetCount() > 0 || f->m_SolidVoxelCount != 0) {
            ++i;
            continue;
        }
        m_Rebuilds.erase(m_Rebuilds.begin() + ptrdiff_t(i));
        e.Chunk->m_Flags = uint8_t(e.Chunk->m_Flags & ~kChunkQueuedForRebuild);
        SetCurrentFrame(e.Frame);
        BuildChunkMesh(e.Chunk, 0);
        // The cleared chunk has no vertices and no vertex sets, so this entry ends without casting
        // a ray.
        QueueChunkRelight(e.Frame, e.Chunk);
    }
    // 3. At most one build per pass, the latest queued first.
    bool built = false;
    while (!m_Rebuilds.empty() && !built) {
        const Entry e = m_Rebuilds.back();
        m_Rebuilds.pop_back();
        e.Chunk->m_Flags = uint8_t(e.Chunk->m_Flags & ~kChunkQueuedForRebuild);
        // An entry whose chunk has meanwhile lost its changed mark is dropped at no cost, and the
        // loop goes on to look for one real build.
        if (!(e.Chunk->m_Flags & kChunkChanged))
            continue;
        m_BuildIndices = 0;
        BuildChunkGroup(e);
        // Has to follow the build, because queueing reads the new vertex count. The relight
        // catches up on shadows that the build carried over from old records without tracing them.
        QueueChunkRelight(e.Frame, e.Chunk);
        built = true;
    }
    // 4. Relighting, the latest queued first, within the ray budget; the pass ends after the
    // first step that cast a sun ray (and then counts as work).
    if (relight && !built) {
        // A step can end unfinished without a sun ray when point-light rays used up the budget. It
        // is then run again on the remaining vertices; each step handles at least one vertex, so
        // the loop ends.
        while (!m_Relights.empty()) {
            const Entry e = m_Relights.back();
            bool cast = false;
            if (RelightStep(e, &cast)) {
                e.Chunk->m_Flags = uint8_t(e.Chunk->m_Flags & ~kChunkQueuedForRelight);
                // RelightStep also answers true when it cannot work on the chunk at all, and then
                // leaves the count alone; zeroing it keeps the chunk in step with having no entry.
                e.Chunk->m_VerticesToShadow = 0;
                m_Relights.pop_back();
            }
            if (cast) {
                built = true;
                break;
            }
        }
    }
    // 5. Recolouring: a chunk waiting for its rebuild is coloured by it.
    if (m_Recolours.empty())
        return built;
    while (!m_Recolours.empty()) {
        const Entry e = m_Recolours.back();
        m_Recolours.pop_back();
        // Recolouring casts no rays, so the whole queue is emptied in one pass.
        if (!(e.Chunk->m_Flags & kChunkQueuedForRebuild))
            RecolourChunk(e);
        e.Chunk->m_Flags = uint8_t(e.Chunk->m_Flags & ~kChunkQueuedForRecolour);
    }
    return true;
}

// Builds either one chunk or, for a frame with siblings, the first chunk of each member. All
// members are rebuilt even when one changed, because the merged mesh is put together from fresh
// copies of every part.
void LandSceneMeshBuilder::BuildChunkGroup(const Entry& entry)
{
    const PC_LandFrame* f = entry.Frame != nullptr ? entry.Frame->GetFrame() : nullptr;
    if (f == nullptr)
        return;
    if (f->m_Siblings.GetCount() > 0) {
        // Each member's first chunk is built, kept out of the shared lists, and the batch is
        // merged into one mesh held by the head's first chunk.
        m_BuildingBatch = true;
        m_BatchParts.clear();
        for (uint32_t i = 0; i < f->m_Siblings.GetCount(); ++i) {
            LandFramePseudoEntity* sibling = GetLandFrame(f->m_Siblings[i]);
            PC_LandChunk* chunk =
                sibling != nullptr && sibling->GetFrame() != nullptr ? sibling->GetChunk(0u) : nullptr;
            if (chunk == nullptr)
                continue;
            SetCurrentFrame(sibling);
            BuildChunkMesh(chunk, 1);
        }
        m_BuildingBatch = false;
        MergeSiblingMeshes(GetLandFrame(f->m_Siblings[0]));
        return;
    }
    // A hidden frame is left untouched: its existing mesh and the chunk's changed mark both stay
    // as they were.
    if (!f->m_Visible)
        return;
    SetCurrentFrame(entry.Frame);
    BuildChunkMesh(entry.Chunk, 1);
}

// Splits the vertices of the drawn mesh into runs, each with the chunk that owns its shading
// records. Members with 100, 0 and 50 vertices give the runs 0 to 99 and 100 to 149, and the sum
// 150 must equal the merged count. False means that the records cannot be matched to the mesh and
// must not be used.
bool LandSceneMeshBuilder::ShadingRanges(const Entry& e, std::vector<ShadingRange>* ranges) const
{
    ranges->clear();
    const PC_LandFrame* f = e.Frame != nullptr ? e.Frame->GetFrame() : nullptr;
    if (f == nullptr)
        return false;
    if (!IsBatchHead(e.Frame, e.Chunk) || e.Chunk->m_SiblingVertexCount == 0) {
        // A batch that did not merge: its head draws and is relit on its own.
        ranges->push_back({e.Chunk, f, 0, e.Chunk->m_VertexCount});
        return true;
    }
    uint32_t first = 0;
    for (uint32_t i = 0; i < f->m_Siblings.GetCount(); ++i) {
        LandFramePseudoEntity* sibling = GetLandFrame(f->m_Siblings[i]);
        PC_LandChunk* chunk = sibling != nullptr && sibling->GetFrame() != nullptr ? sibling->GetChunk(0u) : nullptr;
        if (chunk == nullptr || chunk->m_VertexCount == 0)
            continue;
        // The order has to be that of the sibling list, since the merge copied the member vertices
        // in that order.
        ranges->push_back({chunk, sibling->GetFrame(), first, chunk->m_VertexCount});
        first += chunk->m_VertexCount;
    }
    // A member that changed since the merge leaves the records out of step: its rebuild is due.
    return first == e.Chunk->m_SiblingVertexCount;
}

// Visits the next vertices of the mesh until the ray budget or the mesh runs out, and returns true
// when the entry can leave the queue. Unusable chunks also give true, because false would keep
// their entry at the back of the queue and have it tried again without end.
bool LandSceneMeshBuilder::RelightStep(const Entry& e, bool* cast)
{
    PC_LandChunk& chunk = *e.Chunk;
    // A chunk waiting for its rebuild is shaded by it.
    std::vector<ShadingRange> ranges;
    if ((chunk.m_Flags & kChunkQueuedForRebuild) != 0 || !ShadingRanges(e, &ranges))
        return true;
    XCoordSet* coordSet = chunk.m_QuickAccessCoordSet;
    XColorSet* colourSet = chunk.m_QuickAccessColorSet;
    if (coordSet == nullptr || colourSet == nullptr || !coordSet->GetClass()->IsDerivedFrom(&XCoord3fSet::sClass) ||
        !colourSet->GetClass()->IsDerivedFrom(&XColor4ubSet::sClass))
        return true;
    auto* coords = static_cast<XCoord3fSet*>(coordSet);
    auto* colours = static_cast<XColor4ubSet*>(colourSet);
    const uint32_t total = ranges.empty() ? 0u : ranges.back().First + ranges.back().Count;
    if (total > coords->m_Coord.GetCount() || total > colours->m_Color.GetCount())
        return true;
    // The countdown is also the resume point: with 300 vertices and 120 left to do, work goes on
    // at vertex 300 - 120 = 180.
    const uint32_t todo = std::min<uint32_t>(chunk.m_VerticesToShadow, total);
    if (todo == 0)
        return true;
    const XVector3* p = coords->m_Coord.GetData();
    ZefColor4ub* c = colours->m_Color.Edit(colours->m_Color.GetCount());
    if (p == nullptr || c == nullptr)
        return true;
    // A budget of 0 is raised to 1, or a step could finish no vertex and ProcessQueues would
    // repeat it for ever.
    const uint32_t budget = std::max(m_RayBudget, 1u);
    uint32_t rays = 0;
    uint32_t processed = 0;
    bool recoloured = false;
    // Only a vertex whose shadowing voxel has gone (or that was never traced) casts its ray again.
    uint32_t v = total - todo;
    for (const ShadingRange& range : ranges) {
        // Runs before the resume point are skipped. The runs are contiguous, so when one is
        // finished v already stands at the first vertex of the next.
        if (v >= range.First + range.Count || rays >= budget)
            continue;
        PC_LandChunk& owner = *range.Chunk;
        // The shadow cache has one record more than there are vertices, the mean at its end, and
        // that one must not be taken for a vertex.
        const uint32_t records = owner.m_ShadowCache.GetCount() > 0 ? owner.m_ShadowCache.GetCount() - 1 : 0u;
        const bool complete = owner.m_ShadingVoxelIds.GetCount() >= range.Count && records >= range.Count;
        uint16_t* ids = complete ? owner.m_ShadingVoxelIds.Edit(owner.m_ShadingVoxelIds.GetCount()) : nullptr;
        uint32_t* cache = complete ? owner.m_ShadowCache.Edit(owner.m_ShadowCache.GetCount()) : nullptr;
        LandLightSource light;
        const bool lit = ChunkLightSource(owner, &light);
        const LandPalette palette =
            LandTintedPalette(m_MainPalette, range.Frame->m_Tint.r, range.Frame->m_Tint.g, range.Frame->m_Tint.b);
        uint16_t* pointIds = lit && owner.m_PointLightShadingVoxelIds.GetCount() >= range.Count
                                 ? owner.m_PointLightShadingVoxelIds.Edit(owner.m_PointLightShadingVoxelIds.GetCount())
                                 : nullptr;
        for (; v < range.First + range.Count && rays < budget; ++v) {
            ++processed;
            if (ids == nullptr || cache == nullptr)
                continue; // records lost: the vertex keeps its colour
            const uint32_t local = v - range.First;
            bool recolour = false;
            const uint16_t id = ids[local];
            // Id 0 means that the last ray met no land, and such a vertex is left alone. An id
            // whose voxel still exists keeps its shadow, so in an unchanged chunk this loop casts
            // no sun rays.
            if (id != 0 && (id == kLandUntracedVoxel || !IsVoxelPresent(id))) {
                VoxelId hit = 0;
                const uint32_t level = LandShadowLevel(LandSunRay(p[v], m_Sun, &hit));
                ids[local] = hit;
                // Replaces bits 12 to 17 and keeps the rest: level 60 is stored as code 20. The
                // sun level in the record is the one before any shadow, so a vertex whose blocker
                // has gone gets its full light back.
                cache[local] = (cache[local] & ~(63u << 12)) | ((level / 3) << 12);
                *cast = true;
                ++rays;
                recolour = true;
            }
            // Picks a vertex never traced, or one whose blocker has gone. The ray is cast even for
            // a light that is off, to keep the record right, but the colour changes only if the
            // light is on. The budget is tested once per vertex, so a vertex that needs both rays
            // may exceed it by one.
            if (pointIds != nullptr && pointIds[local] != 0 && LandPointLightReaches(pointIds[local])) {
                pointIds[local] = LandPointLightRay(p[v], light, &rays);
                recolour = recolour || light.On;
            }
            if (!recolour)
                continue;
            // Alpha is the blend weight of the second texture and is not part of the shading
            // record, so it is saved around the colour calculation.
            const uint8_t alpha = c[v].a;
            // Without usable point-light records the light counts as reaching the vertex, and its
            // strength then comes from the intensity in the shading record.
            const bool reached = pointIds == nullptr || LandPointLightReaches(pointIds[local]);
            c[v] = LandColourFromShadowEntry(cache[local], palette, m_SidePalette, lit && reached ? &light : nullptr);
            c[v].a = alpha;
            recoloured = true;
        }
    }
    if (recoloured)
        ZefMarkModified(colours);
    // Skipped vertices count as processed too, so the remainder is exactly the tail of the mesh
    // that has not been visited.
    chunk.m_VerticesToShadow = uint16_t(todo - processed);
    return chunk.m_VerticesToShadow == 0;
}

// Computes colours again from the stored records, with the present palettes, frame tint and light
// state. Records are read and not changed, so shadows whose voxel has gone wait for a relight.
void LandSceneMeshBuilder::RecolourChunk(const Entry& e)
{
    PC_LandChunk& chunk = *e.Chunk;
    const PC_LandFrame* f = e.Frame != nullptr ? e.Frame->GetFrame() : nullptr;
    XColorSet* set = chunk.m_QuickAccessColorSet;
    std::vector<ShadingRange> ranges;
    if (f == nullptr || !f->m_Visible || set == nullptr || !set->GetClass()->IsDerivedFrom(&XColor4ubSet::sClass) ||
        !ShadingRanges(e, &ranges))
        return;
    auto* colours = static_cast<XColor4ubSet*>(set);
    ZefColor4ub* c = colours->m_Color.Edit(colours->m_Color.GetCount());
    if (c == nullptr)
        return;
    for (const ShadingRange& range : ranges) {
        const PC_LandChunk& owner = *range.Chunk;
        const uint32_t records = owner.m_ShadowCache.GetCount() > 0 ? owner.m_ShadowCache.GetCount() - 1 : 0u;
        // Takes the smallest of the run, the records and the colours that exist, so a chunk with
        // too few records is recoloured as far as they go and the remaining vertices keep their
        // colour.
        const uint32_t count =
            std::min({range.Count, records,
                      colours->m_Color.GetCount() > range.First ? colours->m_Color.GetCount() - range.First : 0u});
        LandLightSource light;
        const bool lit = ChunkLightSource(owner, &light);
        const LandPalette palette =
            LandTintedPalette(m_MainPalette, range.Frame->m_Tint.r, range.Frame->m_Tint.g, range.Frame->m_Tint.b);
        const uint16_t* pointIds = owner.m_PointLightShadingVoxelIds.GetCount() >= count
                                       ? owner.m_PointLightShadingVoxelIds.GetData()
                                       : nullptr;
        for (uint32_t local = 0; local < count; ++local) {
            ZefColor4ub& out = c[range.First + local];
            const uint8_t alpha = out.a;
            const bool reached = pointIds == nullptr || LandPointLightReaches(pointIds[local]);
            out = LandColourFromShadowEntry(owner.m_ShadowCache[local], palette, m_SidePalette,
                                            lit && reached ? &light : nullptr);
            out.a = alpha;
        }
    }
    ZefMarkModified(colours);
}

void LandSceneMeshBuilder::FinishWork()
{
    ClearQueues();
}

// The marks must go with the entries: a chunk that kept a mark without an entry would be refused
// by every later attempt to queue it.
void LandSceneMeshBuilder::ClearQueues()
{
    for (const Entry& e : m_Relights)
        e.Chunk->m_Flags = uint8_t(e.Chunk->m_Flags & ~kChunkQueuedForRelight);
    for (const Entry& e : m_Rebuilds)
        e.Chunk->m_Flags = uint8_t(e.Chunk->m_Flags & ~kChunkQueuedForRebuild);
    for (const Entry& e : m_Recolours)
        e.Chunk->m_Flags = uint8_t(e.Chunk->m_Flags & ~kChunkQueuedForRecolour);
    m_Relights.clear();
    m_Rebuilds.clear();
    m_Recolours.clear();
}

// BuildChunkMesh takes the transform from this frame, and BuildChunkNode the tint, so it has to be
// the owner of the chunk that is built next.
void LandSceneMeshBuilder::SetCurrentFrame(LandFramePseudoEntity* frame)
{
    m_Current = frame;
}

void LandSceneMeshBuilder::ForgetFrame(LandFramePseudoEntity* frame)
{
    // Entries point at the frame and its chunk, so they have to be gone from all three queues
    // before the frame is.
    for (std::vector<Entry>* queue : {&m_Rebuilds, &m_Relights, &m_Recolours})
        queue->erase(std::remove_if(queue->begin(), queue->end(), [frame](const Entry& e) { return e.Frame == frame; }),
                     queue->end());
    if (m_Current == frame)
        m_Current = nullptr;
    // A whole land cleared forgets its frames without emptying their chunks: their shapes leave
    // the shared list here, or the old land would still be drawn.
    const PC_LandFrame* f = frame != nullptr ? frame->GetFrame() : nullptr;
    for (uint32_t c = 0; f != nullptr && c < f->GetChildCount(); ++c) {
        PC_LandChunk* chunk = frame->GetChunk(c);
        if (chunk == nullptr)
            continue;
        LeaveSharedList(chunk->m_HighDetailGeometry, SharedFirstPassList());
        LeaveSharedList(chunk->m_HighDetailGeometry, SharedSecondPassList());
        LeaveSharedList(chunk->m_FringeGeometry, SharedFringeList());
    }
    // Called last, when the builder's queues and current frame no longer refer to the frame.
    if (m_FrameLeaving)
        m_FrameLeaving(frame);
}

// Takes the shapes out of the shared lists while the geometry pointers are still set, since the
// search walks down from them; dropping the references first would leave the shapes being drawn.
// The shading records are kept on purpose, because the next build carries its shadows over from
// them.
void LandSceneMeshBuilder::ClearChunk(PC_LandChunk& chunk)
{
    LeaveSharedList(chunk.m_HighDetailGeometry, SharedFirstPassList());
    LeaveSharedList(chunk.m_HighDetailGeometry, SharedSecondPassList());
    LeaveSharedList(chunk.m_FringeGeometry, SharedFringeList());
    if (chunk.GetChildCount() > 0)
        (void)chunk.m_Children.Remove(0, chunk.GetChildCount());
    ZefReplaceRef(chunk.m_HighDetailGeometry, nullptr);
    ZefReplaceRef(chunk.m_FringeGeometry, nullptr);
    ZefReplaceRef(chunk.m_QuickAccessColorSet, nullptr);
    ZefReplaceRef(chunk.m_QuickAccessCoordSet, nullptr);
    chunk.m_VertexCount = 0;
    chunk.m_VerticesToShadow = 0;
}

// Mode 0 just removes the mesh; any other mode removes it and builds a new one for the current
// frame. Without a current frame the chunk ends up empty and keeps its changed mark.
void LandSceneMeshBuilder::BuildChunkMesh(PC_LandChunk* chunk, int mode)
{
    if (chunk == nullptr)
        return;
    ClearChunk(*chunk);
    if (mode == 0 || m_Current == nullptr || m_Current->GetFrame() == nullptr)
        return;
    const PC_LandFrame& f = *m_Current->GetFrame();
    m_ToWorld = f.m_Transform;
    // Positions come out with the land offset included, the same space in which the sun and
    // point-light rays expect them.
    m_ToWorld.T += GetLandscapeState().LandOffset;
    LandSurfaceTables& tables = m_Tables;
    // With no materials loaded the surface is told of no shaders, and AddStripShapes falls back to
    // the default shader.
    tables.ShaderCount = m_MaterialCount > 0 ? uint32_t(m_Shaders.size()) : 0;
    LandTextureCentres centres;
    centres.Floor = {chunk->m_RoofFloorTextureCentre.x, chunk->m_RoofFloorTextureCentre.y};
    centres.Wall = {chunk->m_WallTextureCentre.x, chunk->m_WallTextureCentre.y};
    // A surface without vertices is a valid result: the chunk stays empty, and below it still
    // loses its changed mark and counts as built.
    if (BuildLandChunkSurface(f, *chunk, m_ToWorld, tables, m_Surface.get(), centres) &&
        m_Surface->GetVertexCount() > 0)
        BuildChunkNode(*chunk);
    chunk->m_Flags = uint8_t(chunk->m_Flags & ~kChunkChanged);
    ++m_ChunksBuilt;
}

namespace {

// The scene nodes of one chunk mesh: the root, its bin selector (opaque bin 10, transparent 11)
// holding the second pass, and the three vertex sets sized for the vertices, ready to fill.
struct ChunkMeshNodes
{
    ZefPtr<XGroup> Root;
    ZefPtr<XGroup> SecondPass;
    ZefPtr<XCoord3fSet> Coords;
    ZefPtr<XTexCoord2fSet> Uvs;
    ZefPtr<XColor4ubSet> Colours;
    // These three point into the storage of the sets above and are good only as long as those sets
    // live and keep their size.
    XVector3* Positions = nullptr;
    ZefVec2f* TexCoords = nullptr;
    ZefColor4ub* Colors = nullptr;
};

// False when a vertex set could not be sized.
bool MakeChunkMeshNodes(uint32_t vertices, ChunkMeshNodes* nodes)
{
    // First-pass shapes go straight under the root, while second-pass shapes go under the
    // selector's group. LeaveSharedList and ShareChunkShapes rely on this nesting.
    nodes->Root = NewSceneNode<XGroup>();
    ZefPtr<XBinSelector> selector = NewSceneNode<XBinSelector>();
    selector->m_OpaqueBin = 10;
    selector->m_TransparentBin = 11;
    nodes->SecondPass = NewSceneNode<XGroup>();
    (void)selector->AddChild(nodes->SecondPass.Get());
    (void)nodes->Root->AddChild(selector.Get());
    nodes->Coords = NewSceneNode<XCoord3fSet>();
    nodes->Uvs = NewSceneNode<XTexCoord2fSet>();
    nodes->Colours = NewSceneNode<XColor4ubSet>();
    nodes->Positions = nodes->Coords->m_Coord.Edit(vertices, kMFieldDiscard);
    nodes->TexCoords = nodes->Uvs->m_TexCoord.Edit(vertices, kMFieldDiscard);
    nodes->Colors = nodes->Colours->m_Color.Edit(vertices, kMFieldDiscard);
    return nodes->Positions != nullptr && nodes->TexCoords != nullptr && nodes->Colors != nullptr;
}

// A chunk's shading records spread over the slot keys before its build: each key's shadow level
// (the records' mean for a key they lack) and its shadowing and point-light voxels (none traced
// for a key they lack).
struct ShadingCarry
{
    // Indexed by slot key, not by vertex, because a rebuilt mesh numbers its vertices differently.
    // The 128 is overwritten with the mean of the records before any level is read.
    std::vector<uint8_t> Shadow = std::vector<uint8_t>(kLandSlotCount, 128);
    std::vector<uint16_t> Ids = std::vector<uint16_t>(kLandSlotCount, kLandUntracedVoxel);
    std::vector<uint16_t> PointIds = std::vector<uint16_t>(kLandSlotCount, kLandUntracedVoxel);
};

// False when the chunk has no records (never shaded).
bool CarryShading(const PC_LandChunk& chunk, bool lit, ShadingCarry* carry)
{
    const uint32_t count = chunk.m_ShadowCache.GetCount();
    // One record is kept beyond the vertex count, so a cache with a single entry has no vertex in
    // it. Returning here also avoids a division by zero in the mean.
    if (count < 2)
        return false;
    const uint32_t records = count - 1; // the last is the mean
    const uint32_t* cache = chunk.m_ShadowCache.GetData();
    uint32_t sum = 0;
    for (uint32_t i = 0; i < records; ++i)
        sum += ((cache[i] >> 12) & 63) * 3; // an untraced record (code 50) casts no shadow

    // Keys without a record start at the mean: codes 20 and 50 stand for levels 60 and 150 and
    // give 105. This keeps new vertices close to their surroundings until the relight traces them.
    std::fill(carry->Shadow.begin(), carry->Shadow.end(), uint8_t(std::min(sum / records, 255u)));
    const uint32_t ids = chunk.m_ShadingVoxelIds.GetCount();
    const uint32_t pointIds = lit ? chunk.m_PointLightShadingVoxelIds.GetCount() : 0u;
    for (uint32_t i = 0; i < records; ++i) {
        // The key has 12 bits and can exceed the slot range, so it is tested before it is used as
        // an index. When two records share a key, the later one wins.
        const uint32_t key = cache[i] & 0xFFF;
        if (key >= kLandSlotCount)
            continue;
        carry->Shadow[key] = uint8_t(((cache[i] >> 12) & 63) * 3);
        // A missing id becomes the untraced mark, which makes the relight cast a ray for that
        // vertex.
        carry->Ids[key] = i < ids ? chunk.m_ShadingVoxelIds[i] : kLandUntracedVoxel;
        carry->PointIds[key] = i < pointIds ? chunk.m_PointLightShadingVoxelIds[i] : kLandUntracedVoxel;
    }
    return true;
}

} // namespace

void LandSceneMeshBuilder::BuildChunkNode(PC_LandChunk& chunk)
{
    const LandChunkSurface& surface = *m_Surface;
    const uint32_t vertices = surface.GetVertexCount();
    ChunkMeshNodes nodes;
    if (!MakeChunkMeshNodes(vertices, &nodes))
        return;
    const ZefPtr<XGroup>& root = nodes.Root;
    const ZefPtr<XGroup>& secondPass = nodes.SecondPass;
    const ZefPtr<XCoord3fSet>& coords = nodes.Coords;
    const ZefPtr<XTexCoord2fSet>& uvs = nodes.Uvs;
    const ZefPtr<XColor4ubSet>& colours = nodes.Colours;
    XVector3* p = nodes.Positions;
    ZefVec2f* uv = nodes.TexCoords;
    ZefColor4ub* c = nodes.Colors;
    std::memcpy(p, surface.Positions.data(), sizeof(XVector3) * vertices);
    std::memcpy(uv, surface.TexCoords.data(), sizeof(ZefVec2f) * vertices);
    XBoundBox box;
    box.FromPoints(p, vertices);
    // Lighting: sun, side, and the chunk's point light, each vertex's sun light capped by the land
    // its sun ray meets. The shading records keep what a relight or recolour needs: the voxel that
    // shadows the vertex and its sun light before the shadow, so a shadow can be taken away again.
    // The land between a vertex and the chunk's point light keeps that light off it. With land
    // lighting switched off nothing is traced (code 50, ids 0xFFFF).
    const bool trace = !GetLandscapeState().EditorLightingOff;
    // Sum of the shadow levels for the mean record at the end. Two vertices at 60 and 100 give a
    // mean of 80, stored as code 80 / 3 = 26.
    uint64_t levels = 0;
    uint32_t pointRays = 0;
    LandLightSource light;
    const bool lit = ChunkLightSource(chunk, &light);
    const PC_LandFrame* frame = m_Current != nullptr ? m_Current->GetFrame() : nullptr;
    const LandPalette palette =
        frame != nullptr ? LandTintedPalette(m_MainPalette, frame->m_Tint.r, frame->m_Tint.g, frame->m_Tint.b)
                         : m_MainPalette;
    // A chunk shaded before (a rebuild, or a level loaded with its shading) carries its shadows over
    // by slot key: no ray now; the relight queued after the build traces only the vertices whose
    // shadowing voxel has gone or that the records lack.
    ShadingCarry carry;
    // Must run before the Edit calls below, which resize these same arrays and let the new records
    // replace the old ones.
    const bool carried = trace && CarryShading(chunk, lit, &carry);
    uint32_t* cache = chunk.m_ShadowCache.Edit(vertices + 1, kMFieldDiscard);
    uint16_t* shading = chunk.m_ShadingVoxelIds.Edit(vertices, kMFieldDiscard);
    // Emptied when the chunk has no light, so ids left from an earlier light are not taken for
    // those of a later one.
    uint16_t* pointShading = chunk.m_PointLightShadingVoxelIds.Edit(lit ? vertices : 0, kMFieldDiscard);
    for (uint32_t v = 0; v < vertices; ++v) {
        const uint32_t word = LandLightWord(surface.Normals[v], m_ToWorld, m_Sun, surface.Alphas[v],
                                            lit ? &light : nullptr, surface.Positions[v]);
        uint32_t code = kLandUntracedCode;
        VoxelId shadowing = kLandUntracedVoxel;
        uint32_t shaded = word;
        uint16_t between = kLandUntracedVoxel;
        if (carried) {
            // A key outside the slot range borrows the carried shading of slot 0 so as not to read
            // past the tables.
            const uint32_t key = surface.Keys[v] < kLandSlotCount ? surface.Keys[v] : 0u;
            const uint32_t level = carry.Shadow[key];
            shaded = LandShadowedWord(word, level);
            code = level / 3;
            levels += level;
            shadowing = carry.Ids[key];
            between = carry.PointIds[key];
        } else if (trace) {
            // The ray also fills in the voxel id, 0 for open sky. A hit at step 400 gives level
            // 60, so a sun term of 200 is cut to 165 and the code stored is 20.
            const uint32_t level = LandShadowLevel(LandSunRay(surface.Positions[v], m_Sun, &shadowing));
            shaded = LandShadowedWord(word, level);
            code = level / 3;
            levels += level;
        }
        // With carried records no light ray is cast here. An id still untraced counts as reached,
        // so the light shows on that vertex until the relight has traced it.
        if (trace && lit && !carried)
            between = LandPointLightRay(surface.Positions[v], light, &pointRays);
        c[v] =
            LandVertexColour(shaded, palette, m_SidePalette, lit && LandPointLightReaches(between) ? &light : nullptr);
        // Stores the light word before the shadow cap, not the shaded one; with the capped value a
        // removed shadow could not be undone.
        if (cache != nullptr)
            cache[v] = LandShadowEntry(surface.Keys[v], word, code);
        if (shading != nullptr)
            shading[v] = shadowing;
        if (lit && pointShading != nullptr)
            pointShading[v] = between;
    }
    // The last record holds the chunk's mean shadow code.
    if (cache != nullptr)
        cache[vertices] = (trace && vertices != 0 ? uint32_t(levels / vertices / 3) : kLandUntracedCode) << 12;

    // A strip's place in its pass is its shader number, so empty strips are kept here to hold the
    // numbering.
    MeshStrips strips;
    for (int pass = 0; pass < 2; ++pass)
        for (const LandStrip& strip : pass == 0 ? surface.Strips : surface.SecondStrips)
            strips[pass].push_back(strip.Indices);
    // A batch member is kept out of the shared lists: the merged mesh of its batch is drawn.
    AddStripShapes(root.Get(), secondPass.Get(), coords.Get(), uvs.Get(), colours.Get(), box, strips, chunk.m_Bounds,
                   !m_BuildingBatch);
    root->m_Bounds = chunk.m_Bounds;
    secondPass->m_Bounds = chunk.m_Bounds;
    // Needs the finished vertex colours and the surface still in the scratch buffer, so it comes
    // after the lighting loop and before the next chunk is built.
    BuildFringeNode(chunk, c);
    ZefReplaceRef(chunk.m_HighDetailGeometry, static_cast<XNode*>(root.Get()));
    ZefReplaceRef(chunk.m_QuickAccessCoordSet, static_cast<XCoordSet*>(coords.Get()));
    ZefReplaceRef(chunk.m_QuickAccessColorSet, static_cast<XColorSet*>(colours.Get()));
    (void)chunk.AddChild(root.Get());
    chunk.m_VertexCount = uint16_t(vertices);
    // The merge drops each member's own mesh, so the vertex data is copied out. The strips can be
    // moved, since the shapes already hold their own copies of the indices.
    if (m_BuildingBatch) {
        BatchPart part;
        part.Chunk = &chunk;
        part.Positions.assign(p, p + vertices);
        part.TexCoords.assign(uv, uv + vertices);
        part.Colours.assign(c, c + vertices);
        part.Strips[0] = std::move(strips[0]);
        part.Strips[1] = std::move(strips[1]);
        part.Box = box;
        m_BatchParts.push_back(std::move(part));
    }
}

// Makes one shape per non-empty strip, all sharing the same three vertex sets and each with its
// own index set. The same shape object hangs in the chunk's tree and, if asked for, in the
// landscape's shared list, so LeaveSharedList can later find it by pointer.
void LandSceneMeshBuilder::AddStripShapes(XGroup* root, XGroup* secondPass, XCoord3fSet* coords, XTexCoord2fSet* uvs,
                                          XColor4ubSet* colours, const XBoundBox& box, const MeshStrips& strips,
                                          const XBoundSphere& bounds, bool shareShapes)
{
    for (int pass = 0; pass < 2; ++pass) {
        XInteriorNode* shared = !shareShapes ? nullptr : pass == 0 ? SharedFirstPassList() : SharedSecondPassList();
        XInteriorNode* parent = pass == 0 ? static_cast<XInteriorNode*>(root) : secondPass;
        for (uint32_t s = 0; s < strips[pass].size(); ++s) {
            const std::vector<uint16_t>& strip = strips[pass][s];
            // An empty strip is skipped without renumbering the others, because s still selects
            // the shader.
            if (strip.empty() || strip.size() > kLandStripLimit)
                continue;
            ZefPtr<XIndexSet> indices = NewSceneNode<XIndexSet>();
            uint16_t* out = indices->m_Index.Edit(uint32_t(strip.size()), kMFieldDiscard);
            ZefPtr<XIndexedTriangleStripSet> set = NewSceneNode<XIndexedTriangleStripSet>();
            uint16_t* length = set->m_StripLength.Edit(1, kMFieldDiscard);
            if (out == nullptr || length == nullptr)
                continue;
            std::memcpy(out, strip.data(), sizeof(uint16_t) * strip.size());
            *length = uint16_t(strip.size());
            set->m_PrimitiveCount = 1;
            set->SetCoordSet(coords);
            set->SetTexCoordSet(uvs);
            set->SetColorSet(colours);
            set->SetIndexSet(indices.Get());
            KeepBounds(*set, box);
            ZefPtr<ZNIndexedShape> shape(static_cast<ZNIndexedShape*>(ZNIndexedShape::sClass.CreateInstance()));
            shape->m_Index = s;
            shape->SetGeometry(set.Get());
            const auto& shaders = pass == 0 ? m_Shaders : m_SecondShaders;
            shape->SetShader(m_MaterialCount > 0 && s < shaders.size() ? shaders[s].Get() : DefaultShader());
            shape->m_Bounds = bounds;
            (void)parent->AddChild(shape.Get());
            if (shared != nullptr)
                (void)shared->AddChild(shape.Get());
            m_BuildIndices += uint32_t(strip.size());
            // A strip of n indices makes n - 2 triangles, and those of no area at batch joints are
            // counted as well.
            m_Polygons += strip.size() >= 3 ? uint32_t(strip.size() - 2) : 0u;
        }
        if (shared != nullptr)
            ZefMarkModified(shared);
    }
}

// Joins the parts gathered by BuildChunkGroup into one mesh on the head's first chunk, with one
// strip per shader and pass. All strips are joined before any member mesh is dropped, so a batch
// that does not fit can still fall back to the separate meshes.
void LandSceneMeshBuilder::MergeSiblingMeshes(LandFramePseudoEntity* head)
{
    PC_LandFrame* f = head != nullptr ? head->GetFrame() : nullptr;
    PC_LandChunk* headChunk = head != nullptr ? head->GetChunk(0u) : nullptr;
    if (f == nullptr || headChunk == nullptr)
        return;
    uint32_t total = 0;
    for (const BatchPart& part : m_BatchParts)
        total += uint32_t(part.Positions.size());
    // The batch shares one 16-bit index range; one that would not fit keeps its members' own
    // meshes, drawn one by one (the grouping of the land never makes such a batch).
    MeshStrips strips;
    bool fits = total <= 0xFFFF;
    for (int pass = 0; pass < 2 && fits; ++pass) {
        size_t shaders = 0;
        for (const BatchPart& part : m_BatchParts)
            shaders = std::max(shaders, part.Strips[pass].size());
        // Sized for the member with the most strips: members with 2 and 3 strips give 3 merged
        // ones, and a member adds nothing to a strip it lacks.
        strips[pass].resize(shaders);
        uint32_t offset = 0;
        for (const BatchPart& part : m_BatchParts) {
            // The offset is the number of vertices in the parts before this one, so the copy loop
            // below must go through the parts in the same order. After the first failure nothing
            // more is joined.
            for (size_t s = 0; s < part.Strips[pass].size(); ++s)
                fits = fits && JoinBatchStrip(&strips[pass][s], part.Strips[pass][s], uint16_t(offset));
            offset += uint32_t(part.Positions.size());
        }
    }
    if (!fits) {
        // The members were built without entering the shared lists, so their shapes are added now
        // that they are to be drawn themselves.
        for (const BatchPart& part : m_BatchParts)
            if (part.Chunk->m_HighDetailGeometry != nullptr)
                ShareChunkShapes(*part.Chunk);
        // Zero tells ShadingRanges that there is no merged mesh, so it treats the head's chunk by
        // itself.
        headChunk->m_SiblingVertexCount = 0;
        m_BatchParts.clear();
        return;
    }
    bool anyIndices = false;
    for (const auto& pass : strips)
        for (const auto& strip : pass)
            anyIndices = anyIndices || !strip.empty();
    // The members drop their own meshes; each keeps its fringe.
    bool anyToShadow = false;
    XBoundSphere bounds;
    bounds.SetEmpty();
    // Each member gives up its mesh but keeps its vertex count and shading records, from which
    // ShadingRanges later finds its part of the merged mesh.
    for (const BatchPart& part : m_BatchParts) {
        PC_LandChunk& chunk = *part.Chunk;
        anyToShadow = anyToShadow || chunk.m_VertexCount > 0;
        if (chunk.m_HighDetailGeometry != nullptr) {
            // Goes backwards because a removal shifts the children behind it.
            for (uint32_t i = chunk.GetChildCount(); i-- > 0;)
                if (chunk.GetChild(i) == chunk.m_HighDetailGeometry)
                    (void)chunk.m_Children.Remove(i);
            // Copied so that the union does not read from the same sphere that it is writing.
            const XBoundSphere sofar = bounds;
            bounds.Union(sofar, chunk.m_HighDetailGeometry->m_Bounds);
            ZefReplaceRef(chunk.m_HighDetailGeometry, nullptr);
        }
    }
    if (!anyIndices || total == 0) {
        headChunk->m_VertexCount = 0;
        headChunk->m_SiblingVertexCount = 0;
        headChunk->m_VerticesToShadow = 0;
        m_BatchParts.clear();
        return;
    }
    ChunkMeshNodes nodes;
    if (!MakeChunkMeshNodes(total, &nodes))
        return;
    const ZefPtr<XGroup>& root = nodes.Root;
    const ZefPtr<XGroup>& secondPass = nodes.SecondPass;
    const ZefPtr<XCoord3fSet>& coords = nodes.Coords;
    const ZefPtr<XTexCoord2fSet>& uvs = nodes.Uvs;
    const ZefPtr<XColor4ubSet>& colours = nodes.Colours;
    XVector3* p = nodes.Positions;
    ZefVec2f* uv = nodes.TexCoords;
    ZefColor4ub* c = nodes.Colors;
    // The copies move p, uv and c past the data just written, so after this loop they no longer
    // point at the start; the box below therefore reads from the coordinate set.
    for (const BatchPart& part : m_BatchParts) {
        p = std::copy(part.Positions.begin(), part.Positions.end(), p);
        uv = std::copy(part.TexCoords.begin(), part.TexCoords.end(), uv);
        c = std::copy(part.Colours.begin(), part.Colours.end(), c);
    }
    XBoundBox box;
    box.FromPoints(coords->m_Coord.GetData(), total);
    AddStripShapes(root.Get(), secondPass.Get(), coords.Get(), uvs.Get(), colours.Get(), box, strips, bounds, true);
    root->m_Bounds = bounds;
    secondPass->m_Bounds = bounds;
    // Head chunk and frame take on the bounds of the whole batch, because the merged mesh hangs
    // under the head while its vertices lie in all the members.
    headChunk->m_Bounds = bounds;
    f->m_Bounds = bounds;
    ZefReplaceRef(headChunk->m_HighDetailGeometry, static_cast<XNode*>(root.Get()));
    ZefReplaceRef(headChunk->m_QuickAccessCoordSet, static_cast<XCoordSet*>(coords.Get()));
    ZefReplaceRef(headChunk->m_QuickAccessColorSet, static_cast<XColorSet*>(colours.Get()));
    (void)headChunk->AddChild(root.Get());
    headChunk->m_SiblingVertexCount = uint16_t(total);
    // Covers the whole merged mesh, since carried shadows of any member may still need tracing.
    headChunk->m_VerticesToShadow = anyToShadow ? uint16_t(total) : uint16_t(0);
    m_BatchParts.clear();
}

// Adds the shapes of an already built chunk to the shared lists, walking the tree that
// MakeChunkMeshNodes laid out. The chunk must have its mesh; the caller tests for that.
void LandSceneMeshBuilder::ShareChunkShapes(PC_LandChunk& chunk)
{
    auto* root = static_cast<XInteriorNode*>(chunk.m_HighDetailGeometry);
    if (!root->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return;
    XInteriorNode* first = SharedFirstPassList();
    XInteriorNode* second = SharedSecondPassList();
    for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
        XNode* node = root->GetChild(i);
        if (node != nullptr && node->GetClass()->IsDerivedFrom(&ZNIndexedShape::sClass) && first != nullptr)
            (void)first->AddChild(node);
        if (node == nullptr || !node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
            continue;
        // The bin selector holds the second-pass group.
        auto* selector = static_cast<XInteriorNode*>(node);
        for (uint32_t k = 0; k < selector->GetChildCount(); ++k) {
            XNode* group = selector->GetChild(k);
            if (group == nullptr || !group->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
                continue;
            auto* pass = static_cast<XInteriorNode*>(group);
            for (uint32_t j = 0; j < pass->GetChildCount(); ++j)
                if (pass->GetChild(j) != nullptr && second != nullptr)
                    (void)second->AddChild(pass->GetChild(j));
        }
    }
    if (first != nullptr)
        ZefMarkModified(first);
    if (second != nullptr)
        ZefMarkModified(second);
}

// Builds the chunk's fringe from the scratch surface and the finished vertex colours, with one
// triangle list per material that has a fringe texture. The source indices are emptied first, so a
// chunk that ends up without a fringe keeps none from an earlier build.
void LandSceneMeshBuilder::BuildFringeNode(PC_LandChunk& chunk, const ZefColor4ub* colours)
{
    (void)chunk.m_FringeSourceIndices.Edit(0, kMFieldDiscard);
    float length = 0.0f;
    if (ZefFailed(ZNGetDataFloat("Land.FringeLength", &length)))
        return; // no length: no fringe
    LandFringe& fringe = *m_Fringe;
    BuildLandFringe(*m_Surface, colours, m_ToWorld, length, m_HasFringe, &fringe);
    // Reported once per builder, as the same overrun would otherwise fill the log at every build.
    if (fringe.Overrun && !m_FringeOverrunLogged) {
        m_FringeOverrunLogged = true;
        ZefReportError("BUFFER OVERRUN! Must increase max fringe vertex count.\n");
    }
    const auto vertices = uint32_t(fringe.Positions.size());
    if (vertices == 0)
        return;
    ZefPtr<XBinSelector> selector = NewSceneNode<XBinSelector>();
    selector->m_OpaqueBin = 34;
    selector->m_TransparentBin = 35;
    ZefPtr<XGroup> group = NewSceneNode<XGroup>();
    (void)selector->AddChild(group.Get());
    ZefPtr<XCoord3fSet> coords = NewSceneNode<XCoord3fSet>();
    ZefPtr<XTexCoord2fSet> uvs = NewSceneNode<XTexCoord2fSet>();
    ZefPtr<XColor4ubSet> colourSet = NewSceneNode<XColor4ubSet>();
    XVector3* p = coords->m_Coord.Edit(vertices, kMFieldDiscard);
    ZefVec2f* uv = uvs->m_TexCoord.Edit(vertices, kMFieldDiscard);
    ZefColor4ub* c = colourSet->m_Color.Edit(vertices, kMFieldDiscard);
    uint16_t* sources = chunk.m_FringeSourceIndices.Edit(uint32_t(fringe.Sources.size()), kMFieldDiscard);
    if (p == nullptr || uv == nullptr || c == nullptr || sources == nullptr)
        return;
    std::memcpy(p, fringe.Positions.data(), sizeof(XVector3) * vertices);
    std::memcpy(uv, fringe.TexCoords.data(), sizeof(ZefVec2f) * vertices);
    std::memcpy(c, fringe.Colours.data(), sizeof(ZefColor4ub) * vertices);
    std::memcpy(sources, fringe.Sources.data(), sizeof(uint16_t) * fringe.Sources.size());
    XBoundBox box;
    box.FromPoints(p, vertices);
    XInteriorNode* shared = SharedFringeList();
    for (uint32_t m = 0; m < kLandMeshMaterials; ++m) {
        const std::vector<uint16_t>& list = fringe.Indices[m];
        // Materials without a fringe texture have no fringe shader and are passed over, while m
        // stays the material number for the shape.
        if (list.empty() || !m_FringeShaders[m])
            continue;
        ZefPtr<XIndexSet> indices = NewSceneNode<XIndexSet>();
        uint16_t* out = indices->m_Index.Edit(uint32_t(list.size()), kMFieldDiscard);
        if (out == nullptr)
            continue;
        std::memcpy(out, list.data(), sizeof(uint16_t) * list.size());
        ZefPtr<XIndexedTriangleSet> set = NewSceneNode<XIndexedTriangleSet>();
        // Separate triangles here, not strips: 12 indices make 4 triangles.
        set->m_PrimitiveCount = uint32_t(list.size() / 3);
        set->SetCoordSet(coords.Get());
        set->SetTexCoordSet(uvs.Get());
        set->SetColorSet(colourSet.Get());
        set->SetIndexSet(indices.Get());
        KeepBounds(*set, box);
        ZefPtr<ZNIndexedShape> shape(static_cast<ZNIndexedShape*>(ZNIndexedShape::sClass.CreateInstance()));
        shape->m_Index = m;
        shape->SetGeometry(set.Get());
        shape->SetShader(m_FringeShaders[m].Get());
        shape->m_Bounds = chunk.m_Bounds;
        (void)group->AddChild(shape.Get());
        // Added to the shared list even for a batch member, because the merge replaces the main
        // meshes and leaves each member its own fringe.
        if (shared != nullptr)
            (void)shared->AddChild(shape.Get());
        m_BuildIndices += uint32_t(list.size());
        m_Polygons += uint32_t(list.size() / 3);
    }
    if (shared != nullptr)
        ZefMarkModified(shared);
    group->m_Bounds = chunk.m_Bounds;
    ZefReplaceRef(chunk.m_FringeGeometry, static_cast<XNode*>(selector.Get()));
    (void)chunk.AddChild(selector.Get());
}

// Made on first use and then kept. It has no texture stage, so land without a material shader
// shows its vertex colours alone.
XSimpleShader* LandSceneMeshBuilder::DefaultShader()
{
    if (!m_Default) {
        m_Default = NewSceneNode<XSimpleShader>();
        for (XAttribute* attribute : {m_Material.Get(), m_CullBack.Get(), m_DepthTest.Get()})
            (void)m_Default->m_Attributes.Append(attribute);
    }
    return m_Default.Get();
}

// Returns the shader number for a texture, making a first-pass and a second-pass shader the first
// time it is seen. Null is a key like any other, so all untextured surfaces share one pair.
uint8_t LandSceneMeshBuilder::FindOrAddShader(XTextureStage* texture)
{
    for (size_t i = 0; i < m_ShaderTextures.size(); ++i)
        if (m_ShaderTextures[i] == texture)
            return uint8_t(i);
    // Shader numbers are bytes in the material tables: past 256 distinct textures the rest
    // share the first shader.
    if (m_Shaders.size() >= 256)
        return 0;
    ZefPtr<XSimpleShader> shader = NewSceneNode<XSimpleShader>();
    ZefPtr<XSimpleShader> second = NewSceneNode<XSimpleShader>();
    if (texture != nullptr) {
        (void)shader->m_TextureStages.Append(texture);
        (void)second->m_TextureStages.Append(texture);
    }
    for (XAttribute* attribute : {m_Material.Get(), m_CullBack.Get(), m_DepthTest.Get()}) {
        (void)shader->m_Attributes.Append(attribute);
        (void)second->m_Attributes.Append(attribute);
    }
    // The second pass lays its texture over the first by the vertex alpha.
    (void)second->m_Attributes.Append(m_AlphaBlend.Get());
    // The three lists grow together, so one number finds the texture and both of its shaders.
    m_Shaders.push_back(shader);
    m_SecondShaders.push_back(second);
    m_ShaderTextures.push_back(texture);
    return uint8_t(m_Shaders.size() - 1);
}

// Adds the next material; its number is the order of the calls since the last clear, so callers
// must add materials in the order that the land data numbers them. Calls beyond the table size are
// ignored.
void LandSceneMeshBuilder::AddMaterial(XTextureStage* floor, XTextureStage* wall, XTextureStage* roof,
                                       XTextureStage* fringe, XTextureStage* variant)
{
    if (m_MaterialCount >= kLandMeshMaterials)
        return;
    const uint32_t m = m_MaterialCount;
    // A fringe texture gives the material a fringe shader of its own: both sides drawn, blended by
    // the texture's alpha, its clear texels tested away.
    m_FringeShaders[m].Reset();
    m_HasFringe[m] = fringe != nullptr;
    if (fringe != nullptr) {
        m_FringeShaders[m] = NewSceneNode<XSimpleShader>();
        (void)m_FringeShaders[m]->m_TextureStages.Append(fringe);
        for (XAttribute* attribute :
             {m_Material.Get(), m_CullOff.Get(), m_DepthTest.Get(), m_AlphaBlend.Get(), m_AlphaTest.Get()})
            (void)m_FringeShaders[m]->m_Attributes.Append(attribute);
    }
    const uint8_t f = FindOrAddShader(floor), w = FindOrAddShader(wall), r = FindOrAddShader(roof);
    const uint8_t v = FindOrAddShader(variant);
    m_Tables.Floor[m] = f;
    m_Tables.Wall[m] = w;
    m_Tables.Roof[m] = r;
    // The upper half of the tables, from 128 on, holds each material's variant: material 5 also
    // fills entry 133, with another floor but the same wall and roof.
    m_Tables.Floor[m + 128] = v;
    m_Tables.Wall[m + 128] = w;
    m_Tables.Roof[m + 128] = r;
    // Both passes keep one shader per texture in the same order, so their tables agree.
    std::memcpy(m_Tables.SecondFloor, m_Tables.Floor, sizeof m_Tables.Floor);
    std::memcpy(m_Tables.SecondWall, m_Tables.Wall, sizeof m_Tables.Wall);
    std::memcpy(m_Tables.SecondRoof, m_Tables.Roof, sizeof m_Tables.Roof);
    ++m_MaterialCount;
}

// The tables are reset along with the shaders because they hold numbers into the cleared lists.
// The default shader and the shared attributes stay, so building can go on without materials.
void LandSceneMeshBuilder::ClearMaterials()
{
    m_Shaders.clear();
    m_SecondShaders.clear();
    for (uint32_t m = 0; m < kLandMeshMaterials; ++m) {
        m_FringeShaders[m].Reset();
        m_HasFringe[m] = false;
    }
    m_ShaderTextures.clear();
    m_Tables = LandSurfaceTables();
    m_MaterialCount = 0;
}

void LandSceneMeshBuilder::SetSunVector(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    // A zero, infinite or not-a-number vector leaves the previous sun in place. A valid one is
    // scaled to unit length, as the light word needs: (0, 3, 4) becomes (0, 0.6, 0.8).
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    m_Sun = {x / length, y / length, z / length};
}

// Loads both palettes and passes matching values to the global light. An image that cannot be used
// leaves its palette as it was. No chunk is queued here, so land already built keeps its colours
// until it is recoloured or rebuilt.
void LandSceneMeshBuilder::SetLightGradients(const XImage* main, const XImage* side)
{
    if (GetLandscapeState().EditorLightingOff)
        m_MainPalette = LandLightingOffPalette();
    else
        (void)LandPaletteFromImage(main, &m_MainPalette);
    (void)LandPaletteFromImage(side, &m_SidePalette);
    // Entry 12 covers the sun levels 96 to 103 and serves as ambient, entry 31 the levels 248 to
    // 255. Diffuse is their difference, so ambient plus diffuse gives the brightest entry: a
    // channel with 51 and 255 yields 0.2 and 0.8.
    const ZefColor4ub& low = m_MainPalette.Colour[12];
    const ZefColor4ub& high = m_MainPalette.Colour[31];
    const XVector3 ambient = {low.r / 255.0f, low.g / 255.0f, low.b / 255.0f};
    (void)ZNSetDataVector("GlobalLight.Ambient", ambient);
    (void)ZNSetDataVector("GlobalLight.Diffuse", XVector3{high.r / 255.0f - ambient.x, high.g / 255.0f - ambient.y,
                                                          high.b / 255.0f - ambient.z});
}
