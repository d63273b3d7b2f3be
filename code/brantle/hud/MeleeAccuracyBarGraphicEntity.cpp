/*
 * Swings a marker over a base bar, following the weapon's accuracy value. Initialise reads the
 * tuning values and makes the two quads; the wind-up message then starts the swing. Each Update
 * moves the swing on by one step while the bar is active and places both quads at the panel's
 * slide offset. A static pointer leads to the bar made last.
 */
#include "code/brantle/hud/MeleeAccuracyBarGraphicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/hud/HudTweakValues.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(MeleeAccuracyBarGraphicEntity, Entity)

namespace {

MeleeAccuracyBarGraphicEntity* s_MeleeAccuracyBar = nullptr;

} // namespace

MeleeAccuracyBarGraphicEntity::MeleeAccuracyBarGraphicEntity()
{
    s_MeleeAccuracyBar = this;
}

MeleeAccuracyBarGraphicEntity::~MeleeAccuracyBarGraphicEntity()
{
    // A newer bar may have taken the pointer over, and then it has to stay.
    if (s_MeleeAccuracyBar == this)
        s_MeleeAccuracyBar = nullptr;
}

MeleeAccuracyBarGraphicEntity* MeleeAccuracyBarGraphicEntity::GetInstance()
{
    return s_MeleeAccuracyBar;
}

ZefResult MeleeAccuracyBarGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_Windup)) {
        if (m_Panel.IsWanted()) {
            m_MarkerShown = true;
            // The swing starts right at the accuracy's angle and not from where the last one
            // ended: accuracy 0.5 with a largest angle of 1.2 gives 0.6.
            m_Angle = ZNDataFloatOr("Weapon.Melee.Accuracy", 0.0f) * m_MaxSwingAngle;
            if (!std::isfinite(m_Angle))
                m_Angle = 0.0f;
            Swing();
            m_Swinging = true;
        }
    } else if (ZNIsInterestMessage(message, m_Fire)) {
        if (m_Panel.IsWanted())
            ++m_FirePlays; // "Fire_MeleeAccuracy" on the carrier
    } else if (message->GetId() == kMsgCleanUp) {
        m_Base.Release();
        m_Marker.Release();
    }
    return Entity::HandleMessage(message);
}

void MeleeAccuracyBarGraphicEntity::Initialise()
{
    if (ZefFailed(ZNRegisterInterest(this, "Weapon.PlayWindupAnim", &m_Windup)))
        m_Windup = MessageInterestHolder();
    if (ZefFailed(ZNRegisterInterest(this, "Weapon.PlayFireAnim", &m_Fire)))
        m_Fire = MessageInterestHolder();
    // The members' own initial values serve as fallbacks, so they hold when the bank has no usable
    // value.
    m_BlendSpeed = HudClampedFloat("HUD.MeleeBar.BlendSpeed", m_BlendSpeed, 0.0f, 1.0f);
    m_MaxSwingAngle = HudClampedFloat("HUD.MeleeBar.MaxSwingAngle", m_MaxSwingAngle, -10.0f, 10.0f);
    m_Radius = HudClampedFloat("HUD.MeleeBar.Radius", m_Radius, 0.0f, 480.0f);
    m_Panel.Attach("MeleeAccuracy");
    m_Panel.SetPriority(kHPC_ChatOpen, 0);
    (void)ZNGetDataVector("HUD.MeleeBar.Position", &m_Position); // missing: low in the middle
    // One bad coordinate replaces the whole position, not just that part.
    if (!std::isfinite(m_Position.x) || !std::isfinite(m_Position.y))
        m_Position = {0.0f, -120.0f, 0.0f};
    m_Panel.SetSlideFromPlace(m_Position.x);
    (void)m_Base.Create(30);
    m_Base.SetColour({40, 40, 40, 200});
    (void)m_Marker.Create(34);
    m_Marker.SetColour({255, 220, 60, 255});
    m_Panel.SetWanted(false);
    m_Swinging = false;
    m_MarkerShown = false;
}

int32_t MeleeAccuracyBarGraphicEntity::Update(uint32_t timeMs)
{
    const bool active = ZNDataIntOr("Weapon.Melee.AccuracyBarActive", 0) != 0;
    m_Panel.SetWanted(active);
    m_Panel.Update(timeMs);
    // An active bar without a wind-up shows its base alone. Once the bar is inactive the swing
    // ends but m_MarkerShown is left as it is, so the marker stays for as long as the panel is
    // still visible.
    if (active && m_Swinging)
        Swing();
    else if (active)
        m_MarkerShown = false;
    else
        m_Swinging = false;
    Show();
    return 0;
}

void MeleeAccuracyBarGraphicEntity::Swing()
{
    float target = ZNDataFloatOr("Weapon.Melee.Accuracy", 0.0f) * m_MaxSwingAngle;
    if (!std::isfinite(target))
        target = 0.0f;
    // Each call covers the share m_BlendSpeed of the way left: from 0.6 towards 1.2 at 0.3 gives
    // 0.42 + 0.36 = 0.78. A share of 0 never moves and 1 jumps straight to the target.
    m_Angle = (1.0f - m_BlendSpeed) * m_Angle + m_BlendSpeed * target;
    // On a circle of the radius about a pivot that far above the rest point.
    m_MarkerX = std::sin(m_Angle) * m_Radius;
    // Angle 0 is the rest point (0, 0). With radius 40, an angle of 1.2 puts the marker about 37.3
    // across and 25.5 up.
    m_MarkerY = m_Radius - std::cos(m_Angle) * m_Radius;
}

void MeleeAccuracyBarGraphicEntity::Show()
{
    const bool shown = m_Panel.IsVisible();
    // Where the bar stands on its slide.
    const float x = m_Position.x + m_Panel.GetOffsetX(), y = m_Position.y + m_Panel.GetOffsetY();
    // The base grows with the radius: at 40 it is 88 wide and 28 high, its centre 12 above the
    // rest point.
    m_Base.Place(x, y + m_Radius * 0.3f, m_Radius * 2.2f, m_Radius * 0.7f);
    m_Base.SetVisible(shown);
    m_Marker.Place(x + m_MarkerX, y + m_MarkerY, 4.0f, 14.0f);
    m_Marker.SetVisible(shown && m_MarkerShown);
}
