#pragma once
// The Gribs' movement tuning, shared by every Grib and by the computer players' jump planning:
// per surface kind (0 default, 1 slippy) the steepest walkable slope, the sliding friction and
// the speeds that start and stop a slide; the launch speeds of the four jumps; the aftertouch
// steering. ReadGribMovementTweaks fills them from the tweak values ("ZNGrib.SlideAngle_Default"
// and the rest) on "Tweaks.Updated"; a missing value keeps what the table held.
#include <cstdint>

constexpr int kGribSurfaceKinds = 2;

struct GribMovementTweaks
{
    float SlideCosine[kGribSurfaceKinds] = {0.6f, 0.97f};
    float SlideFriction[kGribSurfaceKinds] = {0.95f, 0.999f};
    float StartSlideSpeedSquared[kGribSurfaceKinds] = {0.01f, 0.0001f};
    float StopSlideSpeedSquared[kGribSurfaceKinds] = {0.0036f, 0.0001f};
    float JumpUp = 0.0f, JumpAlong = 0.0f;
    float FlipUp = 0.0f, FlipAlong = 0.0f;
    float BackflipUp = 0.0f, BackflipAlong = 0.0f;
    float VerticalUp = 0.0f;
    float AftertouchStrength = 0.0f, AftertouchStrengthSquared = 0.0f;
    float AftertouchDelta = 0.0f;
};

// The program's tables (main thread only).
GribMovementTweaks& GetGribMovementTweaks();
void ReadGribMovementTweaks();

// A surface kind from a contact (anything but 1 is default ground).
inline int GribSurfaceKind(uint8_t kind)
{
    return kind == 1 ? 1 : 0;
}

// Whether a Grib stands on ground of this normal and kind without slipping.
bool GribShouldNotSlipOnLand(float normalY, uint8_t kind);
