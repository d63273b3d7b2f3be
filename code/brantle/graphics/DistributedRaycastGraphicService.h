#pragma once
// DistributedRaycastGraphicService: answers the queued DistributedRaycastRequests of graphic code,
// the oldest one per frame, and none in a frame in which the land has already been swept
// kBusySweeps times since the previous update, so such questions never cost a busy frame its
// smoothness. The queue and the sweep count are process-wide; the landscape graphic entity makes
// the service under itself. Presentation only: a match never asks it anything.
#include "engine/kernel/tasks/Service.h"

#include <cstdint>
#include <vector>

class DistributedRaycastRequest;

class DistributedRaycastGraphicService : public Service
{
    ZEF_DECLARE_CLASS(DistributedRaycastGraphicService, Service, "{f4c35ee7-752a-406d-89f4-098f4c963ff2}")
public:
    // From this many land-frame sweeps since the last update on, the frame is too busy.
    static constexpr uint64_t kBusySweeps = 150;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The queue, oldest first (for the requests and the tests).
    static std::vector<DistributedRaycastRequest*>& Queue();
    // Land-frame sweeps since the last update (or initialisation).
    static uint64_t SweepsSinceUpdate();
    // Forgets the sweeps made so far.
    static void ResetSweepCount();
    // Answers the oldest request when the frame allows; true when one was answered.
    static bool AnswerOne();
};
