/*
 * Holds one sun position for the process, which starts at the default and can be set back to it.
 */
#include "code/brantle/data/shared/ZNSunPosition.h"

#include <cmath>

namespace {

XVector3 s_SunPosition = kZNDefaultSunPosition;

} // namespace

XVector3 ZNGetSunPosition()
{
    return s_SunPosition;
}

bool ZNSetSunPosition(const XVector3& position)
{
    // One NaN or infinite coordinate rejects all three, so the stored position is never partly
    // updated.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return false;
    s_SunPosition = position;
    return true;
}

void ZNResetSunPosition()
{
    s_SunPosition = kZNDefaultSunPosition;
}
