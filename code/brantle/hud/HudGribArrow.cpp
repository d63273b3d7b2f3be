/*
 * Supplies the geometry, drawing and input checks behind the arrows over a Grib. Points go through
 * the world camera's view and projection matrices, and both camera queries return false, leaving
 * their output untouched, when there is no such camera. Drawing takes a finished HudArrowPlace and
 * turns it into a centred, rotated picture on the HUD's screen. The input helpers work as a pair:
 * interests are registered once into the array, and messages are then compared with it.
 */
#include "code/brantle/hud/HudGribArrow.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "engine/scene/display/XCamera.h"

#include <cmath>

namespace {

XCamera* HudGribArrowWorldCamera()
{
    XUnknown* held = GetWorldCamera();
    return held != nullptr ? static_cast<XCamera*>(static_cast<ZefObjectBase*>(held)) : nullptr;
}

// Treats the point as a row vector, with the translation in the matrix's fourth row. The fourth
// column is not used, so there is no division by w.
XVector3 HudGribArrowAffine(const XMatrix4& m, const XVector3& p)
{
    return {p.x * m.At(0, 0) + p.y * m.At(1, 0) + p.z * m.At(2, 0) + m.At(3, 0),
            p.x * m.At(0, 1) + p.y * m.At(1, 1) + p.z * m.At(2, 1) + m.At(3, 1),
            p.x * m.At(0, 2) + p.y * m.At(1, 2) + p.z * m.At(2, 2) + m.At(3, 2)};
}

} // namespace

bool HudGribStandsReady(const GribDataContainer& grib)
{
    constexpr uint32_t kReady = 10, kUnchosen = 0;
    const uint32_t state = grib.GetLogicAnimState();
    // Any other animation state means not ready, even for a Grib on its feet.
    return state == kReady || (state == kUnchosen && grib.GetPhysicsState() == kGPS_Ambulatory);
}

bool HudGribArrowProject(const XVector3& point, float up, XVector3* projected)
{
    XCamera* world = HudGribArrowWorldCamera();
    if (world == nullptr)
        return false;
    XVector3 seen = HudGribArrowAffine(world->GetViewMatrix(), point);
    // The lift is added in view space, between the two matrices, so it points up the screen
    // however the camera is tilted.
    seen.y += up;
    *projected = HudGribArrowAffine(world->GetProjectionMatrix(), seen);
    return true;
}

bool HudGribArrowCameraDistanceSquared(const XVector3& point, float* distanceSquared)
{
    XCamera* world = HudGribArrowWorldCamera();
    if (world == nullptr)
        return false;
    // The translation row of the inverse view matrix is the camera's eye in world space.
    const XMatrix4& inverse = world->GetInverseViewMatrix();
    const XVector3 d = point - XVector3{inverse.At(3, 0), inverse.At(3, 1), inverse.At(3, 2)};
    *distanceSquared = d.x * d.x + d.y * d.y + d.z * d.z;
    // No root is taken, so compare the result with a squared limit: 100 for a distance of 10.
    return true;
}

void HudDrawGribArrow(HudBarPicture& arrow, const HudArrowPlace& place, float scale)
{
    // 480 units of the arrows' space reach the screen's edge; the HUD's screen is 640 x 480.
    const float ax = place.x * 320.0f / 500.0f, ay = place.y * 240.0f / 500.0f;
    // A zero, negative or non-finite scale draws at normal size; the cap of 4 limits the picture
    // to 96 x 192.
    const float s = std::isfinite(scale) && scale > 0.0f ? std::fmin(scale, 4.0f) : 1.0f;
    const float w = 24.0f * s, h = 48.0f * s;
    // At turn 0 and scale 1 the centre sits 24 units straight above the tip; at a quarter turn it
    // sits 24 units to the left. The tip itself stays put.
    const float c = std::cos(place.turn), n = std::sin(place.turn);
    // The picture's centre half its height above the tip, turned with the arrow.
    arrow.Place(ax - n * h / 2.0f, ay + c * h / 2.0f, w, h, place.turn);
}

void HudRegisterGribArrowInputs(BaseTask* task, HudGribArrowInputs* inputs)
{
    // One name for each slot of HudGribArrowInputs; the loop runs to the array's size, so the two
    // must grow together.
    static const char* const kNames[6] = {"Input.FirePressed",      "Input.AimUpPressed",
                                          "Input.AimDownPressed",   "Input.TurnLeftPressed",
                                          "Input.TurnRightPressed", "Input.FirstPersonPressed"};
    for (size_t i = 0; i < inputs->size(); ++i)
        if (ZefFailed(ZNRegisterInterest(task, kNames[i], &(*inputs)[i])))
            (*inputs)[i] = MessageInterestHolder();
}

bool HudIsGribArrowInput(const TaskMessage* message, const HudGribArrowInputs& inputs)
{
    for (const MessageInterestHolder& input : inputs)
        if (ZNIsInterestMessage(message, input))
            return true;
    return false;
}
