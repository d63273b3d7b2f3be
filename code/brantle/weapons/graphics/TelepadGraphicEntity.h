#pragma once
// TelepadGraphicEntity: a telepad's picture: the "Telepad" model with a point light, its looping
// "On" clip and the "ZNP_TelePad" glow at the model's "emitter" locator while the pad is live; a
// resting pad (used this turn, or a destination) stops the clip and loses the glow until it is
// ready again. It reads the pad by task id each frame and never changes it; the graphics make it
// as a child of the pad when the pad announces itself.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class TelepadGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(TelepadGraphicEntity, Entity, "{e2094b7c-5d13-4a8f-9c60-71b8d4f3a2e5}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void SetLogicTask(TaskId task) { m_PadTask = task; }

    // Whether a pad in the state glows (ready, or busy moving a Grib).
    static bool GlowsIn(int32_t state);

    bool IsGlowing() const { return m_bGlowing; }
    int32_t GetGlow() const { return m_Glow; }
    const XVector3& GetPosition() const { return m_Position; }
    XGraphicalInstanceCore* GetModel() const { return m_Model.Get(); }

private:
    void SetGlowing(bool on);

    TaskId m_PadTask = kNoTask;
    ZefPtr<XGraphicalInstanceCore> m_Model;
    uint32_t m_Light = 0;
    int32_t m_Clip = -1;
    int32_t m_Glow = 0;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    bool m_bGlowing = false;
};
