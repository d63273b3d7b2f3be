/*
 * Runs a menu from its opening to its removal on top of the shared item tree. Initialise posts the
 * opening actions and stores the default selection; Update waits until the tree has arrived, then
 * turns the stored name into a focused item and posts the list held back for that moment;
 * SetActive and Shutdown post the closing actions. A selection asked for too early goes through
 * the same stored name and the m_SelectionApplied flag. For frames, GetFrameBox and GetExtents
 * call each other to measure menus nested in menus.
 */
#include "code/brantle/frontend/ZNFE_BaseMenu.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/PopUpService.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_BorderFrames.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The class is checked before the cast, so GetExtents can read null as an item without a position
// or size of its own.
const ZNFE_BaseGfxItemDesc* BaseMenuGfxDescription(ZNFE_BaseItemDesc* descriptor)
{
    if (descriptor == nullptr || !descriptor->GetClass()->IsDerivedFrom(&ZNFE_BaseGfxItemDesc::sClass))
        return nullptr;
    return static_cast<const ZNFE_BaseGfxItemDesc*>(descriptor);
}

// Posts a list unless its first string is the marker and the moment is the other one; the
// marker itself is never posted. True when this was the list's moment.
bool BaseMenuPostMarked(const MFieldArray<XString>& list, const char* marker, int moment)
{
    const uint32_t count = list.GetCount();
    const bool marked = count > 0 && list[0].c_str() != nullptr && std::strcmp(list[0].c_str(), marker) == 0;
    // A list without the marker belongs to moment 0, one with it to moment 1: {"After", "X"} is
    // refused at 0 and posts only X at 1. An empty list counts as unmarked; at 0 it posts nothing
    // but still returns true, so the callers set their sent flag.
    if ((moment == 1) != marked)
        return false;
    const uint32_t first = marked ? 1u : 0u;
    std::vector<XString> actions;
    for (uint32_t i = first; i < count; ++i)
        actions.push_back(list[i]);
    if (!actions.empty())
        (void)ZNFE_PostActionMessages(actions.data(), actions.size());
    return true;
}

} // namespace

bool ZNFE_BaseMenu::IsA(const char* className) const
{
    if (className == nullptr)
        return false;
    // The graphical base is answered by name only, since the class derives straight from
    // ZNFE_BaseItem; a match on that name does not justify a cast.
    if (std::strcmp(className, "ZNFE_BaseMenu") == 0 || std::strcmp(className, "ZNFE_BaseGfxItem") == 0)
        return true;
    return ZNFE_BaseItem::IsA(className);
}

void ZNFE_BaseMenu::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    // A descriptor of another class still reaches the base but leaves m_MenuDescription null. The
    // methods that read it test for this, so such a menu posts no lists and its frame box stays
    // zero.
    const bool isMenu = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_MenuDescription::sClass);
    m_MenuDescription = isMenu ? static_cast<ZNFE_MenuDescription*>(descriptor) : nullptr;
    ZNFE_BaseItem::SetDescription(descriptor);
}

// Needs SetDescription first, and the layer too, because FadeBackdrop reads it. The default
// selection is only stored here; Update sets the focus once the items have arrived.
void ZNFE_BaseMenu::Initialise()
{
    if (m_MenuDescription == nullptr)
        return;
    const auto& before = m_MenuDescription->m_Messages_BeforeMenuDisplayed;
    std::vector<XString> actions;
    for (uint32_t i = 0; i < before.GetCount(); ++i)
        actions.push_back(before[i]);
    if (!actions.empty())
        (void)ZNFE_PostActionMessages(actions.data(), actions.size());
    m_PendingSelection = m_MenuDescription->m_DefaultSelectedItem.c_str();
    FadeBackdrop();
}

void ZNFE_BaseMenu::FadeBackdrop()
{
    // A pop-up dims (or tints) what lies under it by its own colour; an ordinary menu leaves the
    // backdrop alone.
    PopUpService* popUps = PopUpService::GetInstance();
    if (GetLayer() == 0 || popUps == nullptr || m_MenuDescription == nullptr)
        return;
    const Color4ub& c = m_MenuDescription->m_FullScreenColour;
    // Red goes into the lowest byte and alpha into the highest: r 0x10, g 0x20, b 0x30, a 0x80
    // gives 0x80302010.
    popUps->StartFade(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24);
}

