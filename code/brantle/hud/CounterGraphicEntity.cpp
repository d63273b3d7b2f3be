/*
 * Shows a number that other code publishes through the "HUD.Counter" data values. Colours,
 * position and sizes are read once at initialisation, while the active flag, the percent flag and
 * the value are polled on every update, so no message is needed to change the counter. The panel
 * turns the active flag into a slide, and text and backing both follow its offset.
 */
#include "code/brantle/hud/CounterGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/hud/HudTweakValues.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>
#include <cstdio>

ZEF_IMPLEMENT_CLASS(CounterGraphicEntity, Entity)

ZefResult CounterGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        m_Text.Release();
        m_Backing.Release();
    }
    return Entity::HandleMessage(message);
}

void CounterGraphicEntity::Initialise()
{
    (void)ZNGetDataColour("HUD.Counter.TextColor", &m_TextColour); // missing: white on black
    (void)ZNGetDataColour("HUD.Counter.ShadowColor", &m_ShadowColour);
    m_Panel.Attach("Counter");
    m_Panel.SetPriority(kHPC_ChatOpen, 0);
    m_Panel.SetWanted(false);
    (void)ZNGetDataVector("HUD.Counter.Position", &m_Position);
    // A NaN or infinite coordinate would spread into every placement, so the whole position goes
    // back to the default. This must come before the slide is set from x.
    if (!std::isfinite(m_Position.x) || !std::isfinite(m_Position.y))
        m_Position = {0.0f, 150.0f, 0.0f};
    m_Panel.SetSlideFromPlace(m_Position.x);
    m_BackScale = HudPositiveFloat("HUD.Counter.BackScale", m_BackScale, 200.0f);
    m_TextScale = HudPositiveFloat("HUD.Counter.TextScale", m_TextScale, 200.0f);
    (void)m_Backing.Create(30);
    m_Backing.SetColour({0, 0, 0, 140});
    (void)m_Text.Create(34);
}

int32_t CounterGraphicEntity::Update(uint32_t timeMs)
{
    // When the counter goes inactive the text is left alone, so the last number stays on it while
    // the panel slides out.
    if (ZNDataIntOr("HUD.Counter.Active", 0) != 0) {
        m_Panel.SetWanted(true);
        char text[24];
        // Only a percent flag of exactly 1 adds the sign: 75 becomes "75%", and with any other
        // flag "75".
        std::snprintf(text, sizeof text, ZNDataIntOr("HUD.Counter.Percent", 0) == 1 ? "%d%%" : "%d",
                      int(ZNDataIntOr("HUD.Counter.Value", 0)));
        m_Text.SetText(text);
        m_Text.SetColours(m_TextColour, m_TextColour);
        m_Text.SetShadowColour(m_ShadowColour);
    } else
        m_Panel.SetWanted(false);
    m_Panel.Update(timeMs);
    const bool shown = m_Panel.IsVisible();
    // Where the counter stands on its slide.
    const float x = m_Position.x + m_Panel.GetOffsetX(), y = m_Position.y + m_Panel.GetOffsetY();
    m_Backing.Place(x, y, m_BackScale * 2.0f, m_BackScale);
    m_Backing.SetVisible(shown);
    // The text is raised by half its scale to centre it on the backing: 12 for a scale of 24.
    m_Text.Place(x, y + m_TextScale * 0.5f, m_TextScale);
    m_Text.SetVisible(shown);
    return 0;
}
