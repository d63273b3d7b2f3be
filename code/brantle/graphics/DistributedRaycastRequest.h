#pragma once
// DistributedRaycastRequest: one ballistic "where would this land?" question of graphic code,
// embedded in its user and answered by DistributedRaycastGraphicService in a later frame. Queue
// it, then poll IsReady and read the hit time and point. Queuing again before the answer keeps
// the request's place with the new values; destroying it takes it out of the queue. Main thread only.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class DistributedRaycastRequest
{
public:
    static constexpr uint8_t kReady = 0x01;
    static constexpr uint8_t kQueued = 0x02;

    DistributedRaycastRequest() = default;
    ~DistributedRaycastRequest();
    DistributedRaycastRequest(const DistributedRaycastRequest&) = delete;
    DistributedRaycastRequest& operator=(const DistributedRaycastRequest&) = delete;

    void Queue(const XVector3& start, const XVector3& velocity, const XVector3& acceleration, uint32_t timeLimit);

    bool IsReady() const { return (Flags & kReady) != 0; }
    bool IsQueued() const { return (Flags & kQueued) != 0; }

    XVector3 Start = {0, 0, 0};
    XVector3 Velocity = {0, 0, 0};
    XVector3 Acceleration = {0, 0, 0};
    uint32_t TimeLimit = 0;
    uint8_t Flags = 0;
    // The answer: the first land contact's time (above the limit when none) and point (the
    // contact, or where the path stands at the time limit).
    uint32_t HitTime = 0;
    XVector3 Point = {0, 0, 0};
};
