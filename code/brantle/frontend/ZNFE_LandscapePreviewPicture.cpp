/*
 * Turns a generated landscape into a small square of coloured texels and copies such a square into
 * a bitmap resource. The drawing half finds the square to show from the boxes and the raised
 * heightmap samples, takes the highest ground under each texel, and then colours, lights and rims
 * that height grid in a second pass. It works in generator units: world values such as the
 * heightmap's are divided by the generator's scale on the way in, and heights are multiplied by it
 * again for colouring. The showing half shares no state with it; the caller passes the texels and
 * their side from one to the other.
 */
#include "code/brantle/frontend/ZNFE_LandscapePreviewPicture.h"

#include "code/brantle/land/HeightmapLogicEntity.h"
#include "code/brantle/land/OrientedBox.h"
#include "code/brantle/land/generators/RandomLandGeneratorService.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/instances/XResourceDescriptor.h"
#include "engine/scene/data/textures/XImage.h"

#include <algorithm>
#include <cmath>

namespace {

// The landscape's half width in world units and its height box (as the land has them).
constexpr float kPreviewWorldHalf = 1500.0f;
constexpr float kPreviewLowest = -26.0f;
constexpr float kPreviewRange = 96.0f;

// Colours from low to high ground (red, green, blue).
constexpr float kPreviewLow[3] = {70.0f, 128.0f, 52.0f};
constexpr float kPreviewMiddle[3] = {150.0f, 132.0f, 84.0f};
constexpr float kPreviewHigh[3] = {205.0f, 200.0f, 190.0f};
// Marks a point without land. It is compared for exact equality, so it must be passed on unchanged
// and never scaled or blended.
constexpr float kPreviewNone = -1e30f;

// The top of the highest box over the generator point (x, z), or kPreviewNone.
float PreviewTop(const std::vector<OrientedBox*>& boxes, float x, float z)
{
    float top = kPreviewNone;
    for (const OrientedBox* box : boxes) {
        if (box == nullptr)
            continue;
        const float dx = x - box->Centre.x, dz = z - box->Centre.z;
        // The box seen from above: its extent along each axis, flattened onto the ground.
        bool inside = true;
        float height = box->Centre.y;
        for (int k = 0; k < 3 && inside; ++k) {
            const XVector3& a = box->Axis[k];
            const float flat = a.x * a.x + a.z * a.z;
            // The upward reach of the three axes adds up to the box's top. The loop may stop early
            // with a partial sum, but then the point lies outside and the sum is dropped.
            height += std::fabs(a.y) * box->Half[k];
            if (flat < 0.25f)
                continue; // an axis that mostly stands up
            // Dividing by the squared flat length gives the distance in the axis's own units,
            // comparable with Half even when the axis leans. With axis (0.6, 0.8, 0) and half 10
            // the flattened edge is at dx = 6: 3.6 / 0.36 = 10.
            const float along = (dx * a.x + dz * a.z) / flat;
            inside = std::fabs(along) <= box->Half[k];
        }
        if (inside && std::isfinite(height))
            top = std::max(top, height);
    }
    return top;
}

// The heightmap's ground under the world point (x, z), bilinear between its samples, in world
// units; kPreviewNone where it holds no hill.
float PreviewHill(const HeightmapLogicEntity& heightmap, float x, float z)
{
    const float lastColumn = float(kHeightmapColumns - 1), lastRow = float(kHeightmapRows - 1);
    const float u = (x - kHeightmapMinimum.x) / kHeightmapExtent.x * lastColumn;
    const float v = (z - kHeightmapMinimum.z) / kHeightmapExtent.z * lastRow;
    // Written as a negated test so that a NaN coordinate also counts as outside, before the casts
    // to unsigned below.
    if (!(u >= 0.0f && v >= 0.0f && u <= lastColumn && v <= lastRow))
        return kPreviewNone;
    // On the last column or row the cell index is held one back and the fraction becomes 1, so the
    // i + 1 and j + 1 samples stay in range.
    const uint32_t i = std::min(uint32_t(u), uint32_t(kHeightmapColumns - 2));
    const uint32_t j = std::min(uint32_t(v), uint32_t(kHeightmapRows - 2));
    const float fu = u - float(i), fv = v - float(j);
    const float h = (heightmap.GetHeight(i, j) * (1.0f - fu) + heightmap.GetHeight(i + 1, j) * fu) * (1.0f - fv) +
                    (heightmap.GetHeight(i, j + 1) * (1.0f - fu) + heightmap.GetHeight(i + 1, j + 1) * fu) * fv;
    if (!(h > 0.0f))
        return kPreviewNone;
    return kHeightmapMinimum.y + h * kHeightmapExtent.y;
}

// Blends low to middle over the first half of the range and middle to high over the second. A
// share of 0.25 gives u = 0.5, halfway between the first two colours: 110, 130, 68.
void PreviewColour(float share, uint8_t* out)
{
    const float t = std::clamp(share, 0.0f, 1.0f);
    const float* from = t < 0.5f ? kPreviewLow : kPreviewMiddle;
    const float* to = t < 0.5f ? kPreviewMiddle : kPreviewHigh;
    const float u = t < 0.5f ? t * 2.0f : t * 2.0f - 1.0f;
    for (int k = 0; k < 3; ++k)
        out[k] = uint8_t(std::lround(from[k] + (to[k] - from[k]) * u));
}

} // namespace

