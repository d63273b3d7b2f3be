/*
 * Turns weapon messages into a powering state and draws that state as a bar with a sound.
 * HandleMessage sets or clears m_Powering and starts the sound; Update then reads "ShotPower",
 * sizes the meter over its base, and moves or stops the sound. Messages never touch the pictures'
 * places, so a change shows at the next Update. m_Sound is the one handle kept, and starting a
 * charge lets go of the one before.
 */
#include "code/brantle/hud/PowerbarMeterEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/hud/HudTweakValues.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(PowerbarMeterEntity, Entity)

namespace {

// The charge is heard a little above the listener.
constexpr float kChargeSoundRaise = 0.7f;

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
    // There is no return here: clean-up goes on to the base class after the sound and the pictures
    // are released.
    if (message->GetId() == kMsgCleanUp) {
        StopChargeSound();
        m_Meter.Release();
        m_Base.Release();
    }
    if (ZNIsInterestMessage(message, m_LogicStart)) {
        if (const IntMessage* weapon = ZefMessageAs<IntMessage>(message))
            m_Weapon = TaskId(weapon->GetValue());
    } else if (ZNIsInterestMessage(message, m_PoweringUp)) {
        m_Powering = true;
        StartChargeSound();
    } else if (ZNIsInterestMessage(message, m_Launch) || ZNIsInterestMessage(message, m_Delete))
        m_Powering = false;
    return Entity::HandleMessage(message);
}

void PowerbarMeterEntity::Initialise()
{
    (void)m_Base.Create(kPowerbarBin, {0, 0, 0, 128}); // without a display the bar keeps its state
    (void)m_Meter.Create(kPowerbarBin, {255, 255, 255, 255});
    m_Panel.Attach("Power");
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
    // The slide is told the resting place, before the offsets are added; the other way round, the
    // offset would feed back into the slide.
    XVector3 place = HudScreenVector("HUD.Powerbar.Position", {300.0f, -130.0f, 0.0f});
    m_Panel.SetSlideFromPlace(place.x);
    place.x += m_Panel.GetOffsetX();
    place.y += m_Panel.GetOffsetY();
    const XVector3 scale = HudScreenVector("HUD.Powerbar.Scale", {0.12f, 0.6f, 1.0f});
    // With the fallback scale the base is 15.36 wide and 76.8 high. A negative or NaN scale gives
    // 0.
    const float w = std::fmax(0.0f, 128.0f * scale.x), h = std::fmax(0.0f, 128.0f * scale.y);
    m_Fraction = 0.0f;
    if (m_Powering) {
        const float f = ZNDataFloatOr("ShotPower", 0.0f);
        // Power outside the range is held to it, so 1.3 fills the bar, and a value that is not
        // finite empties it.
        m_Fraction = std::isfinite(f) ? std::fmax(0.0f, std::fmin(1.0f, f)) : 0.0f;
    }
    const bool shown = m_Panel.IsVisible();
    // Places are centres, so the meter's centre has to move as it grows. With h 76.8 and a
    // fraction of 0.5 the meter is 38.4 high and centred 19.2 below the base's centre, which puts
    // its bottom edge 38.4 below, the same as the base's.
    m_Base.Place(place.x, place.y, w, h);
    m_Base.SetVisible(shown);
    // The bar grows upwards from the base's bottom edge.
    m_Meter.Place(place.x, place.y - h / 2.0f + m_Fraction * h / 2.0f, w, m_Fraction * h);
    // The base stays with the panel, while the meter is there only during a charge.
    m_Meter.SetVisible(shown && m_Powering);
    m_LastUpdate = timeMs;
    // The launch and delete messages only clear m_Powering, so the sound ends here, at the next
    // Update.
    if (!m_Powering)
        StopChargeSound();
    else
        ZNMoveSoundToListener(ZNGetGameSounds(), m_Sound, kChargeSoundRaise); // it goes where the player hears
    // The panel moves on last, so this frame was laid out with its state from before this call.
    m_Panel.Update(timeMs);
    return 0;
}

const char* PowerbarMeterEntity::ChargeSoundFor(int32_t weapon)
{
    if (weapon == kWeaponHomingMissile)
        return "HomingMissilePowerUp";
    if (weapon == kWeaponPoisonArrow)
        return "BowCreak";
    return "RocketPowerUp";
}

void PowerbarMeterEntity::StartChargeSound()
{
    ZNGameSounds* sounds = ZNGetGameSounds();
    if (sounds == nullptr)
        return;        // sound off: the bar fills in silence
    StopChargeSound(); // a second charge start replaces the first
    // Without an active Grib the weapon counts as undefined, which ChargeSoundFor answers with
    // "RocketPowerUp".
    const int32_t active = ZNDataIntOr("ActiveGribIndex", -1);
    const GribDataContainer* grib = active >= 0 ? ZNGetGribData(active) : nullptr;
    m_Sound = ZNPlaySoundAtListener(
        sounds, ChargeSoundFor(grib != nullptr ? int32_t(grib->GetWeaponIndex()) : int32_t(kWeaponUndefined)),
        kChargeSoundRaise);
}

// Zeroing the handle makes repeated calls harmless, which Update relies on as it calls this on
// every frame without a charge.
void PowerbarMeterEntity::StopChargeSound()
{
    if (ZNGameSounds* sounds = ZNGetGameSounds(); sounds != nullptr && m_Sound != 0)
        sounds->ReleaseSound(m_Sound);
    m_Sound = 0;
}
