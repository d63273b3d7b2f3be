/*
 * Gathers the land's chunks into one numbered array of spheres, hands it with the sun's direction
 * to ListShadedSpheres, and packs each chunk's reach over the heightmap into one 32-bit word. The
 * input comes from GetLandscapeState(), and the results go back to its Shadows member and to the
 * chunks. LandOffset, the chunk spheres and the point light indices must be final before
 * BuildLandShadowLists runs, since it reads them all. GroupSiblingFrames stands apart: it needs
 * only the loaded frames and writes their sibling lists.
 */
#include "code/brantle/land/LandShadowTables.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandPresentation.h"
#include "code/brantle/land/LandShadowPairs.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kMaxSiblings = 10;
constexpr uint32_t kMaxBatchVoxels = 256;

// Every chunk of the land in global order, with the first chunk of each frame.
void CollectChunks(std::vector<ShadowSphere>& chunks, std::vector<uint16_t>& firstChunk,
                   std::vector<PC_LandChunk*>& owners)
{
    chunks.clear();
    owners.clear();
    const LandscapeState& land = GetLandscapeState();
    LandPresentation* presentation = GetLandPresentation();
    firstChunk.clear();
    for (uint32_t f = 0; f < land.Frames.size(); ++f) {
        // firstChunk gets one entry per frame and a closing one, so frame f owns the chunks from
        // firstChunk[f] up to, not including, firstChunk[f + 1]. Frames with 3, 0 and 2 chunks
        // give 0, 3, 3, 5.
        firstChunk.push_back(uint16_t(chunks.size()));
        LandFramePseudoEntity* frame = land.Frames[f];
        const uint32_t count = frame->GetFrame() != nullptr ? frame->GetFrame()->GetChildCount() : 0;
        for (uint32_t c = 0; c < count; ++c) {
            PC_LandChunk* chunk = frame->GetChunk(c);
            // A missing chunk takes no number, so a chunk's place within its frame's range can be
            // lower than its child index.
            if (chunk == nullptr)
                continue;
            ShadowSphere ref;
            ref.Centre = chunk->m_Bounds.Centre;
            ref.Radius = chunk->m_Bounds.Radius;
            ref.Frame = f;
            ref.CastsShadows = (frame->GetFlags() & kLandFrameCastsShadows) != 0;
            ref.LightIndex = chunk->m_PointLightIndex;
            if (chunk->m_PointLightIndex != kNoLandPointLight &&
                presentation->GetPointLightPosition(chunk->m_PointLightIndex, &ref.Light)) {
                ref.HasLight = true;
                // The offset brings the light into the centre-relative space the spheres are in.
                ref.Light += land.LandOffset;
            }
            chunks.push_back(ref);
            owners.push_back(chunk);
        }
    }
    firstChunk.push_back(uint16_t(chunks.size()));
}

} // namespace

XVector3 GetSunLightDirection()
{
    XVector3 light = {0.0f, 1.0f, 0.0f};
    (void)ZNGetDataVector("Sun.LightVector", &light);
    // The negated test also turns away a NaN length, which a plain "<= 0" would let through.
    if (!(light.LengthSquared() > 0.0f) || !std::isfinite(light.LengthSquared()))
        return {0.0f, 1.0f, 0.0f};
    light.Normalise();
    return light;
}

void ClearLandShadowLists()
{
    GetLandscapeState().Shadows = LandShadowTables();
}

void BuildLandShadowLists()
{
    // The tables and the gathered chunks keep their storage from one build to the next: fresh
    // pages for a large land cost more than the pass.
    LandShadowTables& tables = GetLandscapeState().Shadows;
    tables.FrameCount = 0;
    tables.ChunkFrame.clear();
    const XVector3 light = GetSunLightDirection();
    static thread_local std::vector<PC_LandChunk*> owners;
    static thread_local std::vector<ShadowSphere> chunks;
    CollectChunks(chunks, tables.FirstChunk, owners);
    const uint32_t n = uint32_t(chunks.size());
    tables.FrameCount = uint32_t(tables.FirstChunk.size()) - 1;
    tables.ChunkFrame.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        tables.ChunkFrame[i] = uint16_t(chunks[i].Frame);
        ComputeHeightmapShadowCoverage(*owners[i], light);
    }
    if (!ListShadedSpheres(chunks, light, kMaxShadowListEntries, tables.ListStart, tables.List))
        ZefReportErrorF("Land: the shadow lists are cut at %u entries\n", kMaxShadowListEntries);
}

