#pragma once
// AimedWeaponLogicEntity: turns the aim keys and vertical mouse movement into the active Grib's
// aim angle ("WeaponAngle"), within the limits the current weapon publishes. One per game; it
// follows whichever Grib is active.
//
// Holding a key moves the angle by the square of the hold time ("Tweaks.AimAngleDelta" radians
// per squared millisecond, times the active camera's scale), which gives fine control for short
// presses and fast sweeps for long ones. The hold time is squared in 64 bits, so a long hold
// never wraps.
//
// Limit protocol: a weapon writes "Weapon.MinAimAngle" and "Weapon.MaxAimAngle" and posts
// "Weapon.ResetAimingCursor"; this entity takes them as its limits and writes both back to a
// right angle either way for the next weapon. Main thread only.
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class AimedWeaponLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(AimedWeaponLogicEntity, LogicEntity, "{9E2C7B41-3A85-4D06-B1F9-E4C8A2D57F03}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The angle at task-manager time t: the base angle moved by the held keys, clamped.
    float AngleAt(uint32_t t) const;
    float GetLowerLimit() const { return m_LowerLimit; }
    float GetUpperLimit() const { return m_UpperLimit; }

private:
    void Initialise();
    void Publish(uint32_t t) const;
    void KeyChange(bool up, bool down);
    void MouseAim(int32_t counts);
    void Resynchronise();
    static int32_t OnActiveGribChanged(XDataResource* resource, uintptr_t context);

    static constexpr int kInterestCount = 7;
    MessageInterestHolder m_Interests[kInterestCount];
    ZefPtr<DataUpdateHook> m_ActiveGribHook;
    bool m_bAimingUp = false;
    bool m_bAimingDown = false;
    float m_BaseAngle = 0.0f;
    float m_UpperLimit = 1.5707964f;
    float m_LowerLimit = -1.5707964f;
    uint32_t m_BaseTime = 0;
};
