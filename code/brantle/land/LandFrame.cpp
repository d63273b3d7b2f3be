/*
 * Describes the fields of a land frame to the class system, tests whether a loaded frame's parts
 * agree with each other, and derives the corner masks from the presence grid. The masks follow
 * from the grid alone, so the cache must be built after the grid is filled and updated after
 * voxels in it change. Both the full build and the box update go through the same mask function,
 * so a corner gets the same value either way. The shape check changes nothing and reports the
 * first mismatch it meets.
 */
#include "code/brantle/land/LandFrame.h"

#include "code/brantle/land/LandTypes.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/VoxelColumnGrid.h"
#include "engine/runtime/described/XValueType.h"

namespace {

// The presence of voxel (x, y, z) of a frame of the given sizes; outside it, empty.
class FramePresence
{
public:
    FramePresence(const MFieldArray<uint32_t>& grid, uint32_t xSize, uint32_t ySize, uint32_t zSize)
        : m_Grid(grid), m_X(int(xSize)), m_Y(int(ySize)), m_Z(int(zSize))
    {
    }
    bool operator()(int x, int y, int z) const
    {
        // The range tests must come first: corners on the frame's faces ask for voxel -1 or voxel
        // size, and the short circuit keeps those coordinates from reaching the grid.
        return x >= 0 && y >= 0 && z >= 0 && x < m_X && y < m_Y && z < m_Z && m_Grid.Test(x, y, z);
    }

private:
    VoxelColumnGrid m_Grid;
    // Signed, so that a coordinate of -1 compares as below zero instead of wrapping to a huge
    // value.
    int m_X, m_Y, m_Z;
};

// A corner looks at its own coordinates and one less on each axis. With only voxel (0, 0, 0)
// solid, corner (0, 0, 0) gets 0x01 and corner (1, 1, 1) gets 0x80; a corner with solid voxels all
// round gets 0xFF.
uint8_t CornerMask(const FramePresence& present, int x, int y, int z)
{
    return uint8_t((present(x, y, z) ? 0x01 : 0) | (present(x - 1, y, z) ? 0x02 : 0) |
                   (present(x, y, z - 1) ? 0x04 : 0) | (present(x - 1, y, z - 1) ? 0x08 : 0) |
                   (present(x, y - 1, z) ? 0x10 : 0) | (present(x - 1, y - 1, z) ? 0x20 : 0) |
                   (present(x, y - 1, z - 1) ? 0x40 : 0) | (present(x - 1, y - 1, z - 1) ? 0x80 : 0));
}

// Shared by the constructor and the schema, so a newly made frame and the field defaults hold the
// same matrices.
const XMatrix43 kIdentity = XMatrix43::Identity;

} // namespace

ZEF_IMPLEMENT_CLASS(LandFrame, XInteriorNode, .Schema = true)

LandFrame::LandFrame()
    : m_Transform(kIdentity), m_InvTransform(kIdentity), m_AccumulatedMatrixNoScale(kIdentity),
      m_LocalMatrix(kIdentity), m_LocalMatrixNoScale(kIdentity)
{
}

