/*
 * Turns the time the fire key is held into a shot power and asks for the launch. A press that
 * passes the installed test starts the charge, Update republishes the power while it runs, and
 * either the release or full power ends it. The charging flag ties these together: whichever end
 * comes first clears it, so the other finds nothing to launch.
 */
#include "code/brantle/weapons/PoweredWeaponLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

ZEF_IMPLEMENT_CLASS(PoweredWeaponLogicEntity, LogicEntity)

namespace {

MessageNameHandle gPowerBarLogicStart("Weapon.PowerBarLogicStart", MessageNameHandle::kStatic);
MessageNameHandle gPowerBarLogicEnd("Weapon.PowerBarLogicEnd", MessageNameHandle::kStatic);
MessageNameHandle gPoweringUpStart("Weapon.PoweringUpStart", MessageNameHandle::kStatic);

// One test shared by all power bars. It must be installed before a press can start a charge.
PoweredWeaponLogicEntity::ClearToFireTest gClearToFire = nullptr;

void PublishShotPower(float power)
{
    // Without the value (a stripped bank) the bar has nothing to show; the launch reads 0.
    (void)ZNSetDataFloat("ShotPower", power);
}

} // namespace

void PoweredWeaponLogicEntity::SetClearToFireTest(ClearToFireTest test)
{
    gClearToFire = test;
}

ZefResult PoweredWeaponLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialize();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        Cleanup();
        return LogicEntity::HandleMessage(message);
    }
    // A refused press is not consumed: it falls through to the base class, as does a release
    // without a charge.
    if (ZNIsInterestMessage(message, m_FirePressedInterest) && OnPressed())
        return S_OK;
    if (ZNIsInterestMessage(message, m_FireReleasedInterest) && OnReleased())
        return S_OK;
    return LogicEntity::HandleMessage(message);
}

void PoweredWeaponLogicEntity::Initialize()
{
    ZN_NET_LOG("PoweredWeaponLogicEntity::Initialize");
    (void)ZNRegisterInterest(this, "Input.FireReleased", &m_FireReleasedInterest);
    (void)ZNRegisterInterest(this, "Input.FirePressed", &m_FirePressedInterest);
    m_bCharging = false;
    m_ChargeStart = 0;
    // Clears the power left by the previous shot, so the bar starts empty.
    PublishShotPower(0.0f);
    PostWeaponInt(gPowerBarLogicStart, static_cast<int32_t>(GetTaskId()));
}

void PoweredWeaponLogicEntity::Cleanup()
{
    // A charge cut short by the clean-up ends without a launch request.
    m_bCharging = false;
    m_FireReleasedInterest.Reset();
    m_FirePressedInterest.Reset();
    PostWeaponMessage(gPowerBarLogicEnd);
    ZN_NET_LOG("PoweredWeaponLogicEntity::Cleanup");
}

bool PoweredWeaponLogicEntity::OnPressed()
{
    // A second press during a charge is refused too; otherwise it would restart the charge from
    // zero.
    if (m_bCharging || gClearToFire == nullptr || !gClearToFire())
        return false;
    m_bCharging = true;
    m_ChargeStart = WeaponNow();
    // The drive tests let the fire key go once the power they want is logged.
    m_LoggedTenths = 0;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "PoweredWeaponLogicEntity: the shot charges\n";
    DisableGribForFiring(true);
    PostWeaponMessage(gPoweringUpStart);
    PostWeaponMessage(WeaponMsg::Wield);
    (void)ZNStatsRecordShot();
    return true;
}

bool PoweredWeaponLogicEntity::OnReleased()
{
    // False when full power has already launched the shot, so letting the key go afterwards does
    // not launch again.
    if (!m_bCharging)
        return false;
    // The shot keeps the power of the last tick: a release between ticks does not add to it.
    m_bCharging = false;
    PostWeaponMessage(WeaponMsg::LaunchPayload);
    return true;
}

int32_t PoweredWeaponLogicEntity::Update(uint32_t timeMs)
{
    if (IsWeaponGameOver() || !m_bCharging)
        return 20;
    const float power = GetPowerFraction(timeMs);
    if (power >= 1.0f) {
        m_bCharging = false;
        PostWeaponMessage(WeaponMsg::LaunchPayload);
    }
    PublishShotPower(power);
    // Truncated to whole tenths, so each step is logged once: 0.37 gives 3 and logs 30%. A tick
    // that jumps from 0.08 to 0.25 logs only 20%.
    const int32_t tenths = static_cast<int32_t>(power * 10.0f);
    if (tenths > m_LoggedTenths) {
        m_LoggedTenths = tenths;
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "PoweredWeaponLogicEntity: the shot's power passes " << tenths * 10 << "%\n";
    }
    return 20;
}

float PoweredWeaponLogicEntity::GetPowerFraction(uint32_t t) const
{
    // The times are unsigned: without this test a time before the press would wrap to a huge
    // elapsed time and read as full power.
    if (t < m_ChargeStart)
        return 0.0f;
    const uint32_t elapsed = t - m_ChargeStart;
    int32_t maximum = 0;
    (void)ZNGetDataInt("Tweaks.MaxPowerUpTime", &maximum);
    // Guards the division below against zero, and the unsigned cast against a negative value.
    if (maximum < 1)
        maximum = 1;
    if (elapsed > static_cast<uint32_t>(maximum))
        return 1.0f;
    // With a maximum of 2000 ms, 500 ms gives 0.25, and exactly 2000 ms gives 1.0, which Update
    // already takes as full.
    return static_cast<float>(elapsed) / static_cast<float>(maximum);
}
