/*
 * Drives a menu button: it resolves the label, picks colours and frame from the button's state,
 * tests the mouse against its shape, and turns input into posted action lists. SetDescription
 * supplies the descriptor that the other methods read, and Initialise then looks up the label and
 * forgets any earlier press. Highlighting posts one list and selecting posts another, either on
 * the press or on the release that follows it. The look is worked out from the base item's state
 * on each call, so nothing has to be refreshed when that state changes.
 */
#include "code/brantle/frontend/ZNFE_ButtonEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_MenuMessages.h"

#include <cstring>

namespace {

void ButtonEntityPost(const MFieldArray<XString>& list)
{
    if (list.GetCount() > 0)
        (void)ZNFE_PostActionMessages(list.GetData(), list.GetCount());
}

} // namespace

bool ZNFE_ButtonEntity::IsA(const char* className) const
{
    if (className != nullptr && std::strcmp(className, "ZNFE_ButtonEntity") == 0)
        return true;
    return ZNFE_BaseNavItem::IsA(className);
}

void ZNFE_ButtonEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    // The class is checked before the cast; with any other descriptor m_Button is null, and the
    // getters fall back to 0 and the hit test to false.
    const bool isButton = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_MenuButtonDesc::sClass);
    m_Button = isButton ? static_cast<ZNFE_MenuButtonDesc*>(descriptor) : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

void ZNFE_ButtonEntity::Initialise()
{
    m_LabelText.clear();
    m_Pressed = 0;
    if (m_Button == nullptr || m_Button->m_ResourceName.IsEmpty())
        return;
    const char* name = m_Button->m_ResourceName.c_str();
    DataResourceKind kind = kDRK_Undefined;
    const char* text = nullptr;
    // The type is asked first, so only a string value becomes the label. Anything else shows the
    // name itself: "Start" without such a value reads ">Start<".
    if (ZNGetDataType(name, &kind) == S_OK && kind == kDRK_String && ZNGetDataString(name, &text) == S_OK &&
        text != nullptr)
        m_LabelText = text;
    else
        m_LabelText = std::string(">") + name + "<";
}

ZNFE_ButtonEntity::Look ZNFE_ButtonEntity::GetLook() const
{
    // Disabled is tested first, so a highlighted button that is off still looks disabled.
    if (!IsEnabled())
        return Look::Disabled;
    return IsHighlighted() ? Look::Highlighted : Look::Normal;
}

uint32_t ZNFE_ButtonEntity::GetFrontColour() const
{
    if (m_Button == nullptr)
        return 0;
    switch (GetLook()) {
    case Look::Disabled:
        return uint32_t(m_Button->m_ColourFRONT_Disabled);
    case Look::Highlighted:
        return uint32_t(m_Button->m_ColourFRONT_Highlight);
    default:
        return uint32_t(m_Button->m_ColourFRONT_Normal);
    }
}

uint32_t ZNFE_ButtonEntity::GetBackColour() const
{
    if (m_Button == nullptr)
        return 0;
    switch (GetLook()) {
    case Look::Disabled:
        return uint32_t(m_Button->m_ColourBACK_Disabled);
    case Look::Highlighted:
        return uint32_t(m_Button->m_ColourBACK_Highlight);
    default:
        return uint32_t(m_Button->m_ColourBACK_Normal);
    }
}

uint32_t ZNFE_ButtonEntity::GetFrameType() const
{
    if (m_Button == nullptr)
        return 0;
    switch (GetLook()) {
    case Look::Disabled:
        return uint32_t(m_Button->m_Border_Disabled);
    case Look::Highlighted:
        return uint32_t(m_Button->m_Border_Highlight);
    default:
        return uint32_t(m_Button->m_Border_Normal);
    }
}

int32_t ZNFE_ButtonEntity::GetLabelDepth() const
{
    // Label and frame swap the same two depths and so never share one. At a depth of 10 the label
    // gets 40 and the frame 41, or 41 and 40 when m_BorderBehind is set. Change this together with
    // GetFrameDepth.
    const bool behind = m_Button != nullptr && m_Button->m_BorderBehind;
    return GetDepth() + (behind ? 31 : 30);
}