std::vector<uint8_t> ZNFE_DrawLandscapePreview(const RandomLandGeneratorService& generator, uint32_t side,
                                               const HeightmapLogicEntity* heightmap)
{
    // At least 1, since the texel size is divided by it. The result is sized by the cut side, not
    // by the one asked for.
    side = std::clamp<uint32_t>(side, 1, 256);
    const float scale =
        generator.GetScale() > 0.0f && std::isfinite(generator.GetScale()) ? generator.GetScale() : 1.0f;
    const std::vector<OrientedBox*>& boxes = generator.GetBoxLists().Boxes;
    // The square the layout spans, with a margin, inside the landscape's own square.
    const float world = kPreviewWorldHalf / scale;
    // Starts inside out, so low stays above high when nothing widens it.
    float low[2] = {world, world}, high[2] = {-world, -world};
    for (const OrientedBox* box : boxes) {
        if (box == nullptr)
            continue;
        for (int k = 0; k < 2; ++k) {
            const int axis = k == 0 ? 0 : 2; // x, then z
            float reach = 0.0f;
            // Sums what each axis adds along x or z, giving the upright rectangle round a turned
            // box.
            for (int a = 0; a < 3; ++a)
                reach += std::fabs((&box->Axis[a].x)[axis]) * std::fabs(box->Half[a]);
            const float centre = (&box->Centre.x)[axis];
            if (std::isfinite(centre) && std::isfinite(reach)) {
                low[k] = std::min(low[k], centre - reach);
                high[k] = std::max(high[k], centre + reach);
            }
        }
    }
    // The hills count towards the square as the pieces do.
    if (heightmap != nullptr)
        for (uint32_t j = 0; j < uint32_t(kHeightmapRows); ++j)
            for (uint32_t i = 0; i < uint32_t(kHeightmapColumns); ++i) {
                if (!(heightmap->GetHeight(i, j) > 0.0f))
                    continue;
                const XVector3 at = heightmap->GetCellPosition(i, j);
                low[0] = std::min(low[0], at.x / scale);
                high[0] = std::max(high[0], at.x / scale);
                low[1] = std::min(low[1], at.z / scale);
                high[1] = std::max(high[1], at.z / scale);
            }
    float half = world, middle[2] = {0.0f, 0.0f};
    // With no land, or a single raised sample that spans nothing, the whole landscape square is
    // shown.
    if (low[0] < high[0] && low[1] < high[1]) {
        // Half the longer span would be 0.5; 0.55 leaves the margin. A span of 1000 gives half
        // 550, and the middle is then kept within world - 550 of the origin.
        half = std::clamp(std::max(high[0] - low[0], high[1] - low[1]) * 0.55f, 1e-3f, world);
        for (int k = 0; k < 2; ++k)
            middle[k] = std::clamp((low[k] + high[k]) * 0.5f, -world + half, world - half);
    }
    const float cell = 2.0f * half / float(side);
    // The heights first, a texel's centre at a time (rows from the north).
    std::vector<float> tops(size_t(side) * side, kPreviewNone);
    for (uint32_t row = 0; row < side; ++row)
        for (uint32_t column = 0; column < side; ++column) {
            const float x = middle[0] - half + (float(column) + 0.5f) * cell;
            const float z = middle[1] - half + (float(row) + 0.5f) * cell;
            float top = PreviewTop(boxes, x, z);
            if (heightmap != nullptr) {
                const float hill = PreviewHill(*heightmap, x * scale, z * scale);
                if (hill != kPreviewNone)
                    top = std::max(top, hill / scale);
            }
            tops[size_t(row) * side + column] = top;
        }
    std::vector<uint8_t> rgba(size_t(side) * side * 4, 0);
    const auto at = [&tops, side](int32_t column, int32_t row) {
        // Beyond the picture counts as sea, so land touching its edge gets the dark rim too.
        if (column < 0 || row < 0 || column >= int32_t(side) || row >= int32_t(side))
            return kPreviewNone;
        return tops[size_t(row) * side + size_t(column)];
    };
    for (int32_t row = 0; row < int32_t(side); ++row)
        for (int32_t column = 0; column < int32_t(side); ++column) {
            const float top = at(column, row);
            if (top == kPreviewNone)
                continue;
            uint8_t* out = &rgba[(size_t(row) * side + size_t(column)) * 4];
            // World height -26 gives share 0, 22 gives 0.5 and 70 gives 1.
            PreviewColour((top * scale - kPreviewLowest) / kPreviewRange, out);
            // Lit from the top left: brighter facing it, darker turned away.
            const float upLeft = at(column - 1, row - 1);
            // Without land up left the slope is 0, as the marker's huge difference would push the
            // light to its limit. A rise of 4.8 world units gives 0.05 and so light 1.2.
            const float slope = upLeft == kPreviewNone ? 0.0f : (top - upLeft) * scale / kPreviewRange;
            const float light = std::clamp(1.0f + slope * 4.0f, 0.6f, 1.3f);
            const bool rim = at(column - 1, row) == kPreviewNone || at(column + 1, row) == kPreviewNone ||
                             at(column, row - 1) == kPreviewNone || at(column, row + 1) == kPreviewNone;
            // The cap is needed because 205 * 1.3 exceeds what a byte holds.
            for (int k = 0; k < 3; ++k)
                out[k] = uint8_t(std::min(255.0f, float(out[k]) * (rim ? 0.45f : light)));
            out[3] = 255;
        }
    return rgba;
}

