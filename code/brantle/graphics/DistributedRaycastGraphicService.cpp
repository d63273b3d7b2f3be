#include "code/brantle/graphics/DistributedRaycastGraphicService.h"

#include "code/brantle/graphics/DistributedRaycastRequest.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(DistributedRaycastGraphicService, Service)

namespace {

// Never destroyed: a request embedded in an object that outlives the statics still leaves it.
std::vector<DistributedRaycastRequest*>& gRaycastQueue = *new std::vector<DistributedRaycastRequest*>;
// The land's own sweep statistic at the last update: the sweeps since are the frame's load.
uint64_t gRaycastSweepMark = 0;

} // namespace

std::vector<DistributedRaycastRequest*>& DistributedRaycastGraphicService::Queue()
{
    return gRaycastQueue;
}

uint64_t DistributedRaycastGraphicService::SweepsSinceUpdate()
{
    return gLandSweepStatistics.FrameSweeps - gRaycastSweepMark;
}

void DistributedRaycastGraphicService::ResetSweepCount()
{
    gRaycastSweepMark = gLandSweepStatistics.FrameSweeps;
}

bool DistributedRaycastGraphicService::AnswerOne()
{
    if (SweepsSinceUpdate() >= kBusySweeps || gRaycastQueue.empty())
        return false;
    DistributedRaycastRequest* request = gRaycastQueue.front();
    gRaycastQueue.erase(gRaycastQueue.begin());
    // steps + 1 must still say "no hit".
    const uint32_t limit = request->TimeLimit < 0xFFFFFFFEu ? request->TimeLimit : 0xFFFFFFFEu;
    TrajectorySweep(request->Start, request->Velocity, request->Acceleration, limit, true, 0, 0);
    const LandCollisionQuery& query = GetLandCollisionQuery();
    request->HitTime = query.HitStep;
    if (query.IsHit(limit)) {
        request->Point = query.HitPoint;
    } else {
        // Where the parabola stands at the limit.
        const float t = float(limit);
        const float half = 0.5f * t * t;
        request->Point = {request->Start.x + request->Velocity.x * t + request->Acceleration.x * half,
                          request->Start.y + request->Velocity.y * t + request->Acceleration.y * half,
                          request->Start.z + request->Velocity.z * t + request->Acceleration.z * half};
        if (request->HitTime <= limit)
            request->HitTime = limit + 1; // a refused path reports no hit
    }
    request->Flags |= DistributedRaycastRequest::kReady;
    return true;
}

int32_t DistributedRaycastGraphicService::Update(uint32_t)
{
    (void)AnswerOne();
    ResetSweepCount();
    return kTaskEveryFrame;
}

ZefResult DistributedRaycastGraphicService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        ResetSweepCount();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // The requests are their users'; they are no longer queued.
        for (DistributedRaycastRequest* request : gRaycastQueue)
            request->Flags &= uint8_t(~DistributedRaycastRequest::kQueued);
        gRaycastQueue.clear();
        gRaycastQueue.shrink_to_fit();
    }
    return Service::HandleMessage(message);
}
