// Loading a live land frame from its stored form (LandFramePseudoEntity::LoadFromStore).
#include "code/brantle/land/DetailEntityStore.h"
#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/LandGeometry.h"
#include "code/brantle/land/LandKeywords.h"
#include "code/brantle/land/LandPresentation.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/RunLengthCursor.h"
#include "code/brantle/land/VoxelColumnGrid.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Team colours as Tint bytes (red, green, blue, alpha) of team bases 0 to 3.
constexpr Color4ub kTeamColours[4] = {{255, 74, 38, 0}, {109, 148, 255, 0}, {83, 255, 127, 0}, {255, 224, 100, 0}};

// Positions, scales and displacements from a file: a NaN becomes 0 and magnitudes stay within a
// million, so no transform or box of the land turns infinite.
float Sane(float v)
{
    // Infinities fail isfinite as well, so they become 0 rather than the limit: 5e6 comes out as
    // 1e6, an infinite value as 0.
    return std::isfinite(v) ? std::clamp(v, -1e6f, 1e6f) : 0.0f;
}

XVector3 Sane(const XVector3& v)
{
    return {Sane(v.x), Sane(v.y), Sane(v.z)};
}

// Returns null when every array length fits the sizes, otherwise a phrase that completes the "has
// %s" of the refusal message. LoadFromStore indexes the stored arrays without further checks, so a
// new array read there needs its length tested here.
const char* CheckStore(const LandFrameStore& store)
{
    const uint32_t x = store.m_XSize, y = store.m_YSize, z = store.m_ZSize;
    if (x < 1 || y < 1 || z < 1 || x > kMaxFrameSize || y > kMaxFrameSize || z > kMaxFrameSize)
        return "a size outside 1 to 32";
    // The size limits are tested first, so this product stays small (32 x 32 x 32 is 32768) and
    // cannot wrap round to a matching count.
    if (store.m_Voxels.GetCount() != x * y * z)
        return "a voxel count that does not fit its sizes";
    if (store.m_HeightMap.GetCount() != (x + 1) * (z + 1))
        return "a heightmap that does not fit its sizes";
    // One offset pair for each level boundary, the top included, hence one more than the levels.
    if (store.m_EdgeOffset1.GetCount() != y + 1 || store.m_EdgeOffset2.GetCount() != y + 1)
        return "edge offsets that do not fit its height";
    return nullptr;
}

// Material runs over the fixed 32 x 32 x YSize grid (x fastest, then z, then y).
class RunWriter
{
public:
    RunWriter() { m_Runs.reserve(1000); }
    // Empty positions lengthen whichever run is open and leave no mark of their own, so the runs
    // alone do not tell solid from empty; the presence grid does.
    void Skip(uint32_t positions) { m_Length += positions; }
    // D, the corner mask: 0 keeps the current second material, 0xFF the current first one.
    void Solid(uint16_t value, uint32_t cornerMask)
    {
        // Positions skipped before the first solid voxel are already in m_Length and so join its
        // run. There is no earlier value to borrow from yet, so the corner mask is ignored here.
        if (!m_Started) {
            m_Started = true;
            m_Value = value;
            ++m_Length;
            return;
        }
        // A material that shows at no corner may take any value, so it copies the open run's byte
        // to avoid a needless new run. With 0x0501 open, a voxel of 0x0201 and mask 0 becomes
        // 0x0501 and only adds 1 to the length.
        if (cornerMask == 0)
            value = uint16_t((value & 0x00FF) | (m_Value & 0xFF00));
        else if (cornerMask == 0xFF)
            value = uint16_t((value & 0xFF00) | (m_Value & 0x00FF));
        if (value == m_Value) {
            ++m_Length;
            return;
        }
        // A run is written only once a different value follows it: the value goes in the upper 16
        // bits, the length below. Value 0x0201 over 5 positions gives 0x02010005.
        m_Runs.push_back(uint32_t(m_Value) << 16 | (m_Length & kRunLengthMask));
        m_Value = value;
        m_Length = 1;
    }
    // The last run carries the closing mark in place of its length. It has to be called once,
    // after the last position; a grid without solid voxels then yields a single run of value 0.
    void Close() { m_Runs.push_back(uint32_t(m_Value) << 16 | kClosingRunLength); }
    const std::vector<uint32_t>& Runs() const { return m_Runs; }

private:
    std::vector<uint32_t> m_Runs;
    uint16_t m_Value = 0;
    uint32_t m_Length = 0;
    bool m_Started = false;
};

