/*
 * Counts a number over a world position, then fades it and removes the task. Initialise fills in
 * what the setters left out and shows "0". After that each Update does one of three things: it
 * steps m_Shown towards m_Amount, starts the closing once the two match, or carries the closing on
 * to its end. SetDamage and SetPosition must come before the initialise message, or the data
 * values are taken instead.
 */
#include "code/brantle/hud/DamageEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

ZEF_IMPLEMENT_CLASS(DamageEntity, Text3DEntity)

namespace {

constexpr Color4ub kDamageWhite{255, 255, 255, 255};
constexpr Color4ub kDamageBlack{0, 0, 0, 255};

// A c of 0 gives 255 and a c of 1 the colour itself: 178 at 0.5 gives 89 + 127.5, cut to 216.
// Update returns before it would pass 1 or more, which keeps the result within a byte.
uint8_t DamageBlend(float c, uint8_t colour)
{
    return uint8_t(std::trunc(c * float(colour) + (1.0f - c) * 255.0f));
}

} // namespace

uint32_t DamageEntity::FinalLength()
{
    const float seconds = ZNDataFloatOr("HUD.Damage.FinalTime", 1.0f);
    // A closing that is not a number or longer than a minute takes the usual second.
    return std::isfinite(seconds) && seconds > 0.0f && seconds <= 60.0f ? uint32_t(seconds * 1000.0f) : 1000u;
}

void DamageEntity::SetDamage(int32_t amount)
{
    m_Amount = amount;
    m_Colour = amount < 0 ? Color4ub{178, 229, 255, 255} : Color4ub{255, 254, 168, 255};
    m_Configured = true;
}

void DamageEntity::SetPosition(const XVector3& position)
{
    Text3DEntity::SetPosition(position);
    m_Placed = true;
}

ZefResult DamageEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Text3DEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    return Text3DEntity::HandleMessage(message);
}

void DamageEntity::Initialise()
{
    // SetDamage alone sets m_Configured, so a height given by SetHeightOffset without it is
    // replaced here.
    if (!m_Configured) {
        SetDamage(ZNDataIntOr("DamageGraphic.Amount", 0));
        const float offset = ZNDataFloatOr("DamageGraphic.Offset", 0.0f);
        m_HeightOffset = std::isfinite(offset) ? std::fmax(-1000.0f, std::fmin(1000.0f, offset)) : 0.0f;
    }
    if (!m_Placed) {
        XVector3 at{0.0f, 0.0f, 0.0f};
        (void)ZNGetDataVector("DamageGraphic.Position", &at); // missing: the origin
        SetPosition(at);
    }
    ShowTop(m_Colour);
    m_ShownText = "0";
    Text3DEntity::SetText("0");
    if (m_Text)
        (void)m_Text->SetDepthTested(false); // the number draws over everything
    Place(0.0f);
}

void DamageEntity::ShowTop(const Color4ub& top)
{
    m_Top = top;
    SetGradientColors(top, kDamageWhite, kDamageBlack);
}

void DamageEntity::Place(float rise)
{
    // The number stands over the label point and rises in the screen camera's space.
    XVector3 at = ProjectToTextCamera(GetLabelPosition(m_WorldPosition, m_HeightOffset));
    at.y += rise;
    if (m_Text && std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z))
        (void)m_Text->SetPosition(at.x, at.y, at.z, false); // a live instance takes it
}

int32_t DamageEntity::Update(uint32_t timeMs)
{
    // An amount of 0 matches at once, so the closing starts on the first update with "0" still
    // showing.
    if (m_Shown != m_Amount) {
        Place(0.0f);
        ApplyDistanceScale();
        StepCountdown(m_Amount, &m_Shown, timeMs);
        char text[16];
        // Amount 25 ends as "-25" and amount -10 as "+10". Widening first lets INT32_MIN be
        // negated, and the cap brings it back into range.
        const int64_t negated = -int64_t(m_Shown); // the count is shown with the sign turned
        const int shown = int(negated > INT32_MAX ? INT32_MAX : negated);
        std::snprintf(text, sizeof(text), m_Amount < 1 ? "+%d" : "%d", shown);
        m_ShownText = text;
        Text3DEntity::SetText(text);
        return 0;
    }
    if (m_FinalStart == 0) {
        // Zero means that the closing has not begun, so a clock of 0 is stored as 1.
        m_FinalStart = timeMs != 0 ? timeMs : 1u;
        SetGradientColors(kDamageWhite, kDamageWhite, kDamageBlack);
        m_Top = kDamageWhite;
        Place(0.0f);
        ApplyDistanceScale();
        return 0;
    }
    const float c = float(timeMs - m_FinalStart) / float(FinalLength());
    if (c >= 1.0f) {
        (void)RemoveTask();
        return 0;
    }
    Place(c * 20.0f);
    ApplyDistanceScale();
    ShowTop({DamageBlend(c, m_Colour.r), DamageBlend(c, m_Colour.g), DamageBlend(c, m_Colour.b),
             DamageBlend(c, m_Colour.a)});
    return 0;
}
