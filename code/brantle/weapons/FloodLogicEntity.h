#pragma once
// FloodLogicEntity: the visible work of a flood. StartRain gathers the storm over the middle of
// the level (rain and cloud effects) and, 1400 ms later, cuts to the "FloodCamera" that watches
// the entity's camera target from its camera position; DoFlood raises "Water.Level" by
// "Flood.Delta" in one step and lets go of the following camera; StopRain removes the rain. The
// flood weapon calls the three steps directly; the messages "Flood.StartRain", "Flood.StopRain" and
// "Flood.DoFlood" let any other sender (a mystery crate's flood) drive them. A flood that its weapon
// drives does not listen to them, so that each flood step has one owner: a crate's flood during a
// flood shot raises the water once, not once per flood entity. Its clean-up removes the rain and
// cancels a camera cut still pending. Main thread only; runs without a display.
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class FloodLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(FloodLogicEntity, LogicEntity, "{5E2C8A41-9B07-4F3D-A6E1-C40D7B92F815}")
public:
    // Delay from the rain's start to the cut to the flood camera.
    static constexpr uint32_t kCameraCutDelayMs = 1400;

    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set before the entity is added: its owner calls the steps, the broadcasts are not for it.
    void SetDrivenByOwner(bool driven) { m_bDrivenByOwner = driven; }
    bool IsDrivenByOwner() const { return m_bDrivenByOwner; }

    // The operations after the task's own, in this order.
    virtual void StartRain();
    virtual void StopRain();
    virtual void DoFlood();

    // What the following "Simple" camera looks at, and where it stands.
    const XVector3& GetCameraTarget() const { return m_CameraTarget; }
    const XVector3& GetCameraPosition() const { return m_CameraPosition; }
    float GetWaterRise() const { return m_WaterRise; }
    uint32_t GetRainEffect() const { return m_RainEffect; }
    // The relay handle of the pending camera cut, 0 when none is pending.
    int32_t GetPendingCameraCut() const { return m_CameraCutRelay; }

private:
    void Initialise();
    void CleanUp();
    void CutCamera();

    float m_WaterRise = 0.0f;
    uint32_t m_RainEffect = 0;
    XVector3 m_CameraTarget{0.0f, 50.0f, 0.0f};
    XVector3 m_CameraPosition{0.0f, 0.0f, 0.0f};
    MessageInterestHolder m_StartRainInterest;
    MessageInterestHolder m_StopRainInterest;
    MessageInterestHolder m_DoFloodInterest;
    MessageInterestHolder m_CutCameraInterest;
    // 0 means none: a relay handle is never 0, while any other value may be a real one.
    int32_t m_CameraCutRelay = 0;
    // When the pending cut is due: the cut is a broadcast, and another flood's earlier one is not
    // this flood's.
    uint32_t m_CameraCutDue = 0;
    bool m_bDrivenByOwner = false;
};