ZNFE_FrameBox ZNFE_BaseMenu::GetFrameBox() const
{
    ZNFE_FrameBox box;
    if (m_MenuDescription == nullptr)
        return box;
    const XVector3& margin = m_MenuDescription->m_Scale;
    box.W = margin.x;
    box.H = margin.y;
    if (!m_MenuDescription->m_BorderAutoSize)
        return box;
    ZNFE_Extents rect;
    GetExtents(XVector3{0.0f, 0.0f, 0.0f}, &rect, true);
    if (rect.IsEmpty())
        return box; // nothing to hold: the frame of its scale
    // Half the span plus the margin, about the middle of the span: items from -100 to 300 with a
    // margin of 20 give W = 220 and X = 100, a frame from -120 to 320.
    box.W = (rect.Right - rect.Left) / 2.0f + margin.x;
    box.H = (rect.Top - rect.Bottom) / 2.0f + margin.y;
    box.X = (rect.Right + rect.Left) / 2.0f;
    box.Y = (rect.Top + rect.Bottom) / 2.0f;
    return box;
}

// Lives with the menu's frame, which it sizes: a nested menu with a frame counts as that frame.
void ZNFE_BaseItem::GetExtents(const XVector3& offset, ZNFE_Extents* rect, bool reset) const
{
    if (rect == nullptr)
        return;
    if (reset) {
        *rect = ZNFE_Extents{};
        // Starting at the first child leaves out this item's own box. With it, an auto-sized menu
        // would ask for its own frame while measuring it and recurse without end.
        if (m_FirstChild != nullptr)
            m_FirstChild->GetExtents(XVector3{0.0f, 0.0f, 0.0f}, rect, false);
        return;
    }
    // Siblings in a loop, children by recursion: the tree is at most kZNFE_MaxItemDepth deep.
    for (const ZNFE_BaseItem* item = this; item != nullptr; item = item->m_NextSibling) {
        const ZNFE_BaseGfxItemDesc* d = BaseMenuGfxDescription(item->m_Description.Get());
        if (d == nullptr) {
            // An item without a graphical descriptor adds no box and no shift; its children are
            // measured from the same offset.
            if (item->m_FirstChild != nullptr)
                item->m_FirstChild->GetExtents(offset, rect, false);
            continue;
        }
        const XVector3 centre{offset.x + d->m_Position.x, offset.y + d->m_Position.y, offset.z + d->m_Position.z};
        const auto* menu = dynamic_cast<const ZNFE_BaseMenu*>(item);
        const ZNFE_MenuDescription* menuDescription = menu != nullptr ? menu->GetMenuDescription() : nullptr;
        // Subtracting 1 as unsigned makes one comparison do for both ends: type 0 wraps to the
        // largest value and fails, while 1 to kZNFE_BorderTypeCount - 1 pass.
        const bool framed =
            menuDescription != nullptr && uint32_t(menuDescription->m_BorderType) - 1u < kZNFE_BorderTypeCount - 1u;
        ZNFE_FrameBox box{std::fabs(d->m_Scale.x), std::fabs(d->m_Scale.y), 0.0f, 0.0f};
        if (framed) {
            // An auto-sized nested menu measures its own children in its own space, so each round
            // goes a level deeper and ends. A negative Scale could make the half extents negative
            // and swap the edges, hence fabs.
            box = menu->GetFrameBox();
            box.W = std::fabs(box.W);
            box.H = std::fabs(box.H);
        }
        const float x = centre.x + box.X;
        const float y = centre.y + box.Y;
        rect->Right = std::max(rect->Right, x + box.W);
        rect->Top = std::max(rect->Top, y + box.H);
        rect->Left = std::min(rect->Left, x - box.W);
        rect->Bottom = std::min(rect->Bottom, y - box.H);
        // A framed menu's children are skipped because its frame stands for them. Other children
        // are placed from this item's centre; its Scale does not affect them.
        if (!framed && item->m_FirstChild != nullptr)
            item->m_FirstChild->GetExtents(centre, rect, false);
    }
}

void ZNFE_BaseMenu::Shutdown()
{
    PostGoingAway(0);
}

void ZNFE_BaseMenu::Update(uint32_t time)
{
    ZNFE_BaseItem::Update(time);
    if (m_SelectionApplied != 0 || !HasArrived())
        return;
    // Set before the lookup, so a name that cannot be resolved or found is not tried again on
    // later updates; SelectItemByName clears it to ask for another round.
    m_SelectionApplied = 1;
    // From here on the menu takes the player's keys; the drive tests wait for this line.
    if (m_MenuDescription != nullptr)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "Menu " << m_MenuDescription->m_ItemName.c_str() << " takes input\n";
    std::string name;
    if (!m_PendingSelection.empty() && ResolveName(m_PendingSelection.c_str(), &name)) {
        ZNFE_BaseItem* item = FindItem(name.c_str());
        if (item != nullptr) {
            if (HasArrived())
                (void)SetFocus(item);
            else
                m_SelectionApplied = 0;
        }
    }
    PostAfterDisplayed(1);
}

