#pragma once
// MenuBackgroundLandscapeEntity: the sky and the sea behind the front-end menus, seen from a
// camera that circles the scene once every 300 seconds of task-manager time. The main menu's
// services make it by class name; it points the shared sky and water values at their front-end
// resources and makes a sky box and a water plane under itself, which go with it. Presentation
// only: it writes cameras and the water level of the menu, never match state.
#include "engine/kernel/tasks/Entity.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class MenuBackgroundLandscapeEntity : public Entity
{
    ZEF_DECLARE_CLASS(MenuBackgroundLandscapeEntity, Entity, "{5c4db57d-2bce-4e72-95dc-2efebb83f8ab}")
public:
    // One turn of the orbit, in ms.
    static constexpr uint32_t kOrbitMs = 300000;

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    float GetAngle() const { return m_Angle; }
    // Where the camera stands and looks at time t of the orbit.
    static void OrbitAt(uint32_t timeMs, float* angle, XVector3* position, XVector3* target);

private:
    void SetUp();

    float m_Angle = 0.0f;
};
