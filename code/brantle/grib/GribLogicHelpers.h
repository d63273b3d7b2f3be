#pragma once
// Small helpers the Grib logic shares: the slot machine's record, broadcasts by name, the network
// debug log and the blends of the Gribs' motion. (Tuning values come through ZNDataValues.)
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "engine/runtime/math/XVector3.h"

#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>
#include <cstdint>

inline void GribSendInt(MessageNameHandle& name, int32_t value)
{
    ZNBroadcastMessage<IntMessage>(name, value);
}

inline void GribSend(MessageNameHandle& name)
{
    ZNBroadcastMessage<TaskMessage>(name);
}

inline void GribNetLog(const char* file, int32_t line, const char* text)
{
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->Log(file, line, text);
}

inline void GribNetLogVector(const char* file, int32_t line, const char* text, const XVector3& v)
{
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogVector(file, line, text, v, true);
}

// value moves toward (value x w + target) / (w + 1), by at most maxStep.
inline float BlendTowards(float value, float target, float weight, float maxStep)
{
    const float blended = (value * weight + target) / (weight + 1.0f);
    float step = blended - value;
    if (step > maxStep)
        step = maxStep;
    else if (step < -maxStep)
        step = -maxStep;
    return value + step;
}

// The vector moves toward (target + vector x w) / (w + 1); by exactly maxStep when farther.
inline XVector3 BlendTowardsVector(const XVector3& vector, const XVector3& target, float weight, float maxStep)
{
    const XVector3 blended = (target + vector * weight) * (1.0f / (weight + 1.0f));
    const XVector3 step = blended - vector;
    const float length = std::sqrt(step.LengthSquared());
    if (length <= maxStep || length == 0.0f)
        return blended;
    return vector + step * (maxStep / length);
}

// The vector scaled to unit length, or unchanged when it is zero.
inline XVector3 GribNormalised(const XVector3& v)
{
    const float length = std::sqrt(v.LengthSquared());
    return length > 0.0f ? v * (1.0f / length) : v;
}

// An angle brought into -pi .. pi.
inline float GribWrapAngle(float a)
{
    for (int i = 0; i < 8 && a > 3.1415927f; ++i)
        a -= 6.2831855f;
    for (int i = 0; i < 8 && a < -3.1415927f; ++i)
        a += 6.2831855f;
    return a;
}

// The "GribPot" record (the slot machine's modifiers), none when the bank lacks it.
inline const GribPotContainer* GribPotRecord()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GribPot", &record)) || record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GribPotContainer::sClass))
        return nullptr;
    return static_cast<const GribPotContainer*>(record);
}
