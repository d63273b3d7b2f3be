#pragma once
// The grave stone a dying Grib leaves: a collider of radius 9 that other objects (Gribs, crates,
// oil drums, other stones, sentry guns) hit, in the style of the Grib's team. A style without a
// model (16 and above) leaves no stone. Its graphic, made for it by the graphics when they are
// built in, draws the style's model standing on the stone's base.
#include "code/brantle/rules/ColliderLogicEntity.h"

#include <cstdint>

class GraveStoneLogicEntity : public ColliderLogicEntity
{
    ZEF_DECLARE_CLASS(GraveStoneLogicEntity, ColliderLogicEntity, "{5844ae86-9605-4466-8254-29b0ad7b0f79}")
public:
    static constexpr float kRadius = 9.0f;
    // Gribs, crates of every kind, oil drums, grave stones and sentry guns.
    static constexpr uint32_t kQueryMask = 0xC37;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by the creator before the stone is added.
    void SetGrave(const XVector3& orientation, uint8_t style, int32_t value);

    uint8_t GetStyle() const { return m_Style; }
    const XVector3& GetOrientation() const { return m_Orientation; }
    int32_t GetValue() const { return m_Value; }
    // The active Grib when the stone started (-1 without one).
    int32_t GetGrib() const { return m_Grib; }

    // Creates a stone at the position under the parent task; null (with a log line) when the
    // task manager refuses it, or when the style has no model and the stone removed itself.
    static GraveStoneLogicEntity* Create(TaskId parent, const XVector3& position, const XVector3& orientation,
                                         uint8_t style, int32_t value);

private:
    void StartUp();
    void NetworkLog(int line, const char* text);

    uint8_t m_Style = 0;
    XVector3 m_Orientation{0.0f, 0.0f, 0.0f};
    int32_t m_Value = 0;
    int32_t m_Grib = -1;
    ZefPtr<XDataResource> m_ActiveGrib;
};
