#pragma once
// The ninja-rope camera ("Ninja"): while the rope holds something it follows the rope's end,
// otherwise the active Grib. While the Grib swings it keeps its point (the player may still
// steer it) and only turns to look, and when the land crowds it it searches a yaw table of its
// own for a free spot. Its up vector eases back to vertical after a swing. Main thread only.
#include "code/brantle/camera/OccludingCamera.h"

#include <cstdint>

class NinjaCamera : public OccludingCamera
{
public:
    static constexpr uint32_t kNinjaTableSize = 154;

    NinjaCamera(const char* name, int32_t kind);

    void Activate() override;
    void Reset() override;
    void UpdateSubject(float seconds) override;
    void AvoidOcclusion(float seconds, CameraControlState* controls) override;
    void PlaceCamera(float seconds, CameraControlState* controls) override;

    // Land within 5 units of the point along +z, +x or +y.
    static bool IsCramped(const XVector3& point);
    // Up to tries yaws of the table from the search index; true when one gives a free point,
    // which the camera then takes.
    bool FindFreeSpot(uint32_t tries);
};

LogicalCamera* MakeNinjaCamera(const char* name, int32_t kind);