ZefResult LandFrame::Schema(XContainerClass* cls)
{
    // Adds a matrix field with identity as its default; the default is set only when Add hands
    // back a field.
    const auto matrix = [cls](const XFieldDescriptor& d) {
        if (XField* f = cls->Add(d))
            f->SetDefault(&kIdentity);
    };
    cls->Add(ZEF_FIELD(LandFrame, m_Position, "Position", XVT_Vector3f));
    cls->Add(ZEF_FIELD(LandFrame, m_Scale, "Scale", XVT_Vector3f));
    matrix(ZEF_FIELD(LandFrame, m_Transform, "Transform", XVT_Matrix43f));
    matrix(ZEF_FIELD(LandFrame, m_InvTransform, "InvTransform", XVT_Matrix43f));
    cls->Add(ZEF_FIELD(LandFrame, m_MinBounds, "MinBounds", XVT_Vector3f));
    cls->Add(ZEF_FIELD(LandFrame, m_MaxBounds, "MaxBounds", XVT_Vector3f));
    matrix(ZEF_FIELD(LandFrame, m_AccumulatedMatrixNoScale, "AccumulatedMatrixNoScale", XVT_Matrix43f));
    matrix(ZEF_FIELD(LandFrame, m_LocalMatrix, "LocalMatrix", XVT_Matrix43f));
    matrix(ZEF_FIELD(LandFrame, m_LocalMatrixNoScale, "LocalMatrixNoScale", XVT_Matrix43f));
    cls->Add(ZEF_FIELD(LandFrame, m_MinLandScale, "MinLandScale", XVT_Float32), 0.0f);
    cls->Add(ZEF_FIELD(LandFrame, m_FloorTexXVec, "FloorTexXVec", XVT_Vector3f));
    cls->Add(ZEF_FIELD(LandFrame, m_FloorTexYVec, "FloorTexYVec", XVT_Vector3f));
    cls->Add(ZEF_FIELD(LandFrame, m_WallTexXVec, "WallTexXVec", XVT_Vector3f));
    cls->Add(ZEF_FIELD(LandFrame, m_WallTexYVec, "WallTexYVec", XVT_Vector3f));
    cls->Add(ZEF_FIELD(LandFrame, m_FloorTexOffset, "FloorTexOffset", XVT_Vector2f));
    cls->Add(ZEF_FIELD(LandFrame, m_WallTexOffset, "WallTexOffset", XVT_Vector2f));
    cls->Add(ZEF_FIELD(LandFrame, m_CentreOffset, "CentreOffset", XVT_Vector3f));
    cls->AddMField(ZEF_MFIELD(LandFrame, m_EdgeOffset1, "EdgeOffset1", XVT_Vector2f));
    cls->AddMField(ZEF_MFIELD(LandFrame, m_EdgeOffset2, "EdgeOffset2", XVT_Vector2f));
    cls->AddMField(ZEF_MFIELD(LandFrame, m_HeightMap, "HeightMap", XVT_Float32));
    cls->Add(ZEF_FIELD(LandFrame, m_PeturbCliffs, "PeturbCliffs", XVT_Float32), 0.0f);
    cls->AddMField(ZEF_MFIELD(LandFrame, m_BitArray, "BitArray", XVT_Uint32));
    cls->AddMField(ZEF_MFIELD(LandFrame, m_SecondTextureBitArray, "SecondTextureBitArray", XVT_Uint32));
    cls->AddMField(ZEF_MFIELD(LandFrame, m_RLEVoxelData, "RLEVoxelData", XVT_Uint32));
    // Written out by hand to put the transient flag beside the array flag: the masks can be
    // rebuilt from BitArray.
    cls->AddMField(
        XFieldDescriptor{"CornerUsageCache",
                         ZefFieldWord(ZEF_FIELD_OFFSET(LandFrame, m_CornerUsageCache), kFieldArray | kFieldTransient),
                         &XVT_Uint8, nullptr, nullptr});
    cls->Add(ZEF_FIELD(LandFrame, m_XSize, "XSize", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandFrame, m_YSize, "YSize", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandFrame, m_ZSize, "ZSize", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandFrame, m_XChildDim, "XChildDim", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandFrame, m_YChildDim, "YChildDim", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandFrame, m_ZChildDim, "ZChildDim", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandFrame, m_HeightMapXSize, "HeightMapXSize", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandFrame, m_HeightMapZSize, "HeightMapZSize", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandFrame, m_Visible, "Visible", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandFrame, m_SmoothShading, "SmoothShading", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandFrame, m_EdgeCrinkle, "EdgeCrinkle", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandFrame, m_EdgeFalloff, "EdgeFalloff", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandFrame, m_Tint, "Tint", XVT_Color4ub));
    return cls->FinishSchema();
}