void ComputeHeightmapShadowCoverage(PC_LandChunk& chunk, const XVector3& light)
{
    // Cleared first, so that each early return below leaves the chunk shading no cell.
    chunk.m_HeightmapShadowCoverage = 0;
    XVector3 boxMin, boxMax;
    uint32_t cellsX = 0, cellsZ = 0;
    GetHeightmapExtent(&boxMin, &boxMax, &cellsX, &cellsZ);
    // A light along the ground gives no defined shadow on it.
    if (!(std::fabs(light.y) > 1e-6f) || cellsX == 0 || cellsZ == 0)
        return;
    // Chunk bounds are relative to the land centre; taking the offset away puts the sphere in the
    // space of the heightmap's box.
    const XVector3 c = chunk.m_Bounds.Centre - GetLandscapeState().LandOffset;
    const float r = chunk.m_Bounds.Radius;
    const float ly = light.y, lz = light.z, k = lz / ly;
    // A shadow is followed for 1000 units along the light. With light.y 0.5 it drops 500, so a
    // sphere whose lowest point is 600 above the box's top does not reach it.
    if (ly * 1000.0f < c.y - (r + boxMax.y))
        return;
    // The two points lie r across the light in the y-z plane. For light (0, 0.8, -0.6), a centre
    // at y 50, z 0 and r 10 they are (y 44, z -8) and (y 56, z 8).
    const float p1y = c.y + r * lz, p1z = c.z - r * ly;
    const float p2y = c.y - r * lz, p2z = c.z + r * ly;
    // Slides the first point along the light to the box's top: with that example and a top at 10,
    // z0 is -8 + 34 x 0.75 = 17.5.
    const float z0 = p1z - (p1y - boxMax.y) * k;
    const float z1 = std::min(p2z - (p2y - boxMin.y) * k, p2z - 1000.0f * lz);
    if (z0 > p1z - 1000.0f * lz || !(z1 > z0))
        return;
    // Maps a coordinate to a cell, rounding down and clamping to the grid: 37 in 0 .. 100 with 11
    // cells gives cell 3. A box with no width divides by zero and falls to cell 0.
    const auto cell = [](float v, float low, float high, uint32_t cells) {
        float t = (v - low) / (high - low);
        t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
        return uint32_t(t * float(cells - 1)) & 0xFF;
    };
    chunk.m_HeightmapShadowCoverage =
        cell(c.x - r, boxMin.x, boxMax.x, cellsX) | cell(z0, boxMin.z, boxMax.z, cellsZ) << 8 |
        cell(c.x + r, boxMin.x, boxMax.x, cellsX) << 16 | cell(z1, boxMin.z, boxMax.z, cellsZ) << 24;
}

void GroupSiblingFrames()
{
    const LandscapeState& land = GetLandscapeState();
    const auto candidate = [](const LandFramePseudoEntity* frame) {
        const PC_LandFrame* f = frame->GetFrame();
        return f != nullptr && frame->IsActive() && frame->GetCodeIndex() == 0 && f->m_Visible &&
               f->m_Siblings.GetCount() == 0 && f->GetChunkCount() == 1;
    };
    const uint32_t count = uint32_t(land.Frames.size());
    for (uint32_t i = 0; i < count; ++i) {
        LandFramePseudoEntity* first = land.Frames[i];
        if (!candidate(first) || first->GetFrame()->m_SolidVoxelCount >= 128)
            continue;
        std::vector<uint16_t> members = {uint16_t(i)};
        uint32_t sum = first->GetFrame()->m_SolidVoxelCount;
        // A first frame with material 0xFFFF takes partners of every material; otherwise the
        // materials must be equal.
        const uint16_t material = first->GetFrame()->m_MostSignificantMaterial;
        for (uint32_t j = 0; j < count && members.size() < kMaxSiblings; ++j) {
            const LandFramePseudoEntity* other = land.Frames[j];
            if (j == i || !candidate(other) || other->GetFrame()->m_SolidVoxelCount > 127 ||
                std::find(members.begin(), members.end(), uint16_t(j)) != members.end())
                continue;
            if (material != 0xFFFF && other->GetFrame()->m_MostSignificantMaterial != material)
                continue;
            // The sum keeps the voxels of a frame that did not fit, so the first overflow closes
            // the batch: 100 + 100 is taken, 90 more makes 290 and is left out, and so is a later
            // 10.
            sum += other->GetFrame()->m_SolidVoxelCount;
            if (sum <= kMaxBatchVoxels)
                members.push_back(uint16_t(j));
        }
        if (members.size() < 2)
            continue;
        for (uint16_t m : members) {
            // Each member gets the whole list, itself included, with the same first frame. A
            // filled list also stops the frame from being a candidate for later batches.
            uint16_t* siblings = land.Frames[m]->GetFrame()->m_Siblings.Edit(uint32_t(members.size()), kMFieldDiscard);
            std::copy(members.begin(), members.end(), siblings);
        }
    }
}
