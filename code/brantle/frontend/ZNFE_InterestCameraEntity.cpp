/*
 * Eases the screen camera's target towards the point published as the interest position. Update
 * passes the timer's time to Advance, which cuts it into fixed steps; Step reads the point,
 * LeanFor turns it into a goal, EaseStep moves part of the way and Aim hands the result to the
 * camera. The follower initialised last is kept in s_Follower, through which ZNFE_GetCameraLean
 * answers.
 */
#include "code/brantle/frontend/ZNFE_InterestCameraEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/system/ZefTimer.h"
#include "engine/scene/display/XCamera.h"

#include <cmath>
#include <cstdio>

ZEF_IMPLEMENT_CLASS(ZNFE_InterestCameraEntity, Entity)

namespace {

// The follower that runs now: the menus' pointer asks it for the lean.
const ZNFE_InterestCameraEntity* s_Follower = nullptr;

// Null when there is no application data, no camera or an object of another class; Aim then does
// nothing.
XCamera* InterestScreenCamera()
{
    AppData* data = ZNPeekAppData();
    auto* object = data != nullptr ? static_cast<ZefObjectBase*>(data->ScreenCamera.Get()) : nullptr;
    return object != nullptr && object->GetClass()->IsDerivedFrom(&XCamera::sClass) ? static_cast<XCamera*>(object)
                                                                                    : nullptr;
}

} // namespace

XVector3 ZNFE_GetCameraLean()
{
    return s_Follower != nullptr ? s_Follower->GetLean() : XVector3{0.0f, 0.0f, 0.0f};
}

XVector3 ZNFE_InterestCameraEntity::LeanFor(const XVector3& interest)
{
    // A point that is not a number leaves the camera on the middle.
    if (!std::isfinite(interest.x) || !std::isfinite(interest.y))
        return {0.0f, 0.0f, 0.0f};
    XVector3 lean{kShare * interest.x, kShare * interest.y, 0.0f};
    const float length = std::sqrt(lean.x * lean.x + lean.y * lean.y);
    // Both parts shrink by the same factor, so the direction holds: a point at (320, 240) gives
    // (1.6, 1.2), length 2, and is cut to (0.8, 0.6).
    if (length > kMostLean) {
        lean.x *= kMostLean / length;
        lean.y *= kMostLean / length;
    }
    return lean;
}

XVector3 ZNFE_InterestCameraEntity::EaseStep(const XVector3& lean, const XVector3& goal)
{
    const float dx = goal.x - lean.x;
    const float dy = goal.y - lean.y;
    // Steps of a tenth of the rest get ever smaller, so the last 0.02 on each axis is jumped;
    // landing exactly on the goal is what lets Step stop aiming.
    if (std::fabs(dx) <= kArrived && std::fabs(dy) <= kArrived)
        return {goal.x, goal.y, 0.0f}; // arrived: the picture stands still
    return {lean.x + kEase * dx, lean.y + kEase * dy, 0.0f};
}

ZefResult ZNFE_InterestCameraEntity::HandleMessage(TaskMessage* message)
{
    if (message != nullptr && message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        s_Follower = this;
        m_LastStep = uint32_t(ZefGetTimeMs());
        return S_OK;
    }
    if (message != nullptr && message->GetId() == kMsgCleanUp) {
        // A newer follower may have taken over already, and it must stay registered.
        if (s_Follower == this)
            s_Follower = nullptr;
        m_Lean = XVector3{0.0f, 0.0f, 0.0f};
        Aim(); // straight at the middle again, for whatever is drawn through the camera next
    }
    return Entity::HandleMessage(message);
}

int32_t ZNFE_InterestCameraEntity::Update(uint32_t)
{
    Advance(uint32_t(ZefGetTimeMs()));
    return kTaskEveryFrame;
}

void ZNFE_InterestCameraEntity::Advance(uint32_t nowMs)
{
    uint32_t elapsed = nowMs - m_LastStep;
    // After a gap of 250 ms the clock moves to 100 ms before now, so five steps run and the rest
    // is dropped.
    if (elapsed > kLongestFrameMs) {
        m_LastStep = nowMs - kLongestFrameMs;
        elapsed = kLongestFrameMs;
    }
    for (; elapsed >= kStepMs; elapsed -= kStepMs) {
        m_LastStep += kStepMs;
        Step();
    }
}

void ZNFE_InterestCameraEntity::Step()
{
    XVector3 interest{0.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector("ZNFE.InterestPosition", &interest); // none yet: the screen's middle
    const XVector3 goal = LeanFor(interest);
    const XVector3 lean = EaseStep(m_Lean, goal);
    // At rest nothing is sent to the camera, and the line below is logged once per arrival.
    if (lean.x == m_Lean.x && lean.y == m_Lean.y)
        return;
    m_Lean = lean;
    Aim();
    // The drive tests take their pictures once the camera has arrived.
    if (lean.x == goal.x && lean.y == goal.y) {
        char line[80];
        std::snprintf(line, sizeof line, "Front-end camera rests at %.2f %.2f\n", double(lean.x), double(lean.y));
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line;
    }
}

void ZNFE_InterestCameraEntity::Aim() const
{
    if (XCamera* camera = InterestScreenCamera())
        (void)camera->SetTarget(XVector3{m_Lean.x, m_Lean.y, 0.0f}); // a vector: no failure of its own
}
