#pragma once
// The weapons' own drawings. AimedWeaponGraphicEntity is the first-person aiming cursor, shown
// while the head camera is the active camera; GunWeaponGraphicEntity is the laser beam of a gun
// that has one, from the Grib's weapon to the gun's last hit. The graphics make each as a child of
// its weapon entity, so each goes with its weapon. Presentation only: they read the weapon and the
// active Grib, and never write match state.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class AimedWeaponGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(AimedWeaponGraphicEntity, Entity, "{5e0a9b37-c41d-4f62-8e7a-2d93b16f0c48}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by its creator for the binoculars: the cursor then never shows.
    uint8_t m_Suppress = 0;

    XGraphicalInstanceCore* GetCursor() const { return m_Cursor.Get(); }
    bool IsShown() const { return m_Shown; }
    int32_t GetRestarts() const { return m_Restarts; }

private:
    void Initialise();
    void RestartAnimation();
    void ShowCursor();

    ZefPtr<XGraphicalInstanceCore> m_Cursor, m_Inner, m_Outer;
    MessageInterestHolder m_ModeChanged;
    int32_t m_Intro = -1, m_Loop = -1;
    bool m_Shown = false;
    int32_t m_Restarts = 0;
};

class GunWeaponGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(GunWeaponGraphicEntity, Entity, "{a93c4e01-6b5f-4d28-97e4-0c1f8b25d6a3}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The logic gun, set by its creator before it is added.
    TaskId m_GunTask = kNoTask;

    XGraphicalInstanceCore* GetBeam() const { return m_Beam.Get(); }
    // Where the beam was drawn last: from, to.
    const XVector3& GetBeamStart() const { return m_Start; }
    const XVector3& GetBeamEnd() const { return m_End; }

private:
    void Initialise();

    ZefPtr<XGraphicalInstanceCore> m_Beam;
    MessageInterestHolder m_FiredEnd;
    XVector3 m_Start{0.0f, 0.0f, 0.0f}, m_End{0.0f, 0.0f, 0.0f};
};
