#pragma once
// WeaponCursorGraphicEntity: the plain crosshair in the middle of the HUD, shown in every camera
// but the default one over the Grib's shoulder. Graphics only.
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

class WeaponCursorGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(WeaponCursorGraphicEntity, Entity, "{84f0b2c6-5d19-4e7a-a3c8-9e61d4b07f25}")
public:
    // The camera kind in which the crosshair hides: the default one over the Grib's shoulder.
    static constexpr int32_t kShoulderCamera = 2;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    bool IsCursorVisible() const { return m_Visible; }
    float GetCursorScale() const { return m_Scale; }

private:
    ZefPtr<XGraphicalInstanceCore> m_Cursor;
    float m_Scale = 0.0f;
    bool m_Visible = false;
};
