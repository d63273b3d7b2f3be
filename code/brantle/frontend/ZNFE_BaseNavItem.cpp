/*
 * Keeps a navigable item's highlighted and activated flags and turns their changes into the clips
 * and sounds its descriptor names. A menu's SetFocus drives SetHighlighted, and an item that
 * leaves while highlighted reports upwards so that the focus can be dropped. KeepHighlight matches
 * the looping clip to the flag as pop-up layers come and go.
 */
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"

#include "code/brantle/data/access/ZNShortSounds.h"

#include <cstring>

namespace {
// The sound a navigable item's descriptor names for highlight or activation; none for other items.
const char* ZNFE_NavItemSound(ZNFE_BaseItemDesc* descriptor, bool activation)
{
    if (descriptor == nullptr || !descriptor->GetClass()->IsDerivedFrom(&ZNFE_BaseInputItemDesc::sClass))
        return "";
    const auto* input = static_cast<const ZNFE_BaseInputItemDesc*>(descriptor);
    return ZNFE_ControlAudioSound(uint32_t(activation ? input->m_Audio_Activated : input->m_Audio_Highlighted));
}
// The clip a navigable item's descriptor names for highlight or activation; none for other items.
uint32_t ZNFE_NavItemClip(ZNFE_BaseItemDesc* descriptor, bool activation)
{
    if (descriptor == nullptr || !descriptor->GetClass()->IsDerivedFrom(&ZNFE_BaseInputItemDesc::sClass))
        return 0;
    const auto* input = static_cast<const ZNFE_BaseInputItemDesc*>(descriptor);
    return uint32_t(activation ? input->m_Anim_Activated : input->m_Anim_Highlighted);
}
} // namespace

bool ZNFE_BaseNavItem::IsA(const char* className) const
{
    if (className == nullptr)
        return false;
    // The graphical base has no class of its own here: every navigable item is graphical.
    if (std::strcmp(className, "ZNFE_BaseNavItem") == 0 || std::strcmp(className, "ZNFE_BaseGfxItem") == 0)
        return true;
    return ZNFE_BaseItem::IsA(className);
}

void ZNFE_BaseNavItem::SetActive(bool closeNow, bool alsoFollowingSiblings)
{
    // The notice must come before the base call, which may unlink the item and hand it to
    // OnRemoved at once, while a menu could still hold it as its focus.
    if (IsHighlighted())
        NotifyParent(this);
    ZNFE_BaseItem::SetActive(closeNow, alsoFollowingSiblings);
}

bool ZNFE_BaseNavItem::SetHighlighted(bool on)
{
    const uint8_t value = on ? 1 : 0;
    // An unchanged state returns false and plays nothing, so repeated calls do not restart the
    // clip or sound.
    if (value == m_Highlighted)
        return false;
    m_Highlighted = value;
    if (on)
        PlayHighlight();
    else
        StopHighlight();
    return true;
}

bool ZNFE_BaseNavItem::SetActivated(bool on)
{
    const uint8_t value = on ? 1 : 0;
    if (value == m_Activated)
        return false;
    m_Activated = value;
    // Switching off only resets the flag and leaves the clip running; without that reset the next
    // activation would be ignored.
    if (on)
        PlayActivation();
    return true;
}

void ZNFE_BaseNavItem::PlayHighlight()
{
    // A clip already running, such as the incoming transition, is left alone and only the sound
    // plays; KeepHighlight can start the loop once that clip is over.
    if (!GetTransition().IsPlaying())
        PlayClip(ZNFE_NavItemClip(GetDescription(), false), true);
    ZNPlayShortSound(ZNFE_NavItemSound(GetDescription(), false));
}

void ZNFE_BaseNavItem::StopHighlight()
{
    StopClip();
}

void ZNFE_BaseNavItem::PlayActivation()
{
    // Unlike the highlight, this does not wait for a running clip. It plays once, after which
    // KeepHighlight can bring the highlight loop back.
    PlayClip(ZNFE_NavItemClip(GetDescription(), true), false);
    ZNPlayShortSound(ZNFE_NavItemSound(GetDescription(), true));
}

void ZNFE_BaseNavItem::KeepHighlight()
{
    const ZNFE_ItemTransition& clip = GetTransition();
    // Under a higher pop-up layer the clip stops but the highlighted flag stays, so the second
    // branch can restart the loop, without its sound, when the layer is on top again. Transitions
    // and closing items are left alone.
    if (clip.IsPlaying() && !clip.IsTransition() && !IsOnTopLayer() && !IsClosing())
        StopClip();
    else if (!clip.IsPlaying() && IsHighlighted() && IsOnTopLayer() && !IsClosing())
        PlayClip(ZNFE_NavItemClip(GetDescription(), false), true);
}

void ZNFE_BaseNavItem::PlayErrorSound()
{
    ZNPlayShortSound("A.Error");
}

const char* ZNFE_BaseNavItem::GetNeighbour(ZNFE_NavDirection direction) const
{
    ZNFE_BaseItemDesc* descriptor = GetDescription();
    if (descriptor == nullptr || !descriptor->GetClass()->IsDerivedFrom(&ZNFE_BaseInputItemDesc::sClass))
        return "";
    const auto* input = static_cast<const ZNFE_BaseInputItemDesc*>(descriptor);
    const XString* name = nullptr;
    switch (direction) {
    case ZNFE_NavDirection::Left:
        name = &input->m_Navigate_Left;
        break;
    case ZNFE_NavDirection::Right:
        name = &input->m_Navigate_Right;
        break;
    case ZNFE_NavDirection::Up:
        name = &input->m_Navigate_Up;
        break;
    case ZNFE_NavDirection::Down:
        name = &input->m_Navigate_Down;
        break;
    }
    // The text belongs to the descriptor, so callers should not keep the pointer beyond it. An
    // unset name gives an empty string, not null.
    return name != nullptr && name->c_str() != nullptr ? name->c_str() : "";
}