int32_t ZNFE_ButtonEntity::GetFrameDepth() const
{
    const bool behind = m_Button != nullptr && m_Button->m_BorderBehind;
    return GetDepth() + (behind ? 30 : 31);
}

// From the first call on, HitTest uses this place and scale instead of the descriptor's position
// at scale 1.
void ZNFE_ButtonEntity::SetScreenPlace(float x, float y, float scale)
{
    m_ScreenX = x;
    m_ScreenY = y;
    m_ScreenScale = scale;
    m_Placed = 1;
}

bool ZNFE_ButtonEntity::HitTest(float x, float y) const
{
    if (m_Button == nullptr)
        return false;
    const float cx = m_Placed != 0 ? m_ScreenX : m_Button->m_Position.x;
    const float cy = m_Placed != 0 ? m_ScreenY : m_Button->m_Position.y;
    const float scale = m_Placed != 0 ? m_ScreenScale : 1.0f;
    // m_Scale holds half extents, so a scale of 50 makes a button 100 wide at screen scale 1.
    const float halfWidth = m_Button->m_Scale.x * scale;
    const float halfHeight = m_Button->m_Scale.y * scale;
    if (m_Button->m_SquareButton) {
        const float corners[4][2] = {{cx - halfWidth, cy + halfHeight},
                                     {cx + halfWidth, cy + halfHeight},
                                     {cx + halfWidth, cy - halfHeight},
                                     {cx - halfWidth, cy - halfHeight}};
        return ZNFE_HitTestCorners(corners, x, y);
    }
    // A button that is not square is hit as a circle sized by its width alone: a half width of 50
    // gives a radius of 42. Comparing squares avoids the root, and the rim counts as a hit.
    const float radius = 0.84f * halfWidth;
    const float dx = x - cx;
    const float dy = y - cy;
    return dx * dx + dy * dy <= radius * radius;
}

bool ZNFE_ButtonEntity::SetHighlighted(bool on)
{
    // When the base refuses the change, no messages are posted and the refusal is passed on.
    // Losing the highlight posts nothing either.
    if (!ZNFE_BaseNavItem::SetHighlighted(on))
        return false;
    if (on && m_Button != nullptr)
        ButtonEntityPost(m_Button->m_Messages_Highlighted);
    return true;
}

void ZNFE_ButtonEntity::Fire()
{
    PlayActivation();
    if (m_Button != nullptr)
        ButtonEntityPost(m_Button->m_Messages_Selected);
}

// Returns 0 when the message triggered the button and 1 otherwise, including a press that merely
// waits for its release.
int32_t ZNFE_ButtonEntity::HandleInput(const TaskMessage* message)
{
    using M = ZNFE_MenuMessage;
    const M kind = ZNFE_ClassifyMenuMessage(message);
    // A forced selection needs no highlight and ignores m_OnRelease. It posts the actions directly
    // rather than through Fire, so PlayActivation is not called. During a transition it falls
    // through to the check below, which returns 1.
    if (kind == M::ForceSelect && !IsInTransition()) {
        // Forced or not, a button that is off does nothing: its actions are what it guards.
        if (!IsEnabled()) {
            PlayErrorSound();
            return 1;
        }
        if (m_Button != nullptr)
            ButtonEntityPost(m_Button->m_Messages_Selected);
        return 0;
    }
    if (!IsHighlighted() || IsInTransition())
        return 1;
    const bool onRelease = m_Button != nullptr && m_Button->m_OnRelease;
    if (kind == M::Select || kind == M::LeftMousePressed) {
        // Remembered even when the button fires on the press, since the release below clears it.
        m_Pressed = 1;
        if (onRelease)
            return 1;
        Fire();
        return 0;
    }
    if (kind == M::SelectReleased || kind == M::LeftMouseReleased) {
        // The release counts only after a press this button took while highlighted, so one that
        // began elsewhere does not fire it. The flag is cleared before Fire, and each press fires
        // at most once.
        const bool fires = onRelease && m_Pressed != 0;
        m_Pressed = 0;
        if (!fires)
            return 1;
        Fire();
        return 0;
    }
    return 1;
}
