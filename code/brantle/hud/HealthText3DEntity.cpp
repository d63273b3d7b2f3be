/*
 * Adds icons to the number drawn by Text3DEntity: it loads a normal and a blimp-view instance per
 * kind, scales them with the text and sets them in a row to its left. Update lays out the flagged
 * kinds, while SetVisible decides which of each pair shows. An icon may be null, so each use
 * checks it first.
 */
#include "code/brantle/hud/HealthText3DEntity.h"

#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

ZEF_IMPLEMENT_CLASS(HealthText3DEntity, Text3DEntity)

namespace {

// Normal and blimp-view icon of each kind, in the order armour, vital, vampire.
const char* const kHealthIconNames[6] = {"HUD.Armour",     "HUD.ArmourBlimp", "HUD.Vital",
                                         "HUD.VitalBlimp", "HUD.Vampire",     "HUD.VampireBlimp"};

} // namespace

HealthText3DEntity::~HealthText3DEntity()
{
    ReleaseIcons();
}

ZefResult HealthText3DEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgCleanUp)
        ReleaseIcons();
    return Text3DEntity::HandleMessage(message);
}

void HealthText3DEntity::ReleaseIcons()
{
    for (ZefPtr<XGraphicalInstanceCore>& icon : m_Icons)
        icon.Reset();
}

void HealthText3DEntity::CreateGraphics()
{
    Text3DEntity::CreateGraphics();
    // Dropping the old icons before asking for the manager means a repeated call without one
    // leaves none behind.
    ReleaseIcons();
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr)
        return;
    for (int i = 0; i < 6; ++i)
        if (ZefFailed(resources->CreateInstance(kHealthIconNames[i], m_Icons[i].Put(), 255, false)))
            m_Icons[i].Reset(); // a missing icon is left out
}

void HealthText3DEntity::ApplyDistanceScale()
{
    float f = GetDistanceScale(m_WorldPosition);
    // A distance scale of 0 counts as 1; otherwise text and icons would get no size.
    if (f == 0.0f)
        f = 1.0f;
    const float s = m_BaseScale * f;
    if (m_Text)
        (void)m_Text->SetScale(s, s, s, false); // live instances take their scale
    for (ZefPtr<XGraphicalInstanceCore>& icon : m_Icons)
        if (icon)
            (void)icon->SetScale(0.5f * s, 0.5f * s, s, false);
}

// The flags and the view are read at the call, so a change in either alters what shows only at the
// next call.
void HealthText3DEntity::SetVisible(bool on)
{
    Text3DEntity::SetVisible(on);
    const bool blimp = ZNIsBlimpView();
    for (int kind = 0; kind < 3; ++kind) {
        const bool flagged = (IconFlags & (1 << kind)) != 0;
        // Showing never fails on a live instance.
        if (XGraphicalInstanceCore* normal = GetIcon(kind, false))
            (void)normal->SetVisible(flagged && on && !blimp);
        if (XGraphicalInstanceCore* blimpIcon = GetIcon(kind, true))
            (void)blimpIcon->SetVisible(flagged && on && blimp);
    }
}

int32_t HealthText3DEntity::Update(uint32_t)
{
    const XVector3 t = TextPlace();
    const float width = m_Text ? m_Text->GetWidth() : 0.0f;
    float shift = 0.0f;
    for (int kind = 0; kind < 3; ++kind)
        if ((IconFlags & (1 << kind)) != 0)
            if (XGraphicalInstanceCore* icon = GetIcon(kind, false))
                shift += icon->GetScale()[0];
    // The text moves right by the icons' width so icons and number stay centred together.
    if (m_Text)
        (void)m_Text->SetPosition(t.x + shift, t.y, t.z, false); // a live instance takes it
    XGraphicalInstanceCore* armour = GetIcon(0, false);
    // Treats an icon's x scale as half its width. With t.x 0, text width 40, icon scales of 5 and
    // armour and vital flagged, the text moves to 10 and x starts at -5; armour lands at -15 and
    // vital at -25, so the group spans -30 to 30.
    float x = t.x + shift - width / 2.0f + (armour != nullptr ? armour->GetScale()[0] : 0.0f);
    for (int kind = 0; kind < 3; ++kind) {
        if ((IconFlags & (1 << kind)) == 0)
            continue;
        XGraphicalInstanceCore* normal = GetIcon(kind, false);
        x -= 2.0f * (normal != nullptr ? normal->GetScale()[0] : 0.0f);
        for (XGraphicalInstanceCore* icon : {normal, GetIcon(kind, true)})
            if (icon != nullptr)
                (void)icon->SetPosition(x, t.y, t.z, false);
    }
    // Runs after the placing, so the icon scales set here feed the next Update's layout.
    ApplyDistanceScale();
    ApplyDepthTest();
    return 0;
}
