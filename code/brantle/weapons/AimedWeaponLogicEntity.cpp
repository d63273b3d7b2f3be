/*
 * Steers the active Grib's weapon angle from key, mouse and limit messages. The angle is kept as a
 * function of time, not a running total: a base angle, the time it was taken and two direction
 * flags, from which AngleAt computes the angle for a given moment. Key and mouse messages first
 * settle the motion so far into a new base, then change the flags or the angle, and Update writes
 * the result to the record while a key is held. A change of active Grib or a cursor reset drops
 * held keys and starts again from the record.
 */
#include "code/brantle/weapons/AimedWeaponLogicEntity.h"

#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <iterator>

ZEF_IMPLEMENT_CLASS(AimedWeaponLogicEntity, LogicEntity)

namespace {

// The interests, in their registration order.
const char* const kAimedWeaponLogicEntityInterestNames[] = {
    "Input.AimUpPressed", "Input.AimUpReleased",      "Input.AimDownPressed", "Input.AimDownReleased",
    "Input.EnableGroup",  "Weapon.ResetAimingCursor", "Input.AimMouse"};
// The values index m_Interests and the name table above, so all three must keep the same order;
// one out of step would send a message to the wrong case.
enum AimedWeaponLogicEntityInterest
{
    kUpPressed,
    kUpReleased,
    kDownPressed,
    kDownReleased,
    kEnableGroup,
    kResetCursor,
    kMouse,
};

float AimedWeaponClamp(float a, float lower, float upper)
{
    if (a > upper)
        a = upper;
    if (a < lower)
        a = lower;
    return a;
}

} // namespace

ZefResult AimedWeaponLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        for (MessageInterestHolder& interest : m_Interests)
            interest.Reset();
        m_ActiveGribHook.Reset();
        return LogicEntity::HandleMessage(message);
    }
    int which = 0;
    while (which < kInterestCount && !ZNIsInterestMessage(message, m_Interests[which]))
        ++which;
    switch (which) {
    case kUpPressed:
        KeyChange(true, m_bAimingDown);
        break;
    case kUpReleased:
        KeyChange(false, m_bAimingDown);
        break;
    case kDownPressed:
        KeyChange(m_bAimingUp, true);
        break;
    case kDownReleased:
        KeyChange(m_bAimingUp, false);
        break;
    case kResetCursor:
        // A limit that is no finite number is the right angle, so the angle stays a number.
        m_LowerLimit = ZNDataFiniteFloatOr("Weapon.MinAimAngle", -kRightAngle);
        m_UpperLimit = ZNDataFiniteFloatOr("Weapon.MaxAimAngle", kRightAngle);
        // Both limits must be in place before this call, which checks the record's angle against
        // them, and must be read before WriteAimLimits overwrites the published values.
        Resynchronise();
        WriteAimLimits(-kRightAngle, kRightAngle);
        break;
    case kMouse: {
        int32_t horizontal = 0, vertical = 0;
        if (const auto* mouse = ZefMessageAs<TwoIntMessage>(message)) {
            mouse->GetValues(horizontal, vertical);
            MouseAim(vertical);
        }
        break;
    }
    default:
        break;
    }
    return LogicEntity::HandleMessage(message);
}

void AimedWeaponLogicEntity::Initialise()
{
    static_assert(std::size(kAimedWeaponLogicEntityInterestNames) == kInterestCount);
    for (int i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kAimedWeaponLogicEntityInterestNames[i], &m_Interests[i]);
    (void)ZNRegisterDataUpdateHook("ActiveGribIndex", &AimedWeaponLogicEntity::OnActiveGribChanged,
                                   reinterpret_cast<uintptr_t>(this), &m_ActiveGribHook);
    Resynchronise();
}

int32_t AimedWeaponLogicEntity::OnActiveGribChanged(XDataResource*, uintptr_t context)
{
    reinterpret_cast<AimedWeaponLogicEntity*>(context)->Resynchronise();
    return 0;
}

