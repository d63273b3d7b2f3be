#include "code/brantle/graphics/DistributedRaycastRequest.h"

#include "code/brantle/graphics/DistributedRaycastGraphicService.h"

#include <algorithm>

DistributedRaycastRequest::~DistributedRaycastRequest()
{
    // A waiting request must never be read after it is gone.
    std::vector<DistributedRaycastRequest*>& queue = DistributedRaycastGraphicService::Queue();
    queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
}

void DistributedRaycastRequest::Queue(const XVector3& start, const XVector3& velocity, const XVector3& acceleration,
                                      uint32_t timeLimit)
{
    Start = start;
    Velocity = velocity;
    Acceleration = acceleration;
    TimeLimit = timeLimit;
    // One still waiting keeps its place in the queue and is answered with the new values.
    if (IsReady() || !IsQueued())
        DistributedRaycastGraphicService::Queue().push_back(this);
    Flags = uint8_t((Flags & ~kReady) | kQueued);
}
