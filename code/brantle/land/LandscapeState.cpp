/*
 * Hands out the one landscape state and answers small questions about its frames, land codes and
 * voxel counts. The refusal count, the in-build flag and the bounds version are file variables
 * outside that state, so clearing the state leaves them alone. Log lines for refusals are limited
 * only between BeginLandRefusals and EndLandRefusals.
 */
#include "code/brantle/land/LandscapeState.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr uint32_t kLandscapeStateReportedRefusals = 8;
uint32_t gLandscapeStateRefusals = 0;
bool gInBuild = false;

} // namespace

LandscapeState& GetLandscapeState()
{
    static LandscapeState state;
    return state;
}

LandFramePseudoEntity* GetLandFrame(uint32_t index)
{
    const LandscapeState& land = GetLandscapeState();
    return index < land.Frames.size() ? land.Frames[index] : nullptr;
}

uint32_t GetLandFrameCount()
{
    return uint32_t(GetLandscapeState().Frames.size());
}

bool IsLandCode(uint32_t code)
{
    return code >= 1 && code <= GetLandscapeState().CodeCount;
}

void CountVoxelRemoved(uint32_t code)
{
    CountVoxelsRemoved(code, 1);
}

void CountVoxelsRemoved(uint32_t code, uint32_t count)
{
    LandscapeState& land = GetLandscapeState();
    // Entry 0 is accepted too, as it collects the uncoded voxels. Comparing before subtracting
    // stops the unsigned difference from wrapping: 5 remaining less 8 stores 0, not 65533.
    if (code <= kMaxLandCodes)
        land.LandRemaining[code] = uint16_t(land.LandRemaining[code] > count ? land.LandRemaining[code] - count : 0);
}

void ReportLandRefusal(const char* format, ...)
{
    ++gLandscapeStateRefusals;
    // Within a build, refusals 1 to 8 are logged in full, the 9th gives the closing line below and
    // later ones return here, still counted.
    if (gInBuild && gLandscapeStateRefusals > kLandscapeStateReportedRefusals + 1)
        return;
    if (gInBuild && gLandscapeStateRefusals == kLandscapeStateReportedRefusals + 1) {
        ZefReportError("Land: further refused parts of this landscape are not reported\n");
        return;
    }
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    ZefReportErrorF("Land: %s\n", line);
}

void BeginLandRefusals()
{
    gLandscapeStateRefusals = 0;
    gInBuild = true;
}

void EndLandRefusals()
{
    // The count is left as it is, so it can be read after the build has ended.
    gInBuild = false;
}

uint32_t GetLandRefusalCount()
{
    return gLandscapeStateRefusals;
}

namespace {
uint32_t gBoundsVersion = 0;
} // namespace

uint32_t GetLandBoundsVersion()
{
    return gBoundsVersion;
}

void MarkLandBoundsChanged()
{
    ++gBoundsVersion;
}

float GetLandScale()
{
    float scale = 1.0f;
    (void)ZNGetDataFloat("Land.OverrideScale", &scale);
    // A stored scale that is infinite or NaN reads as 1 too.
    return std::isfinite(scale) ? scale : 1.0f;
}
