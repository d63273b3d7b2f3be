/*
 * Builds axis-aligned boxes from spheres, float points and 16-bit integer points. The float paths
 * start at the inverted Empty box and widen it point by point, so no points or a null pointer
 * leave Empty. The 16-bit paths share one helper that finds the extent in integers and scales only
 * the two ends, which saves a float conversion per point.
 */
#include "engine/runtime/math/XBoundBox.h"

#include "engine/runtime/math/XBoundSphere.h"

#include <cmath>

const XBoundBox XBoundBox::Empty = {{3.4028235e38f, 3.4028235e38f, 3.4028235e38f},
                                    {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f}};

namespace {

void Widen(XBoundBox& box, float x, float y, float z)
{
    if (x < box.Min.x)
        box.Min.x = x;
    if (y < box.Min.y)
        box.Min.y = y;
    if (z < box.Min.z)
        box.Min.z = z;
    // Not an else of the Min test: the first point added to Empty has to set both Min and Max.
    if (x > box.Max.x)
        box.Max.x = x;
    if (y > box.Max.y)
        box.Max.y = y;
    if (z > box.Max.z)
        box.Max.z = z;
}

// Integer extent of 16-bit triples, scaled per axis afterwards. A negative factor flips an axis,
// so the scaled ends are put back in order.
void FromShortExtent(XBoundBox& box, const int16_t* points, size_t count, const float factor[3])
{
    // Has to come first, because the extent is seeded from points[0] to points[2].
    if (count == 0 || !points) {
        box = XBoundBox::Empty;
        return;
    }
    int lo[3] = {points[0], points[1], points[2]};
    int hi[3] = {points[0], points[1], points[2]};
    for (size_t i = 1; i < count; ++i) {
        const int16_t* p = points + 3 * i;
        for (int k = 0; k < 3; ++k) {
            if (p[k] < lo[k])
                lo[k] = p[k];
            if (p[k] > hi[k])
                hi[k] = p[k];
        }
    }
    float mins[3], maxs[3];
    for (int k = 0; k < 3; ++k) {
        float a = float(lo[k]) * factor[k];
        float b = float(hi[k]) * factor[k];
        // With scale -2 the factor is -2 / 32768, so the ends -16384 and 8192 become 1.0 and -0.5
        // and are swapped to -0.5 and 1.0.
        if (a > b) {
            const float t = a;
            a = b;
            b = t;
        }
        mins[k] = a;
        maxs[k] = b;
    }
    box.Set(mins[0], mins[1], mins[2], maxs[0], maxs[1], maxs[2]);
}

} // namespace

void XBoundBox::Set(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    Min = {minX, minY, minZ};
    Max = {maxX, maxY, maxZ};
}

void XBoundBox::FromSphere(const XBoundSphere& sphere)
{
    // A radius of -1 about x = 5 would give Min.x 6 and Max.x 4: still empty, but a later widening
    // would start from those values instead of the extremes.
    if (sphere.IsEmpty()) {
        *this = Empty;
        return;
    }
    const XVector3 c = sphere.Centre;
    const float r = sphere.Radius;
    Set(c.x - r, c.y - r, c.z - r, c.x + r, c.y + r, c.z + r);
}

void XBoundBox::FromPoints(const XVector3* points, size_t count)
{
    XBoundBox box = Empty;
    for (size_t i = 0; points && i < count; ++i)
        Widen(box, points[i].x, points[i].y, points[i].z);
    *this = box;
}

void XBoundBox::FromPoints4(const float* points, size_t count)
{
    XBoundBox box = Empty;
    for (size_t i = 0; points && i < count; ++i)
        Widen(box, points[4 * i], points[4 * i + 1], points[4 * i + 2]);
    *this = box;
}

void XBoundBox::FromShortPoints(const int16_t* points, size_t count, const XVector3& scale)
{
    // s x Scale / 32768, with the division folded into an exact power-of-two factor.
    const float factor[3] = {scale.x / 32768.0f, scale.y / 32768.0f, scale.z / 32768.0f};
    FromShortExtent(*this, points, count, factor);
}

void XBoundBox::FromShortPointsShift(const int16_t* points, size_t count, int shift)
{
    // ldexp keeps any shift from the data well defined (no 1 << 40).
    const float f = std::ldexp(1.0f, -shift);
    // A shift of 8 gives the factor 1/256, so a stored 512 becomes 2.0; a negative shift enlarges.
    const float factor[3] = {f, f, f};
    FromShortExtent(*this, points, count, factor);
}
