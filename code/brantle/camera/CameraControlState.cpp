/*
 * Gathers mouse and zoom input into sums that stop at the ends of their range, and tells whether
 * the controls are in use.
 */
#include "code/brantle/camera/CameraControlState.h"

#include <cstdint>
#include <limits>

namespace {

int32_t CameraControlSaturatingAdd(int32_t a, int32_t b)
{
    // The 64-bit sum cannot overflow, so the limits can be tested afterwards.
    const int64_t sum = int64_t(a) + int64_t(b);
    if (sum > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(sum);
}

} // namespace

bool CameraControlState::IsActive(uint32_t nowMs) const
{
    if (HeldFlags != 0 || MouseX != 0 || MouseY != 0 || Zoom != 0)
        return true;
    // The unsigned difference stays right when the clock wraps.
    return nowMs - LastMouseTime <= kMouseActiveMs;
}

void CameraControlState::AddMouse(int32_t dx, int32_t dy, uint32_t nowMs)
{
    MouseX = CameraControlSaturatingAdd(MouseX, dx);
    MouseY = CameraControlSaturatingAdd(MouseY, dy);
    // Even a movement of zero renews the active time.
    LastMouseTime = nowMs;
}

void CameraControlState::AddZoom(int32_t amount)
{
    Zoom = CameraControlSaturatingAdd(Zoom, amount);
}
