#pragma once
// The kinds of target cursor: the air-strike and targeting crosshairs colour by the target the
// camera manager reports (the targeting one also serves the ninja rope and the teleport, which
// ask about their own targets; the ninja rope's shows in the head camera only); the homing
// crosshair and its lock-on square, which locks on a chosen target; the sniper's sight, head
// camera only.
#include "code/brantle/hud/CursorGraphicEntity.h"

class BomberCursorGraphicEntity : public CursorGraphicEntity
{
    ZEF_DECLARE_CLASS(BomberCursorGraphicEntity, CursorGraphicEntity, "{7a41c8e2-95d3-4b06-a1f7-3c2e8d5b9014}")
protected:
    bool RefreshTarget() override { return SendUpdateInfo(false, false); }
};

class TargetingCursorGraphicEntity : public CursorGraphicEntity
{
    ZEF_DECLARE_CLASS(TargetingCursorGraphicEntity, CursorGraphicEntity, "{c3d90f57-1e82-4a6b-9b24-68f0a7e1d5c2}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;
    bool ShouldShow(int32_t cameraKind) const override { return cameraKind == 1 || (cameraKind == 3 && !m_Ninja); }
    bool IsNinja() const { return m_Ninja; }
    bool IsTeleport() const { return m_Teleport; }

protected:
    bool RefreshTarget() override { return SendUpdateInfo(m_Ninja, m_Teleport); }
};

class HomingCursorGraphicEntity : public CursorGraphicEntity
{
    ZEF_DECLARE_CLASS(HomingCursorGraphicEntity, CursorGraphicEntity, "{58e2a0c1-d746-4f93-8b1e-0f4c7d2a96b8}")
public:
    bool CanDeny() const override { return false; }
};

class HomingLockOnGraphicEntity : public CursorGraphicEntity
{
    ZEF_DECLARE_CLASS(HomingLockOnGraphicEntity, CursorGraphicEntity, "{e9c15b72-4a08-4d3e-b6f1-27d8a05c3e94}")
protected:
    bool RefreshTarget() override { return m_Locked || SendUpdateInfo(false, false); }
    void OnTargetSelected(const XVector3& point) override;
};

class SniperCursorGraphicEntity : public CursorGraphicEntity
{
    ZEF_DECLARE_CLASS(SniperCursorGraphicEntity, CursorGraphicEntity, "{2f6d8b40-a3c7-4e15-9d82-b17e5f0c4a63}")
public:
    bool ShouldShow(int32_t cameraKind) const override { return cameraKind == 1; }
    bool CanDeny() const override { return false; }
};
