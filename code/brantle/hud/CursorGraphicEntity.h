#pragma once
// CursorGraphicEntity: the crosshair shown in the middle of the screen while a targeted weapon is
// aimed from the head camera or the blimp. It is red while the aimed point is no target, white on
// a target and blue on water; it flashes when the weapon refuses to fire and leaves when the
// weapon deletes it. The kinds (TargetCursorKinds.h) choose their cameras and whether they ask
// the camera manager about the target. The graphical spawning service makes them under the weapon.
#include "code/brantle/hud/HudBarPicture.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"

#include <array>

class CursorGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(CursorGraphicEntity, Entity, "{0b7e3d95-c214-4f6a-8d57-e29a1c40b8f3}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The colour of a target state: none red, a target white, a target on water blue.
    static Color4ub TargetColour(bool hasTarget, bool onWater);
    // The head camera (1) or the blimp (2 is the shoulder view).
    virtual bool ShouldShow(int32_t cameraKind) const { return cameraKind == 1 || cameraKind == 3; }
    // Whether the kind shows the weapon's refusal to fire.
    virtual bool CanDeny() const { return true; }

    bool IsShown() const { return m_Shown; }
    bool IsDenying() const { return m_DenyUntil != 0; }
    const Color4ub& GetColour() const { return m_Colour; }
    const XVector3& GetTarget() const { return m_Target; }
    bool IsLocked() const { return m_Locked; }

protected:
    // Asks the camera manager to refresh the target values; answers whether there is a target.
    // False for kinds that do not colour by target.
    virtual bool RefreshTarget();
    virtual void OnTargetSelected(const XVector3& point);
    bool SendUpdateInfo(bool ninja, bool teleport);

    bool m_Ninja = false, m_Teleport = false, m_Locked = false;

private:
    void Initialise();
    void Draw(bool shown, uint32_t timeMs);

    std::array<HudBarPicture, 4> m_Bars;
    MessageInterestHolder m_NotClear, m_ModeChanged, m_Delete, m_Selected;
    Color4ub m_Colour{215, 32, 0, 255};
    XVector3 m_Target{0.0f, 0.0f, 0.0f};
    uint32_t m_DenyUntil = 0;
    bool m_DenyPending = false;
    bool m_Shown = false;
};