// The order of the tests matters: the later ones rely on sizes and chunk counts that the first
// loop has already accepted.
const char* LandFrame::CheckShape() const
{
    const uint32_t sizes[3] = {m_XSize, m_YSize, m_ZSize};
    const uint32_t dims[3] = {m_XChildDim, m_YChildDim, m_ZChildDim};
    for (int i = 0; i < 3; ++i) {
        if (sizes[i] < 1 || sizes[i] > kMaxFrameSize)
            return "a size outside 1 to 32";
        // Rounds up to whole chunks of 7 voxels: size 14 needs 13 / 7 + 1 = 2 chunks, size 15
        // needs 14 / 7 + 1 = 3. A size of 0 has returned above, so the subtraction cannot wrap.
        if (dims[i] != (sizes[i] - 1) / kChunkSize + 1)
            return "chunk counts that do not fit its sizes";
    }
    // Heights belong to lattice corners, one more than the voxels on each axis: a 32 by 32 frame
    // needs 33 * 33 = 1089.
    if (m_HeightMapXSize != m_XSize + 1 || m_HeightMapZSize != m_ZSize + 1 ||
        m_HeightMap.GetCount() != uint32_t(m_XSize + 1) * (m_ZSize + 1))
        return "a heightmap that does not fit its sizes";
    if (m_EdgeOffset1.GetCount() != uint32_t(m_YSize) + 1 || m_EdgeOffset2.GetCount() != uint32_t(m_YSize) + 1)
        return "edge offsets that do not fit its height";
    const VoxelColumnGrid presence(m_BitArray);
    if (!presence.IsValid() || presence.GetWidth() != m_XSize || presence.GetDepth() != m_ZSize)
        return "a presence grid that does not fit its sizes";
    // This grid describes corners, not voxels, so it is one wider and one deeper than the presence
    // grid.
    const VoxelColumnGrid corners(m_SecondTextureBitArray);
    if (!corners.IsValid() || corners.GetWidth() != uint32_t(m_XSize) + 1 ||
        corners.GetDepth() != uint32_t(m_ZSize) + 1)
        return "a corner grid that does not fit its sizes";
    if (m_RLEVoxelData.GetCount() == 0)
        return "no material runs";
    if (GetChildCount() != GetChunkCount())
        return "a chunk count that does not fit its sizes";
    // A null child fails too, and the null test has to precede the class lookup.
    for (uint32_t i = 0; i < GetChildCount(); ++i)
        if (GetChild(i) == nullptr || !GetChild(i)->GetClass()->IsDerivedFrom(&PC_LandChunk::sClass))
            return "a child that is no chunk";
    return nullptr;
}

void LandFrame::BuildCornerUsageCache(const MFieldArray<uint32_t>& grid, MFieldArray<uint8_t>& cache, uint32_t xSize,
                                      uint32_t ySize, uint32_t zSize)
{
    // The old contents may be discarded because the loops below write every byte.
    uint8_t* masks = cache.Edit((xSize + 1) * (ySize + 1) * (zSize + 1), kMFieldDiscard);
    if (masks == nullptr)
        return;
    const FramePresence present(grid, xSize, ySize, zSize);
    // The nesting z, x, y is the cache's index order, which lets one running pointer replace the
    // index sum. Sizes 2, 3, 4 give 3 * 4 * 5 = 60 masks, with corner (1, 2, 3) at (3 * 3 + 1) * 4
    // + 2 = 42.
    for (uint32_t z = 0; z <= zSize; ++z)
        for (uint32_t x = 0; x <= xSize; ++x)
            for (uint32_t y = 0; y <= ySize; ++y)
                *masks++ = CornerMask(present, int(x), int(y), int(z));
}

// Reads the grid as it is now, so voxel changes must be written first. A voxel touches the corners
// at its own coordinates and one above on each axis: after a change to voxel (2, 0, 5) the box
// must run from (2, 0, 5) to (3, 1, 6).
void LandFrame::UpdateCornerUsageCache(const MFieldArray<uint32_t>& grid, MFieldArray<uint8_t>& cache,
                                       const uint8_t box[9])
{
    const uint32_t cx = box[0], cy = box[1], cz = box[2];
    // A cache of another length belongs to other sizes and is left untouched; the zero tests also
    // keep the subtractions below from wrapping.
    if (cx == 0 || cy == 0 || cz == 0 || cache.GetCount() != cx * cy * cz)
        return;
    // No discard here: the masks outside the box must survive the edit.
    uint8_t* masks = cache.Edit(cache.GetCount());
    if (masks == nullptr)
        return;
    const FramePresence present(grid, cx - 1, cy - 1, cz - 1);
    // A maximum past the last corner is cut off at the lattice's edge, and a box whose minimum
    // exceeds its maximum on an axis changes no mask.
    for (uint32_t z = box[5]; z <= box[8] && z < cz; ++z)
        for (uint32_t x = box[3]; x <= box[6] && x < cx; ++x)
            for (uint32_t y = box[4]; y <= box[7] && y < cy; ++y)
                masks[(z * cx + x) * cy + y] = CornerMask(present, int(x), int(y), int(z));
}