// Corner mask bit -> corner offset (x, y, z) of the voxel cell.
constexpr uint8_t kCornerOffsets[8][3] = {{1, 1, 1}, {0, 1, 1}, {1, 1, 0}, {0, 1, 0},
                                          {1, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}};

} // namespace

// Null means only that the arrays fit the sizes. LoadFromStore can still refuse the frame for its
// VoxelIds or when its grids cannot be made.
const char* FindLandFrameStoreFault(const LandFrameStore& store)
{
    return CheckStore(store);
}

// Returns how many VoxelIds the frame takes from base on, empty voxels included, or 0 when it is
// refused. A refused frame is set inactive but keeps the transforms computed at the start.
uint32_t LandFramePseudoEntity::LoadFromStore(const LandFrameStore& store, const XMatrix43& parentTransform,
                                              uint32_t base)
{
    // A frame that already exists is filled again, which is why the old chunks and details are
    // removed further down.
    if (!m_Frame)
        CreateFrame();
    LandscapeState& land = GetLandscapeState();
    PC_LandFrame& f = *m_Frame;
    const char* name = store.m_Name.c_str();

    // The transforms first: a refused frame still places its children.
    const float s = GetLandScale();
    const XVector3 storedScale = Sane(store.m_Scale);
    f.m_Scale = storedScale * s;
    // The signed minimum, so one negative axis is enough to trigger the scale report near the end.
    f.m_MinLandScale = std::min({f.m_Scale.x, f.m_Scale.y, f.m_Scale.z});
    const XVector3 orientation = Sane(store.m_Orientation);
    f.m_LocalMatrixNoScale.R = RotationFromOrientation(orientation);
    f.m_LocalMatrixNoScale.T = Sane(store.m_Position) * s;
    f.m_LocalMatrix = f.m_LocalMatrixNoScale;
    f.m_LocalMatrix.Scale(f.m_Scale.x, f.m_Scale.y, f.m_Scale.z);
    SetParentTransform(parentTransform);
    // The stored position, scaled by the land scale and carried through the parent; the bounding
    // sphere is later placed relative to it.
    f.m_Position.TransformPoint(Sane(store.m_Position) * s, parentTransform);

    if (const char* fault = CheckStore(store)) {
        ReportLandRefusal("land frame '%s' has %s; it is not built", name, fault);
        SetActive(false);
        return 0;
    }
    const uint32_t xSize = store.m_XSize, ySize = store.m_YSize, zSize = store.m_ZSize;
    const uint32_t count = xSize * ySize * zSize;
    // Ids are reserved for empty voxels too. A frame of 8 x 16 x 8 needs 1024, so with base 65000
    // it would reach 66024 and is refused.
    if (base + count > kVoxelIdLimit) {
        ReportLandRefusal("land frame '%s' would need VoxelIds past 65535; it is not built", name);
        SetActive(false);
        return 0;
    }

    // 1-4: flags, land code.
    m_Flags = kLandFrameActive;
    m_BaseVoxelId = VoxelId(base);
    if (!HasText(name, "NOSHADOW"))
        m_Flags |= kLandFrameCastsShadows;
    if (HasText(name, "CODE") && !land.EditorEmptyLand) {
        // This only reports: a valid new code below still replaces the active one.
        if (land.CodeActive)
            ZefReportError("Attempted to codename a landframe in an already coded hierarchy!\n");
        uint32_t key = 0;
        // The 5 steps over the four letters of CODE and one separator to where the key starts.
        if (!ReadTextKey(name, uint32_t(FindText(name, "CODE")) + 5, &key))
            ReportLandRefusal("land frame '%s' names no four-character code; it takes no code", name);
        else if (land.CodeCount >= kMaxLandCodes)
            ReportLandRefusal("land frame '%s' would be code %u of at most %u; it takes no code", name,
                              land.CodeCount + 1, kMaxLandCodes);
        else {
            // Counting up before storing makes the code slots start at 1, which leaves slot 0 for
            // land without a code. The arrays therefore need kMaxLandCodes + 1 entries.
            ++land.CodeCount;
            land.CodeKeys[land.CodeCount] = key;
            land.LandRemaining[land.CodeCount] = 0;
            // Nothing in this function clears this again, so frames loaded afterwards take the
            // same code for as long as it stays set.
            land.CodeActive = true;
            land.ActiveCode = land.CodeCount;
        }
    }
    if (land.Slippy)
        m_Flags |= kLandFrameSlippy;
    if (land.Permanent)
        m_Flags |= kLandFramePermanent;
    m_CodeIndex = land.CodeActive ? uint16_t(land.ActiveCode) : 0;

    // 5-6: sizes and chunks.
    f.m_XSize = uint8_t(xSize);
    f.m_YSize = uint8_t(ySize);
    f.m_ZSize = uint8_t(zSize);
    // Division rounded up, so a partly filled last chunk still counts: with chunks of 8, a size of
    // 8 gives 1 and a size of 9 gives 2.
    f.m_XChildDim = uint8_t((xSize - 1) / kChunkSize + 1);
    f.m_YChildDim = uint8_t((ySize - 1) / kChunkSize + 1);
    f.m_ZChildDim = uint8_t((zSize - 1) / kChunkSize + 1);
    f.m_HeightMapXSize = uint8_t(xSize + 1);
    f.m_HeightMapZSize = uint8_t(zSize + 1);
    f.m_CentreOffset = {float(xSize) * 0.5f, float(ySize) * 0.5f, float(zSize) * 0.5f};
    // Without this a second load would append its chunks behind the old ones.
    if (f.GetChildCount() > 0)
        (void)f.m_Children.Remove(0, f.GetChildCount());
    // Chunks are added with y fastest, then x, then z, the order of the stored voxels. Chunk (i,
    // j, k) is thus child j + m_YChildDim * (i + m_XChildDim * k).
    for (uint32_t k = 0; k < f.m_ZChildDim; ++k)
        for (uint32_t i = 0; i < f.m_XChildDim; ++i)
            for (uint32_t j = 0; j < f.m_YChildDim; ++j) {
                ZefPtr<PC_LandChunk> chunk(static_cast<PC_LandChunk*>(PC_LandChunk::sClass.CreateInstance()));
                chunk->m_BaseX = uint8_t(kChunkSize * i);
                chunk->m_BaseY = uint8_t(kChunkSize * j);
                chunk->m_BaseZ = uint8_t(kChunkSize * k);
                chunk->m_Flags = kChunkSphereOutdated;
                (void)f.AddChild(chunk.Get());
            }

    // 7: shaping switches, name, tint.
    f.m_EdgeCrinkle = store.m_EdgeCrinkle ? 1 : 0;
    f.m_EdgeFalloff = store.m_EdgeFalloff ? 1 : 0;
    // Capped from above only; a value that is not finite becomes 0, not 0.1.
    f.m_PeturbCliffs = std::isfinite(store.m_PeturbCliffs) ? std::min(store.m_PeturbCliffs, 0.1f) : 0.0f;
    f.XNode::m_Name = store.m_Name;
    f.m_Tint = store.m_Tint;
    // A team base of 4 or more has no colour in the table and keeps the stored tint.
    if (HasText(name, "TEAMCOLOUR") && land.TeamBase < 4)
        f.m_Tint = kTeamColours[land.TeamBase];
    f.m_Visible = store.m_Visible ? 1 : 0;
    f.m_SmoothShading = store.m_SmoothShading ? 1 : 0;

    // 8: edge offsets.
    ZnVector2f* low = f.m_EdgeOffset1.Edit(ySize + 1, kMFieldDiscard);
    ZnVector2f* high = f.m_EdgeOffset2.Edit(ySize + 1, kMFieldDiscard);
    float minX = 0.0f, minZ = 0.0f, maxX = -1e6f, maxZ = -1e6f;
    for (uint32_t i = 0; i <= ySize; ++i) {
        low[i] = {Sane(store.m_EdgeOffset1[i].x), Sane(store.m_EdgeOffset1[i].y)};
        high[i] = {Sane(store.m_EdgeOffset2[i].x), Sane(store.m_EdgeOffset2[i].y)};
        // The flag is set only if some offset differs from 0, so a frame with straight edges goes
        // without it.
        if (low[i].x != 0.0f || low[i].y != 0.0f || high[i].x != 0.0f || high[i].y != 0.0f)
            m_Flags |= kLandFrameEdgeOffsets;
        // The minima start from the first entry. The maxima can start at -1e6 because Sane lets
        // nothing smaller through.
        minX = i == 0 ? low[i].x : std::min(minX, low[i].x);
        minZ = i == 0 ? low[i].y : std::min(minZ, low[i].y);
        maxX = std::max(maxX, high[i].x);
        maxZ = std::max(maxZ, high[i].y);
    }
    // The second offsets are measured from the far side, so the size is added to get frame
    // coordinates: size 8 and a largest offset of 0.5 give 8.5.
    maxX += float(xSize);
    maxZ += float(zSize);

    // 9-10: voxels, presence, corners, runs.
    LandPresentation* presentation = GetLandPresentation();
    // Capped by the limit as well, since the tallies below are indexed by material.
    const uint32_t materials = std::min(land.MaterialCount, kLandMaterialLimit);
    uint32_t* presence = VoxelColumnGrid::Make(f.m_BitArray, xSize, zSize);
    uint32_t* corners = VoxelColumnGrid::Make(f.m_SecondTextureBitArray, xSize + 1, zSize + 1);
    if (presence == nullptr || corners == nullptr) {
        ReportLandRefusal("land frame '%s' could not be given its grids", name);
        SetActive(false);
        return 0;
    }
    const uint32_t* voxels = store.m_Voxels.GetData();
    uint32_t plainCount[kLandMaterialLimit] = {};
    uint32_t secondCount[kLandMaterialLimit] = {};
    uint32_t solidCount = 0;
    RunWriter runs;
    for (uint32_t y = 0; y < ySize; ++y) {
        for (uint32_t z = 0; z < zSize; ++z) {
            for (uint32_t x = 0; x < xSize; ++x) {
                // Stored voxels run y fastest, then x, then z, unlike the loops, which follow the
                // order of the runs. With sizes x 3 and y 4, voxel (2, 1, 1) is 1 + 4 * (2 + 3 *
                // 1) = 21.
                const uint32_t index = y + ySize * (x + xSize * z);
                uint32_t word = voxels[index];
                if (!(word & kVoxelSolidMask)) {
                    runs.Skip(1);
                    continue;
                }
                // A material number outside the loaded set falls back to material 0. Only the
                // local copy of the word changes, not the store.
                if (((word >> 2) & 0x3F) >= materials)
                    word &= ~0xFCu;
                if (((word >> 10) & 0x3F) >= materials)
                    word &= ~0xFF00u;
                const uint32_t first = (word >> 2) & 0x3F;
                const uint32_t second = (word >> 10) & 0x3F;
                // The next index is the voxel above. The test on y comes first because index + 1
                // at the top level already belongs to another column, or lies past the end.
                const bool covered = y + 1 < ySize && (voxels[index + 1] & kVoxelSolidMask);
                uint32_t mask = (word & kVoxelSecondTextureEnable) ? (word >> 16) & 0xFF : 0;
                // Two equal materials look alike at every corner, so the voxel is treated as
                // having one.
                if (mask != 0 && first == second)
                    mask = 0;
                ++solidCount;
                // A voxel whose mask is neither 0 nor 0xFF counts in both tallies.
                if (mask != 0xFF)
                    ++plainCount[first];
                if (mask != 0)
                    ++secondCount[first];
                // Material numbers take 6 bits, which leaves the top bit of each byte free for the
                // covered mark. First 3, second 5 and covered give 0x0503 | 0x8080 = 0x8583.
                const uint16_t value = uint16_t(first | second << 8 | (covered ? 0x8080u : 0u));
                presentation->MarkMaterialUsed(first);
                presentation->MarkMaterialUsed(second);
                // One word per column with bit y for level y; the height limit of 32 makes it fit.
                presence[x + xSize * z] |= 1u << y;
                SetVoxelPresent(VoxelId(base + index));
                runs.Solid(value, mask);
                // Each set bit marks one corner of the cell in a grid one wider in x and z. Bits 0
                // to 3 are the upper corners, 4 to 7 the lower: bit 0 of voxel (2, 3, 1) marks
                // corner (3, 4, 2), which is bit 4 of column 3 + (xSize + 1) * 2.
                for (int bit = 0; bit < 8; ++bit)
                    if ((mask >> bit) & 1u) {
                        // Reaches 32 for the upper corners of level 31, where shifting a 32-bit
                        // word that far would be undefined.
                        const uint32_t cy = y + kCornerOffsets[bit][1];
                        if (cy < 32) // corners at height 32 have no bit of their own
                            corners[(x + kCornerOffsets[bit][0]) + (xSize + 1) * (z + kCornerOffsets[bit][2])] |= 1u
                                                                                                                  << cy;
                    }
            }
            // Fills the row up to the fixed width of 32, and the skip after the z loop fills the
            // missing rows. For 10 x 8 that is 22 after each row and 24 * 32 = 768 after each
            // level, so every level covers 1024 positions.
            runs.Skip(32 - xSize);
        }
        runs.Skip((32 - zSize) * 32);
    }
    runs.Close();

    // 11: the material that covers most, and the counts.
    uint32_t best = 0xFFFF, bestCount = 0;
    // The strict comparison gives a tie to the lower material number; with no solid voxel best
    // stays 0xFFFF.
    for (uint32_t m = 0; m < kLandMaterialLimit; ++m)
        if (plainCount[m] > bestCount) {
            best = m;
            bestCount = plainCount[m];
        }
    // Runs on with the same bestCount, so a second-texture tally has to beat the best plain one
    // outright. The 128 tells the two kinds apart.
    for (uint32_t m = 0; m < kLandMaterialLimit; ++m)
        if (secondCount[m] > bestCount) {
            best = m + 128;
            bestCount = secondCount[m];
        }
    f.m_MostSignificantMaterial = uint16_t(best);
    f.m_SolidVoxelCount = uint16_t(solidCount);
    // Slot 0 gathers the land of frames without a code.
    land.LandRemaining[m_CodeIndex] = uint16_t(land.LandRemaining[m_CodeIndex] + solidCount);

    // 12: runs, corner masks.
    const std::vector<uint32_t>& written = runs.Runs();
    uint32_t* runWords = f.m_RLEVoxelData.Edit(uint32_t(written.size()), kMFieldDiscard);
    std::copy(written.begin(), written.end(), runWords);
    // Reads the presence grid, so it has to follow the voxel loop that fills it.
    LandFrame::BuildCornerUsageCache(f.m_BitArray, f.m_CornerUsageCache, xSize, ySize, zSize);

    // 13-14: heightmap and bounds.
    float* heights = f.m_HeightMap.Edit((xSize + 1) * (zSize + 1), kMFieldDiscard);
    float lowest = 0.0f, highest = 0.0f;
    for (uint32_t i = 0; i < (xSize + 1) * (zSize + 1); ++i) {
        heights[i] = Sane(store.m_HeightMap[i]);
        if (heights[i] != 0.0f)
            m_Flags |= kLandFrameHeightMap;
        lowest = i == 0 ? heights[i] : std::min(lowest, heights[i]);
        highest = i == 0 ? heights[i] : std::max(highest, heights[i]);
    }
    // The heightmap lifts land past the top level and sinks it below the bottom one, where the
    // edge offsets run on past their last entries: the bounds hold that land too, so the
    // collision sweeps, which search only inside them, find it.
    if (highest > 0.0f || lowest < 0.0f) {
        // A frame has at least one level, so both offset arrays hold two entries or more and below
        // is never negative.
        const uint32_t top = ySize, below = ySize - 1;
        const float up = std::max(highest, 0.0f), down = std::min(lowest, 0.0f);
        // Continues the slope of the last two entries by the height reached. With 0.3 below, 0.5
        // on top and 2 up, the edge runs on to 0.5 + 2 * 0.2 = 0.9; the bottom does the same
        // downwards with a negative factor.
        minX = std::min({minX, low[top].x + up * (low[top].x - low[below].x), low[0].x + down * (low[1].x - low[0].x)});
        minZ = std::min({minZ, low[top].y + up * (low[top].y - low[below].y), low[0].y + down * (low[1].y - low[0].y)});
        maxX = std::max({maxX, float(xSize) + high[top].x + up * (high[top].x - high[below].x),
                         float(xSize) + high[0].x + down * (high[1].x - high[0].x)});
        maxZ = std::max({maxZ, float(zSize) + high[top].y + up * (high[top].y - high[below].y),
                         float(zSize) + high[0].y + down * (high[1].y - high[0].y)});
    }
    f.m_MinBounds = {minX, lowest, minZ};
    f.m_MaxBounds = {maxX, float(ySize) + highest, maxZ};

    // 15: scale check.
    if (!(f.m_MinLandScale > 0.0f))
        ZefReportErrorF("Land frame has negative or zero scale: %s\n", name);

    // 17: the frame node's sphere, turned by the frame's own orientation.
    XVector3 centre = (f.m_MinBounds + f.m_MaxBounds) * 0.5f - f.m_CentreOffset;
    // The centre is taken relative to the middle of the voxel box and scaled before it is turned,
    // because the scale acts along the frame's own axes.
    centre = {centre.x * f.m_Scale.x, centre.y * f.m_Scale.y, centre.z * f.m_Scale.z};
    XVector3 turned;
    XMatrix43 rotation;
    rotation.R = f.m_LocalMatrixNoScale.R;
    // Without a translation TransformPoint only turns the point; the position is added afterwards.
    rotation.T = {0, 0, 0};
    turned.TransformPoint(centre, rotation);
    f.m_Bounds.Centre = f.m_Position + turned;
    const XVector3 diagonal = f.m_MaxBounds - f.m_MinBounds;
    // Half the diagonal times the largest scale encloses the box however it is turned. A diagonal
    // of (2, 3, 6) has length 7, so with scales up to 2 the radius is 7.
    f.m_Bounds.Radius = std::sqrt(diagonal.LengthSquared()) * 0.5f *
                        std::max({std::fabs(f.m_Scale.x), std::fabs(f.m_Scale.y), std::fabs(f.m_Scale.z)});

    // 18: decorations.
    DeleteDetails();
    for (uint32_t i = 0; i < store.m_Details.GetCount(); ++i) {
        const DetailEntityStore* stored = store.m_Details[i];
        if (stored == nullptr)
            continue;
        m_Details.push_back(std::make_unique<LandDetail>());
        // The detail is handed this frame, whose transforms, sizes and bounds are set by now.
        m_Details.back()->InitFromStore(*stored, *this);
    }

    // 19: the land's extent.
    XVector3 minimum, maximum;
    GetWorldBounds(&minimum, &maximum);
    if (land.Live != nullptr)
        land.Live->UpdateLandExtent(minimum, maximum);

    // 20: texture axes and the chunks' texture centres.
    f.m_FloorTexXVec = Sane(store.m_FloorTexXVec);
    f.m_FloorTexYVec = Sane(store.m_FloorTexYVec);
    f.m_WallTexXVec = Sane(store.m_WallTexXVec);
    f.m_WallTexYVec = Sane(store.m_WallTexYVec);
    f.m_FloorTexOffset = {Sane(store.m_FloorTexOffset.x), Sane(store.m_FloorTexOffset.y)};
    f.m_WallTexOffset = {Sane(store.m_WallTexOffset.x), Sane(store.m_WallTexOffset.y)};
    for (uint32_t i = 0; i < f.GetChildCount(); ++i) {
        PC_LandChunk* chunk = GetChunk(i);
        const XVector3 b = {float(chunk->m_BaseX), float(chunk->m_BaseY), float(chunk->m_BaseZ)};
        // The chunk's base corner measured along the texture axes, cut to a whole number towards
        // zero: 2.9 becomes 2 and -2.7 becomes -2.
        chunk->m_RoofFloorTextureCentre = {std::trunc(XVector3::Dot(b, f.m_FloorTexXVec) + f.m_FloorTexOffset.x),
                                           std::trunc(XVector3::Dot(b, f.m_FloorTexYVec) + f.m_FloorTexOffset.y)};
        chunk->m_WallTextureCentre = {std::trunc(XVector3::Dot(b, f.m_WallTexXVec) + f.m_WallTexOffset.x),
                                      std::trunc(XVector3::Dot(b, f.m_WallTexYVec) + f.m_WallTexOffset.y)};
    }
    return count;
}
