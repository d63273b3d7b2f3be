#pragma once
// ParachutePayloadGraphicEntity: a super bomber's bomb hanging under a crate chute. The chute
// ("Crate.Chute") rides the payload's "Parachute" locator playing "Fall" while the bomb plays
// "Hang" and stays upright; when the chutes are released ("Parachute.Kill") the chute plays
// "Close" and from the next frame the bomb plays "Skydive". Graphics only: without a display it
// has no models and only keeps the closing state.
#include "code/brantle/weapons/graphics/PayloadGraphicEntity.h"

class ParachutePayloadGraphicEntity : public PayloadGraphicEntity
{
    ZEF_DECLARE_CLASS(ParachutePayloadGraphicEntity, PayloadGraphicEntity, "{c3a61e94-5b27-4f08-9d1e-7a4b2c8f6e15}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    bool IsClosing() const { return m_bClosing; }
    uint32_t GetCloseTime() const { return m_tCloseTime; }
    bool HasChute() const { return m_Chute.Get() != nullptr; }

private:
    void CreateChute();
    void PlaceChute();

    MessageInterestHolder m_KillInterest;
    ZefPtr<XGraphicalInstanceCore> m_Chute;
    int32_t m_HangAnim = -1;
    int32_t m_FallAnim = -1;
    uint32_t m_tCloseTime = 0;
    bool m_bClosing = false;
};
