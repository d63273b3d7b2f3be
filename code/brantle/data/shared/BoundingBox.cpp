/*
 * Computes a box's radius and merges boxes; Merge ends with ComputeRadius, so the radius keeps in
 * step with the corners.
 */
#include "code/brantle/data/shared/BoundingBox.h"

#include <cmath>

void BoundingBox::ComputeRadius()
{
    // Extents of 2, 3 and 6 give a diagonal of 7 and a radius of 3.5.
    const float dx = MaxX - MinX, dy = MaxY - MinY, dz = MaxZ - MinZ;
    Radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

void BoundingBox::Merge(const BoundingBox& other)
{
    if (other.MinX < MinX)
        MinX = other.MinX;
    if (other.MinY < MinY)
        MinY = other.MinY;
    if (other.MinZ < MinZ)
        MinZ = other.MinZ;
    if (other.MaxX > MaxX)
        MaxX = other.MaxX;
    if (other.MaxY > MaxY)
        MaxY = other.MaxY;
    if (other.MaxZ > MaxZ)
        MaxZ = other.MaxZ;
    ComputeRadius();
}
