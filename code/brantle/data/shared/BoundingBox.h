#pragma once
// BoundingBox: an axis-aligned box with the radius of the sphere around it (half its diagonal),
// all 32-bit floats.
struct BoundingBox
{
    float MinX, MinY, MinZ;
    float MaxX, MaxY, MaxZ;
    float Radius;

    // Radius = 0.5 x the square root of the summed squares of the extents.
    void ComputeRadius();
    // Grows this box to hold the other one, then recomputes the radius.
    void Merge(const BoundingBox& other);
};
static_assert(sizeof(BoundingBox) == 7 * sizeof(float));
