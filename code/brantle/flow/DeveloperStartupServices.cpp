#include "code/brantle/flow/DeveloperStartupServices.h"

#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandscapeState.h"
#include "engine/runtime/math/ZefRandom.h"

int32_t DrommStartupService::Update(uint32_t)
{
    if (GetLandscapeState().Live == nullptr)
        return kUpdateMs;
    // The graphics generator: the stress must not move the match's own random numbers.
    float r[6];
    for (float& value : r)
        value = ZefGraphicsRandomFloat();
    const XVector3 point{(r[0] - 0.5f) * 1000.0f, r[1] * 1000.0f + 5.0f, (r[2] - 0.5f) * 1000.0f};
    const XVector3 offset{(r[3] - 0.5f) * 500.0f, (r[4] - 0.5f) * 500.0f, (r[5] - 0.5f) * 500.0f};
    (void)SweepSegment(point, offset, 0, 0);
    (void)SweepSegment(point + offset, offset * -1.0f, 0, 0);
    m_Sweeps += 2;
    return kUpdateMs;
}

int32_t PirotStartupService::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

int32_t FlaxeStartupService::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

int32_t QuibStartupService::Update(uint32_t)
{
    return kTaskEveryFrame;
}

int32_t NarlStartupService::Update(uint32_t)
{
    return kTaskEveryFrame;
}

ZEF_IMPLEMENT_CLASS(DrommStartupService, Service)
ZEF_IMPLEMENT_CLASS(PirotStartupService, Service)
ZEF_IMPLEMENT_CLASS(FlaxeStartupService, Service)
ZEF_IMPLEMENT_CLASS(QuibStartupService, Service)
ZEF_IMPLEMENT_CLASS(NarlStartupService, Service)
