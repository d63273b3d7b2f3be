#pragma once
// The kinds of target cursor: the air strike's crosshair with its five dots and the targeting
// crosshair with its shadow colour by the target the camera manager reports (the targeting one
// also serves the ninja rope and the teleport, which ask about their own targets; the ninja
// rope's shows in the head camera only); the homing crosshair and its lock-on square, which locks
// on a chosen target and follows it; the sniper's sight, head camera only.
#include "code/brantle/hud/CursorGraphicEntity.h"

#include <array>

class BomberCursorGraphicEntity : public CursorGraphicEntity
{
    ZEF_DECLARE_CLASS(BomberCursorGraphicEntity, CursorGraphicEntity, "{7a41c8e2-95d3-4b06-a1f7-3c2e8d5b9014}")
public:
    int32_t Update(uint32_t timeMs) override;

protected:
    void CreateGraphics() override;
    void Show() override;
    void Hide() override;
    void PlayIntro() override;

private:
    std::array<ZefPtr<XGraphicalInstanceCore>, 5> m_Dots;
};

class TargetingCursorGraphicEntity : public CursorGraphicEntity
{
    ZEF_DECLARE_CLASS(TargetingCursorGraphicEntity, CursorGraphicEntity, "{c3d90f57-1e82-4a6b-9b24-68f0a7e1d5c2}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    bool ShouldShow(int32_t cameraKind) const override { return cameraKind == 1 || (cameraKind == 3 && !m_Ninja); }
    bool IsNinja() const { return m_Ninja; }
    bool IsTeleport() const { return m_Teleport; }

protected:
    void CreateGraphics() override;
    void Show() override;
    void Hide() override;
    bool IsCursorCameraSelected() const override;

private:
    ZefPtr<XGraphicalInstanceCore> m_Shadow;
    bool m_Ninja = false, m_Teleport = false;
};

class HomingCursorGraphicEntity : public CursorGraphicEntity
{
    ZEF_DECLARE_CLASS(HomingCursorGraphicEntity, CursorGraphicEntity, "{58e2a0c1-d746-4f93-8b1e-0f4c7d2a96b8}")
protected:
    void CreateGraphics() override;
};

class HomingLockOnGraphicEntity : public CursorGraphicEntity
{
    ZEF_DECLARE_CLASS(HomingLockOnGraphicEntity, CursorGraphicEntity, "{e9c15b72-4a08-4d3e-b6f1-27d8a05c3e94}")
public:
    int32_t Update(uint32_t timeMs) override;
    bool IsLocked() const { return m_Locked; }
    const XVector3& GetTarget() const { return m_Target; }
    // Where the square stands in the HUD (the middle until it locks).
    const XVector3& GetPlace() const { return m_Place; }
    bool AreCornersShown() const { return m_CornersShown; }
    // Where the world camera sees a point, in the HUD's 640 x 480 space; the middle without a
    // camera, and off the screen's edge when the point is behind the camera.
    static XVector3 ProjectTarget(const XVector3& point);

protected:
    void CreateGraphics() override;
    void PlayIntro() override;
    void OnTargetSelected(const XVector3& point) override;

private:
    void ShowCorners(bool shown);

    std::array<ZefPtr<XGraphicalInstanceCore>, 4> m_Corners;
    XVector3 m_Target{0.0f, 0.0f, 0.0f};
    XVector3 m_Place{0.0f, 0.0f, 0.0f};
    bool m_Locked = false;
    bool m_CornersShown = false;
};

class SniperCursorGraphicEntity : public CursorGraphicEntity
{
    ZEF_DECLARE_CLASS(SniperCursorGraphicEntity, CursorGraphicEntity, "{2f6d8b40-a3c7-4e15-9d82-b17e5f0c4a63}")
public:
    bool ShouldShow(int32_t cameraKind) const override { return cameraKind == 1; }

protected:
    void CreateGraphics() override;
};