ZefResult ZNFE_ShowLandscapePreview(const GraphicalInstanceHolder& picture, uint32_t side,
                                    const std::vector<uint8_t>& rgba)
{
    if (!picture)
        return E_POINTER;
    if (side == 0 || side > 256 || rgba.size() != size_t(side) * side * 4)
        return E_INVALIDARG;
    XResourceDescriptor* found = picture->GetDescriptor();
    // The class is checked before the descriptor is cast to a bitmap's below.
    if (found == nullptr || found->GetKind() != kResourceKindBitmap ||
        !static_cast<XBaseResourceDescriptor*>(found)->GetClass()->IsDerivedFrom(&XBitmapDescriptor::sClass))
        return E_FAIL;
    ZefPtr<XImage> image(ZefNewSceneObject<XImage>());
    if (!image)
        return E_OUTOFMEMORY;
    image->m_Format = kImageFormat_A8R8G8B8;
    image->m_Width = uint16_t(side);
    image->m_Height = uint16_t(side);
    image->m_MipLevels = 1;
    uint8_t* texels = image->GetData(0, XImage::kImageDataResize, nullptr);
    if (texels == nullptr)
        return E_OUTOFMEMORY;
    // The image's rows run from the bottom.
    const uint32_t stride = image->m_Strides[0];
    // Image row 0 takes the picture's last row, 63 for a side of 64. Target rows advance by the
    // image's own stride, which need not equal side * 4.
    for (uint32_t row = 0; row < side; ++row)
        std::copy_n(&rgba[size_t(side - 1 - row) * side * 4], size_t(side) * 4, texels + size_t(row) * stride);
    image->SetAlphaClass(kImageAlphaGraded);
    ZefMarkModified(image.Get());
    return static_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(found))->ReplaceImageWith(image.Get());
}
