/*
 * Shows the active Grib's weapon angle as a stick turning over a dark square, with the angle in
 * degrees beside it. Update moves the panel and takes a cleaned angle from the Grib's record, then
 * Draw places all three pieces from that angle and the panel's offset.
 */
#include "code/brantle/hud/AngleMeterEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/hud/HudTweakValues.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>
#include <cstdio>

ZEF_IMPLEMENT_CLASS(AngleMeterEntity, Entity)

namespace {

constexpr uint8_t kAngleMeterBin = 30;
constexpr uint8_t kAngleMeterTextBin = 31;
constexpr float kAngleMeterQuarterTurn = 1.5707964f;

} // namespace

ZefResult AngleMeterEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        m_Arrow.Release();
        m_Base.Release();
        m_Figure.Release();
    }
    return Entity::HandleMessage(message);
}

void AngleMeterEntity::Initialise()
{
    (void)m_Base.Create(kAngleMeterBin, {0, 0, 0, 128}); // without a display the meter keeps its state
    (void)m_Arrow.Create(kAngleMeterBin, {255, 255, 255, 255});
    (void)m_Figure.Create(kAngleMeterTextBin);
    // Must come before SetSlideFromPlace, which uses the clamped x.
    m_Place = {HudClampedFloat("HUD.AngleMeter.OffScreenX", m_Place.x, -320.0f, 320.0f),
               HudClampedFloat("HUD.AngleMeter.ScreenY", m_Place.y, -240.0f, 240.0f), 0.0f};
    m_Panel.Attach("Angle");
    m_Panel.SetPriority(kHPC_WeaponPanelOpen, 0);
    m_Panel.SetPriority(kHPC_ChatOpen, 0);
    m_Panel.SetSlideFromPlace(m_Place.x);
    m_ArrowPosition = HudScreenVector("HUD.AngleMeter.ArrowOffset", {0.0f, 0.0f, 0.0f});
}

int32_t AngleMeterEntity::Update(uint32_t timeMs)
{
    m_Panel.Update(timeMs);
    const int32_t active = ZNDataIntOr("ActiveGribIndex", -1);
    const GribDataContainer* grib = active >= 0 ? ZNGetGribData(active) : nullptr;
    // With no active Grib the last angle stays, and the meter is still drawn.
    if (grib != nullptr) {
        float angle = grib->GetWeaponAngle();
        // Only the exact value 1 flips the sign.
        if (ZNDataIntOr("HUD.AngleMeter.Invert", 0) == 1)
            angle = -angle;
        // A hostile record's angle reads as level; past the vertical it stops at the vertical.
        m_Angle =
            std::isfinite(angle) ? std::fmax(-kAngleMeterQuarterTurn, std::fmin(kAngleMeterQuarterTurn, angle)) : 0.0f;
    }
    Draw();
    return 0;
}

void AngleMeterEntity::Draw()
{
    // Read again on each draw, so a changed value shows at the next Update.
    const float s = HudClampedFloat("HUD.AngleMeter.ScaleArrowX", 24.0f, -200.0f, 200.0f);
    const float r = HudClampedFloat("HUD.AngleMeter.RotXOffset", 40.0f, -400.0f, 400.0f) / 2.0f;
    const XVector3 offset = HudScreenVector("HUD.AngleMeter.ArrowOffset", {0.0f, 0.0f, 0.0f});
    const float c = std::cos(m_Angle), n = std::sin(m_Angle);
    m_ArrowPosition = {offset.x + r * c - s / 2.0f, offset.y + r * n, offset.z};
    const bool shown = m_Panel.IsVisible();
    // On screen the arrow is a stick of length s reaching out from the middle of a dark square.
    const float midX = m_Place.x + offset.x + m_Panel.GetOffsetX(), midY = m_Place.y + offset.y + m_Panel.GetOffsetY();
    m_Base.Place(midX, midY, s * 2.2f, s * 2.2f);
    m_Base.SetVisible(shown);
    // The centre sits half a length out along the angle, which keeps the near end on the middle.
    // With s 24 and angle 0, the centre is 12 to the right and the stick spans 0 to 24.
    m_Arrow.Place(midX + s / 2.0f * c, midY + s / 2.0f * n, s, s / 6.0f, m_Angle);
    m_Arrow.SetVisible(shown);
    char text[16];
    // Turns radians into whole degrees. Update holds the angle to a quarter turn either way, so
    // the text runs from -90 to 90 and fits the buffer easily.
    std::snprintf(text, sizeof(text), "%d", int(std::lround(m_Angle * 57.29578f)));
    m_Figure.SetText(text);
    m_Figure.Place(midX - s * 0.6f, midY - s * 0.6f, s * 0.4f);
    m_Figure.SetVisible(shown);
}