int32_t AimedWeaponLogicEntity::Update(uint32_t timeMs)
{
    if (!IsWeaponGameOver() && (m_bAimingUp || m_bAimingDown))
        Publish(timeMs);
    return 20;
}

float AimedWeaponLogicEntity::AngleAt(uint32_t t) const
{
    static ZNDataHandle sAimAngleDelta("Tweaks.AimAngleDelta"); // asked every step of aiming: found once
    // Unsigned subtraction keeps the hold time right when the clock wraps. With a delta of
    // 0.000001 and a scale of 1, holding for 100 ms moves the angle by 0.01 and 1000 ms by 1.0.
    const uint32_t held = t - m_BaseTime;
    const float s = float(uint64_t(held) * uint64_t(held)) * sAimAngleDelta.FloatOr(0.0f);
    const float c = GetWeaponWorld().GetActiveCameraScale();
    float a = m_BaseAngle;
    if (m_bAimingUp)
        a = a + s * c;
    // Not an else: with both keys held the two moves cancel and the angle rests at its base.
    if (m_bAimingDown)
        a = a - s * c;
    // A hostile tweak or camera scale (no number, or infinities that cancel) moves nothing.
    if (!(a == a))
        a = m_BaseAngle;
    return AimedWeaponClamp(a, m_LowerLimit, m_UpperLimit);
}

void AimedWeaponLogicEntity::Publish(uint32_t t) const
{
    const int32_t slot = GetActiveGribSlot();
    if (slot < 0)
        return;
    const float angle = AngleAt(t);
    WeaponGribEdit edit(slot);
    if (GribDataContainer* grib = edit.Get())
        grib->SetWeaponAngle(angle);
}

// The old flags must still stand while the base is taken, or the time already held would count for
// the new direction. A new base also restarts the squared hold time, so releasing one of two held
// keys starts the other slowly from zero.
void AimedWeaponLogicEntity::KeyChange(bool up, bool down)
{
    const uint32_t t = WeaponNow();
    if (m_bAimingUp || m_bAimingDown)
        Publish(t);
    m_BaseAngle = AngleAt(t);
    m_BaseTime = t;
    m_bAimingUp = up;
    m_bAimingDown = down;
}

void AimedWeaponLogicEntity::MouseAim(int32_t counts)
{
    if (counts == 0)
        return;
    const uint32_t t = WeaponNow();
    if (m_bAimingUp || m_bAimingDown)
        Publish(t);
    m_BaseAngle = AngleAt(t);
    m_BaseTime = t;
    m_bAimingUp = m_bAimingDown = false;
    static ZNDataHandle sSensitivity("Grib.AimMouseUD.Sensitivity");
    const float sensitivity = sSensitivity.FiniteFloatOr(0.0f);
    // Positive counts lower the angle: from 0.2, 5 counts at sensitivity 0.01 and scale 1 give
    // 0.15. The result may lie outside the limits here; AngleAt clamps it when it is published and
    // when the next base is taken.
    const float moved = m_BaseAngle - sensitivity * float(counts) * GetWeaponWorld().GetActiveCameraScale();
    if (moved == moved)
        m_BaseAngle = moved;
    Publish(t);
}

void AimedWeaponLogicEntity::Resynchronise()
{
    m_bAimingUp = m_bAimingDown = false;
    m_BaseTime = WeaponNow();
    const GribDataContainer* grib = ReadActiveGribRecord();
    m_BaseAngle = grib != nullptr ? grib->GetWeaponAngle() : 0.0f;
    // A negated range test, so that an angle that is no number counts as outside. It must come
    // before the replacement by 0, or the bad record could be left as it is.
    const bool outside = !(m_BaseAngle >= m_LowerLimit && m_BaseAngle <= m_UpperLimit);
    if (!(m_BaseAngle == m_BaseAngle))
        m_BaseAngle = 0.0f; // a record that holds no number aims straight ahead
    if (outside)
        Publish(m_BaseTime);
}
