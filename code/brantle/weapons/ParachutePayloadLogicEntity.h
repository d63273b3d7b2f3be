#pragma once
// ParachutePayloadLogicEntity: a bomb of the super bomber that sinks slowly under a crate chute
// (0.01 units per millisecond, no acceleration) until "Parachute.Kill" releases the chute; from
// the next tick it falls under gravity (times the low-gravity factor) and, when its record says
// so, the wind, half as fast again downwards. Arming, events and detonation are the payload's.
// When the last of them goes, "EFMV.End" ends the bomb run's cinematic.
#include "code/brantle/weapons/PayloadLogicEntity.h"

class ParachutePayloadLogicEntity : public PayloadLogicEntity
{
    ZEF_DECLARE_CLASS(ParachutePayloadLogicEntity, PayloadLogicEntity, "{2E7B94C1-0D5A-4F38-B6E2-9A41C7F3D850}")
public:
    static constexpr float kHangingSpeed = 0.01f;

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    // The cinematic camera behind the payload at p looking at the target t.
    void SetupCinematicCamera(const XVector3& position, const XVector3& target);
    const XVector3& GetCameraPosition() const { return m_vCameraPosition; }
    // True from the tick the chute let go on.
    bool IsReleased() const { return m_bReleased; }
    static int32_t GetLiveCount() { return sLiveCount; }

private:
    MessageInterestHolder m_KillInterest;
    uint32_t m_tReleaseTime = 0;
    bool m_bReleasePending = false;
    bool m_bReleased = false;
    bool m_bCounted = false;
    XVector3 m_vCameraPosition{0.0f, 0.0f, 0.0f};
    static int32_t sLiveCount;
};
