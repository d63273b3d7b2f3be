#pragma once
// The land mesh builder of a program with a display: it turns queued land chunks into scene
// meshes, one ZNIndexedShape per first-pass shader, each also hung in the landscape's shared
// first-pass shape list, which is what the land draws through. The landscape graphics make one
// while they live; it installs itself into the land's builder seam and withdraws on
// destruction, so a match without a display keeps the recording stand-in.
//
// Queues (rebuild, relight, recolour) hold (frame, chunk) pairs; a member of a sibling batch is
// queued through the batch's first chunk. One pass of FlushRebuilds builds at most one chunk,
// the most recently queued first, so a frame's work stays within its slice; the pass answers
// whether it did any work, and callers loop until it answers false.
//
// What is built today: the rounded surface (LandChunkSurface) chained into one strip per shader
// and pass (LandStripTracing), shaders shared by texture (the second pass blends its texture
// over the first by the vertex alpha), coloured by the land lighting's sun and side gradients
// (LandLighting) with the chunk's landscape point light and the frame's tint, and the fringe of
// the floors' edges (LandFringe) in its own node. Each build traces every vertex's rays to the sun
// and to the chunk's point light through the land that casts shadows and keeps the chunk's shading
// records (the voxels in the way), from which a point-light change recolours it without a rebuild;
// a relight casts rays again, within the pass's ray budget, only for vertices whose voxel in the
// way has gone. The members of a sibling batch are built one by one and merged into one mesh (one
// strip per shader) that the head frame's first chunk holds; the batch is relit and recoloured
// through it, each member's vertices with its own shading records, light and tint.
// Main thread only.
#include "code/brantle/graphics/LandChunkSurface.h"
#include "code/brantle/graphics/LandFringe.h"
#include "code/brantle/graphics/LandLighting.h"
#include "code/brantle/land/LandMeshBuilder.h"
#include "engine/runtime/math/XBoundBox.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PC_LandFrame;
class XAttribute;
class XColor4ubSet;
class XCoord3fSet;
class XGroup;
class XTexCoord2fSet;
struct XBoundBox;
struct XBoundSphere;
class XImage;
class XInteriorNode;
class XSimpleShader;
class XTextureStage;

// Appends a strip to a joined one, its indices moved by offset, with the repeated indices that
// keep every strip's winding; false (joined unchanged) when it would pass the strip or index limits.
bool JoinBatchStrip(std::vector<uint16_t>* joined, const std::vector<uint16_t>& next, uint16_t offset);

// Materials 0 to 127; entry m + 128 of a table is material m's variant.
constexpr uint32_t kLandMeshMaterials = 128;

class LandSceneMeshBuilder final : public LandMeshBuilder
{
public:
    struct Entry
    {
        LandFramePseudoEntity* Frame;
        PC_LandChunk* Chunk;
    };

    LandSceneMeshBuilder();
    ~LandSceneMeshBuilder();
    LandSceneMeshBuilder(const LandSceneMeshBuilder&) = delete;
    LandSceneMeshBuilder& operator=(const LandSceneMeshBuilder&) = delete;

    // The seam.
    void QueueChunkRebuild(LandFramePseudoEntity* frame, PC_LandChunk* chunk) override;
    void QueueChunkRelight(LandFramePseudoEntity* frame, PC_LandChunk* chunk) override;
    bool FlushRebuilds(bool computeLighting, uint32_t budget) override;
    void FinishWork() override;
    void BuildChunkMesh(PC_LandChunk* chunk, int mode) override;
    void SetCurrentFrame(LandFramePseudoEntity* frame) override;
    void ForgetFrame(LandFramePseudoEntity* frame) override;

    // Queues a chunk for recolouring once (bit 2), when a point light changes.
    void QueueChunkRecolour(LandFramePseudoEntity* frame, PC_LandChunk* chunk);
    // Ends every waiting job: the queue marks of the queued chunks are cleared.
    void ClearQueues();

    // Materials: floor, wall, roof, fringe and variant floor textures (any may be null); called
    // once per material in order. A material past 128 is refused.
    void AddMaterial(XTextureStage* floor, XTextureStage* wall, XTextureStage* roof, XTextureStage* fringe,
                     XTextureStage* variant);
    void ClearMaterials();
    uint32_t GetMaterialCount() const { return m_MaterialCount; }
    uint32_t GetShaderCount() const { return uint32_t(m_Shaders.size()); }
    // Material m's fringe shader, or null.
    XSimpleShader* GetFringeShader(uint32_t m) const
    {
        return m < kLandMeshMaterials ? m_FringeShaders[m].Get() : nullptr;
    }
    const LandSurfaceTables& GetTables() const { return m_Tables; }
    // The sun direction, normalised ((0, -1, 0) until set; a zero vector is refused).
    void SetSunVector(float x, float y, float z);
    const XVector3& GetSunVector() const { return m_Sun; }
    // The main and side gradients from the first rows of two images (an image that does not
    // serve keeps that palette); with land lighting switched off the main one is the grey ramp.
    // Sets "GlobalLight.Ambient" to main entry 12 and "GlobalLight.Diffuse" to entry 31 less
    // entry 12, which light everything else. Chunks built before keep their colours.
    void SetLightGradients(const XImage* main, const XImage* side);
    const LandPalette& GetMainPalette() const { return m_MainPalette; }
    const LandPalette& GetSidePalette() const { return m_SidePalette; }

