#include "code/brantle/net/NetThrottle.h"

#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/app/ZefAppBase.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(NetThrottle, Service)

namespace {
// The old scale after setting 1.0; 1.0 when no application runs.
float NetThrottleResetScale()
{
    ZefAppBase* app = ZefAppBase::Get();
    return app != nullptr ? app->SetTimeScale(1.0f) : 1.0f;
}

void NetThrottleSetScale(float scale)
{
    if (ZefAppBase* app = ZefAppBase::Get())
        (void)app->SetTimeScale(scale); // the old scale was taken at the start of the pass
}
} // namespace

void NetThrottle::SetStalled(bool stalled)
{
    static MessageNameHandle sNetStalled("Net.Stalled", MessageNameHandle::kStatic);
    static MessageNameHandle sNetworkBusy("Net.NetworkBusy", MessageNameHandle::kStatic);
    if (stalled == m_Stalled)
        return;
    m_Stalled = stalled;
    // Where and when the game stopped and went on, for the people who measure the waits.
    const TaskManager* tasks = ZefGetTaskManager();
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "NetThrottle: " << (stalled ? "stalled" : "runs again") << " at logic "
        << (tasks != nullptr ? tasks->GetCurrentTime() : 0u) << " ms, wall " << ZefGetTimeMs() << " ms\n";
    if (ZefAppBase* app = ZefAppBase::Get())
        (void)(stalled ? app->Pause() : app->Unpause()); // the answer only says whether it nests
    (void)ZNBroadcastMessage<IntMessage>(sNetStalled, int32_t(stalled ? 1 : 0)); // none registered: nobody listens
    (void)ZNBroadcastMessage<IntMessage>(sNetworkBusy, int32_t(stalled ? 1 : 0));
}

int32_t NetThrottle::Update(uint32_t now)
{
    if (!m_Active)
        return 0;
    const float oldScale = NetThrottleResetScale();
    // A leader whose turn is over said "nobody leads"; its input is here all the same, and the
    // follower catches up with where it had come.
    const bool catchingUp = m_Phase == kLeaderDone;
    if ((m_LeadTime == kNoLead && !catchingUp) || m_LeadTime == kGameEnded) {
        SetStalled(false);
        return 0;
    }
    NetService* net = NetService::GetInstance();
    Player* player = net != nullptr ? net->GetCurrentTeamPlayer() : nullptr;
    // Before the first turn nobody leads: the game must run on to start it.
    if (player == nullptr) {
        SetStalled(false);
        return 0;
    }
    if (player->m_Local || m_Phase == kHotSeat) {
        SetStalled(false);
        return 0;
    }
    if (catchingUp) {
        SetStalled(false);
        if (m_LastHeard >= 0 && now < uint32_t(m_LastHeard))
            NetThrottleSetScale(kMaxScale);
        return 0;
    }
    const uint32_t lead = uint32_t(m_LeadTime);
    if (m_Stalled && lead > now + kResumeMarginMs)
        SetStalled(false);
    else if (!m_Stalled && lead < now + kStallMarginMs)
        SetStalled(true);
    if (m_Stalled)
        return 0;
    const float h = std::clamp(float(lead - now) / float(kTargetLeadMs), kMinScale, kMaxScale);
    NetThrottleSetScale(kBlendNew * h + kBlendOld * oldScale);
    return 0;
}