bool ZNFE_BaseMenu::ResolveName(const char* name, std::string* resolved) const
{
    if (name == nullptr)
        return false;
    if (name[0] != '+') {
        *resolved = name;
        return true;
    }
    DataResourceKind kind = kDRK_Undefined;
    const char* text = nullptr;
    // A missing value, another kind of value and an empty string all fail alike, and the output is
    // left untouched.
    if (ZNGetDataType(name + 1, &kind) != S_OK || kind != kDRK_String || ZNGetDataString(name + 1, &text) != S_OK ||
        text == nullptr || text[0] == '\0')
        return false;
    *resolved = text;
    return true;
}

void ZNFE_BaseMenu::NotifyParent(ZNFE_BaseItem* item)
{
    if (GetParent() != nullptr) {
        GetParent()->NotifyParent(item);
        return;
    }
    // Only the root gets here. m_Focus is a plain pointer, so it must be dropped before the item
    // it points to goes away.
    if (item != nullptr && item == m_Focus)
        m_Focus = nullptr;
}

void ZNFE_SetInterestPosition(const XVector3& position)
{
    // While a pop-up is open the point stays on the item focused below it.
    if (FrontEndService::GetCurrentPopUpLayer() != 0)
        return;
    XVector3 shown{};
    if (ZefSucceeded(ZNGetDataVector("ZNFE.InterestPosition", &shown)) && shown.x == position.x &&
        shown.y == position.y && shown.z == position.z)
        return;                                               // unchanged: its readers' hooks are not run again
    (void)ZNSetDataVector("ZNFE.InterestPosition", position); // data without the value has no one to tell
}

bool ZNFE_BaseMenu::SetFocus(ZNFE_BaseItem* item)
{
    if (item != nullptr && !item->IsA("ZNFE_BaseNavItem"))
        return false;
    // The old highlight goes off before the new one comes on, even for the same item; otherwise
    // SetHighlighted(true) would find its flag unchanged and not play the highlight sound again. A
    // refused item has returned above and leaves the old focus alone.
    if (m_Focus != nullptr && m_Focus->IsA("ZNFE_BaseNavItem"))
        (void)static_cast<ZNFE_BaseNavItem*>(m_Focus)->SetHighlighted(false);
    m_Focus = item;
    if (item == nullptr)
        return true;
    (void)static_cast<ZNFE_BaseNavItem*>(item)->SetHighlighted(true);
    ZNFE_SetInterestPosition(ZNFE_PlaceItem(item).At);
    // The drive tests press the next key once the focus they expect is logged.
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "Menu " << GetItemName() << " focuses " << item->GetItemName() << "\n";
    return true;
}

bool ZNFE_BaseMenu::SelectItemByName(const char* name, bool force)
{
    if (!force && (name == nullptr || name[0] == '\0'))
        return false;
    std::string resolved;
    if (name != nullptr && name[0] != '\0' && !ResolveName(name, &resolved))
        return false;
    ZNFE_BaseItem* item = FindItem(resolved.c_str());
    if (!force && item == nullptr)
        return false;
    if (HasArrived())
        return SetFocus(item);
    // Clearing the flag makes Update apply the name on arrival. The name is kept as given, so a
    // leading '+' is looked up again then and follows a value changed in between.
    m_SelectionApplied = 0;
    m_PendingSelection = name != nullptr ? name : "";
    return false;
}

void ZNFE_BaseMenu::SetShown(bool on)
{
    const uint8_t value = on ? 1 : 0;
    // Asking for the present state does nothing, so the backdrop fade starts only on a real change
    // from hidden to shown.
    if (value == m_Shown)
        return;
    m_Shown = value;
    if (on) {
        FadeBackdrop();
        OnShownAgain();
    }
}

void ZNFE_BaseMenu::PostAfterDisplayed(int moment)
{
    if (m_AfterDisplayedSent != 0 || m_MenuDescription == nullptr)
        return;
    // The flag is set only when the moment was the list's own; a refused call leaves the list to
    // be posted at its other moment.
    if (BaseMenuPostMarked(m_MenuDescription->m_Messages_AfterMenuDisplayed, "After", moment))
        m_AfterDisplayedSent = 1;
}

void ZNFE_BaseMenu::PostGoingAway(int moment)
{
    if (m_GoingAwaySent != 0 || m_MenuDescription == nullptr)
        return;
    if (BaseMenuPostMarked(m_MenuDescription->m_Messages_MenuGoingAway, "Before", moment))
        m_GoingAwaySent = 1;
}

void ZNFE_BaseMenu::SetActive(bool closeNow, bool alsoFollowingSiblings)
{
    PostGoingAway(1);
    // Keeps Update from giving focus to, or logging input for, a menu that is closing before it
    // ever arrived.
    m_SelectionApplied = 1;
    m_Focus = nullptr;
    // A hidden menu has no transition to show: it goes at once. A menu's following siblings always
    // go with it.
    (void)alsoFollowingSiblings;
    ZNFE_BaseItem::SetActive(closeNow || m_Shown == 0, true);
}