    // Corner class of a corner mask: 7 when voxels meet it from above and below, else how many do.
    const uint8_t* GetCornerClassTable() const { return m_CornerClass; }

    // What the passes did since construction (tests and the frame statistics read them).
    uint32_t GetChunksBuilt() const { return m_ChunksBuilt; }
    uint32_t GetLastRayBudget() const { return m_RayBudget; }
    uint32_t GetBuildIndexCount() const { return m_BuildIndices; }
    // Triangles built since the last reset (the level editor's polygon count of a frame).
    uint32_t GetPolygonCount() const { return m_Polygons; }
    void ResetPolygonCount() { m_Polygons = 0; }
    const std::vector<Entry>& GetRebuildQueue() const { return m_Rebuilds; }
    const std::vector<Entry>& GetRelightQueue() const { return m_Relights; }
    const std::vector<Entry>& GetRecolourQueue() const { return m_Recolours; }

    // Told of every frame that leaves (ForgetFrame), after its pairs left the queues: whoever
    // keeps (frame, chunk) pairs of its own drops them there.
    void SetFrameLeavingHook(std::function<void(LandFramePseudoEntity*)> hook) { m_FrameLeaving = std::move(hook); }

    // The installed builder, or null.
    static LandSceneMeshBuilder* GetCurrent();

private:
    // Per pass, per shader: the strip of indices.
    using MeshStrips = std::vector<std::vector<uint16_t>>[2];
    // What a batch member's build leaves for the merge.
    struct BatchPart
    {
        PC_LandChunk* Chunk = nullptr;
        std::vector<XVector3> Positions;
        std::vector<ZefVec2f> TexCoords;
        std::vector<ZefColor4ub> Colours;
        std::vector<std::vector<uint16_t>> Strips[2];
        XBoundBox Box;
    };
    // A run of a mesh's vertices shaded by one chunk's records: a batch head's mesh has one per
    // member, any other chunk's one.
    struct ShadingRange
    {
        PC_LandChunk* Chunk;
        const PC_LandFrame* Frame;
        uint32_t First;
        uint32_t Count;
    };
    // The ranges of the entry's mesh; false when the records do not cover it (nothing to do).
    bool ShadingRanges(const Entry& entry, std::vector<ShadingRange>* ranges) const;

    bool ProcessQueues(bool relight);
    void AddStripShapes(XGroup* root, XGroup* secondPass, XCoord3fSet* coords, XTexCoord2fSet* uvs,
                        XColor4ubSet* colours, const XBoundBox& box, const MeshStrips& strips,
                        const XBoundSphere& bounds, bool shareShapes);
    void MergeSiblingMeshes(LandFramePseudoEntity* head);
    void ShareChunkShapes(PC_LandChunk& chunk);
    void BuildChunkGroup(const Entry& entry);
    void RecolourChunk(const Entry& entry);
    // One relight step: the chunk's vertices still to shadow, counted down from the end of its
    // range, with at most the ray budget of sun rays; true once none is left. cast: a ray was cast.
    bool RelightStep(const Entry& entry, bool* cast);
    void ClearChunk(PC_LandChunk& chunk);
    void BuildChunkNode(PC_LandChunk& chunk);
    void BuildFringeNode(PC_LandChunk& chunk, const ZefColor4ub* colours);
    uint8_t FindOrAddShader(XTextureStage* texture);
    XSimpleShader* DefaultShader();

    std::vector<Entry> m_Rebuilds, m_Relights, m_Recolours;
    LandFramePseudoEntity* m_Current = nullptr;
    std::vector<ZefPtr<XSimpleShader>> m_Shaders, m_SecondShaders;
    std::vector<XTextureStage*> m_ShaderTextures;              // the texture each shader was made for
    ZefPtr<XSimpleShader> m_FringeShaders[kLandMeshMaterials]; // per material, null without a fringe
    bool m_HasFringe[kLandMeshMaterials] = {};
    ZefPtr<XAttribute> m_CullOff, m_AlphaTest;
    std::unique_ptr<LandFringe> m_Fringe;
    bool m_FringeOverrunLogged = false;
    ZefPtr<XSimpleShader> m_Default;
    ZefPtr<XAttribute> m_Material, m_CullBack, m_DepthTest, m_AlphaBlend;
    LandSurfaceTables m_Tables;
    uint32_t m_MaterialCount = 0;
    XVector3 m_Sun = {0.0f, -1.0f, 0.0f};
    LandPalette m_MainPalette = LandDefaultPalette();
    LandPalette m_SidePalette = LandNeutralSidePalette();
    uint8_t m_CornerClass[256] = {};
    std::unique_ptr<LandChunkSurface> m_Surface; // the work area, reused by every chunk build
    XMatrix43 m_ToWorld = XMatrix43::Identity;   // the frame being built, landscape origin included
    uint32_t m_RayBudget = 0;
    uint32_t m_ChunksBuilt = 0;
    uint32_t m_BuildIndices = 0;
    uint32_t m_Polygons = 0;
    std::function<void(LandFramePseudoEntity*)> m_FrameLeaving;
    bool m_BuildingBatch = false;
    std::vector<BatchPart> m_BatchParts;
};
