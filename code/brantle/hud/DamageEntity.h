#pragma once
// DamageEntity: the number that rises over a Grib when it is hurt or healed. It counts from 0 to
// the amount (damage shows falling negative values, healing rising ones with a plus), then rises
// and fades its colour back from white over the closing time, and removes itself. The graphical
// spawning service makes one on "GSS.CreateDamageGraphic"; an entity not set up by SetDamage and
// SetPosition takes the amount, place and height from the values that message's sender wrote.
#include "code/brantle/hud/Text3DEntity.h"

#include <string>

class DamageEntity : public Text3DEntity
{
    ZEF_DECLARE_CLASS(DamageEntity, Text3DEntity, "{e4a71c39-2b86-4d5f-9c03-6f18d2b7a4e0}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    void SetPosition(const XVector3& position) override;

    // Positive for damage, negative for healing; before the entity is added as a task.
    void SetDamage(int32_t amount);
    void SetHeightOffset(float offset) { m_HeightOffset = offset; }

    int32_t GetAmount() const { return m_Amount; }
    int32_t GetShownAmount() const { return m_Shown; }
    const std::string& GetShownText() const { return m_ShownText; }
    const Color4ub& GetColour() const { return m_Colour; }
    // The top colour of the text as last set: white at the start of the closing, the colour at its end.
    const Color4ub& GetTopColour() const { return m_Top; }
    bool IsClosing() const { return m_FinalStart != 0; }
    // The closing time in milliseconds ("HUD.Damage.FinalTime" seconds).
    static uint32_t FinalLength();

private:
    void Initialise();
    void Place(float rise);
    void ShowTop(const Color4ub& top);

    int32_t m_Amount = 0;
    int32_t m_Shown = 0;
    Color4ub m_Colour{255, 50, 50, 255};
    Color4ub m_Top{255, 50, 50, 255};
    uint32_t m_FinalStart = 0;
    float m_HeightOffset = 0.0f;
    bool m_Configured = false, m_Placed = false;
    std::string m_ShownText;
};
