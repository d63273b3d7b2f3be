#include "code/brantle/hud/PowerbarMeterEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/hud/HudTweakValues.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(PowerbarMeterEntity, Entity)

namespace {

constexpr uint8_t kPowerbarBin = 30;

} // namespace

ZefResult PowerbarMeterEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        m_Meter.Release();
        m_Base.Release();
    }
    if (ZNIsInterestMessage(message, m_LogicStart)) {
        if (const IntMessage* weapon = ZefMessageAs<IntMessage>(message))
            m_Weapon = TaskId(weapon->GetValue());
    } else if (ZNIsInterestMessage(message, m_PoweringUp))
        m_Powering = true;
    else if (ZNIsInterestMessage(message, m_Launch) || ZNIsInterestMessage(message, m_Delete))
        m_Powering = false;
    return Entity::HandleMessage(message);
}

void PowerbarMeterEntity::Initialise()
{
    (void)m_Base.Create(kPowerbarBin, {0, 0, 0, 128}); // without a display the bar keeps its state
    (void)m_Meter.Create(kPowerbarBin, {255, 255, 255, 255});
    m_Panel.Attach();
    m_Panel.SetPriority(kHPC_WeaponPanelOpen, 0);
    m_Panel.SetPriority(kHPC_ChatOpen, 0);
    struct Interest
    {
        const char* name;
        MessageInterestHolder* holder;
    };
    for (const Interest& interest :
         {Interest{"Weapon.PoweringUpStart", &m_PoweringUp}, Interest{"Weapon.LaunchPayload", &m_Launch},
          Interest{"Weapon.PowerBarLogicStart", &m_LogicStart}, Interest{"Weapon.PowerBarLogicEnd", &m_LogicEnd},
          Interest{"Weapon.Delete", &m_Delete}})
        if (ZefFailed(ZNRegisterInterest(this, interest.name, interest.holder)))
            *interest.holder = MessageInterestHolder(); // the bar then misses that moment
}

int32_t PowerbarMeterEntity::Update(uint32_t timeMs)
{
    const XVector3 place = HudScreenVector("HUD.Powerbar.Position", {300.0f, -130.0f, 0.0f});
    const XVector3 scale = HudScreenVector("HUD.Powerbar.Scale", {0.12f, 0.6f, 1.0f});
    const float w = std::fmax(0.0f, 128.0f * scale.x), h = std::fmax(0.0f, 128.0f * scale.y);
    m_Fraction = 0.0f;
    if (m_Powering) {
        const float f = ZNDataFloatOr("ShotPower", 0.0f);
        m_Fraction = std::isfinite(f) ? std::fmax(0.0f, std::fmin(1.0f, f)) : 0.0f;
    }
    const bool shown = m_Panel.IsVisible();
    m_Base.Place(place.x, place.y, w, h);
    m_Base.SetVisible(shown);
    // The bar grows upwards from the base's bottom edge.
    m_Meter.Place(place.x, place.y - h / 2.0f + m_Fraction * h / 2.0f, w, m_Fraction * h);
    m_Meter.SetVisible(shown && m_Powering);
    m_LastUpdate = timeMs;
    m_Panel.Update();
    return 0;
}
