#pragma once
// The free-flying developer camera ("/MANUALCAMERA"; "Input.ToggleManualCamera" switches it):
// while it lives it takes its controls from the raw keyboard and joystick records, moves the
// world camera itself every frame by fixed amounts, zooms, and can speed up and slow down the
// game clock. The camera manager stops placing the world camera meanwhile. Its pose and the
// clock scale are kept process-wide, so switching it on again resumes where it stopped.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskListenerLink.h"
#include "engine/runtime/math/XVector3.h"

class ManualCameraGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(ManualCameraGraphicEntity, Entity, "{213e9e57-67bd-47ba-946c-e9d1767d97e8}")
public:
    // The pose shared by every manual camera, and the game-clock scale it sets.
    struct SharedPose
    {
        float Yaw = 0.0f;
        float Pitch = 0.0f;
        XVector3 Position{0.0f, 40.0f, 200.0f};
        XVector3 Target{0.0f, 40.0f, 201.0f};
        XVector3 Up{0.0f, 1.0f, 0.0f};
        float ClockScale = 1.0f;
    };
    static constexpr float kPitchLimit = 1.5676548f;
    static constexpr float kAxisThreshold = 0.25f;

    ManualCameraGraphicEntity();
    ~ManualCameraGraphicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    static SharedPose& GetSharedPose();
    float GetZoom() const { return m_Zoom; }

private:
    void SetKey(int32_t scanCode, bool pressed);
    void SetAxis(uint32_t axis, float value);
    void SetButton(uint32_t button, bool pressed);
    void ApplyFrustums();

    bool m_TurnLeft = false, m_TurnRight = false;
    bool m_StrafeLeft = false, m_StrafeRight = false;
    bool m_Rise = false, m_Sink = false;
    bool m_Forward = false, m_Back = false;
    bool m_PitchDown = false, m_PitchUp = false;
    bool m_TimeFaster = false, m_TimeSlower = false;
    bool m_Fast = false;
    bool m_ZoomIn = false, m_ZoomOut = false;
    float m_Zoom = 1.0f;
    float m_MoveSpeed = 0.0f;
    float m_RotateSpeed = 0.0f;
    float m_FastScale = 1.0f;
    TaskListenerLink m_InputLink;
};
