/*
 * Implements the shared behaviour of menu items: a tree linked by parent, first child and sibling
 * pointers, built from descriptors, bound to data values and taken down again. Creation runs from
 * CreateChildren through CreateChild and the factory to AddChild, which passes layer and depth
 * down. Data hooks re-read their bound value and set the enabled state or controller, or play a
 * clip or sound. Closing starts in SetActive; an item with an outgoing clip or remaining children
 * lingers until AdvanceTransition finds both done and removes it. Clips are timed by the clock
 * last given to StartIncoming or AdvanceTransition.
 */
#include "code/brantle/frontend/ZNFE_BaseItem.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNShortSounds.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_ItemClassTable.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/text/XString.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

int32_t BaseItemPopUpDepth()
{
    return int32_t(FrontEndService::GetCurrentPopUpLayer());
}

// A string binding enables when the text has at least three non-blank characters and does not
// begin with a blank.
bool BaseItemTextEnables(const char* text)
{
    if (text == nullptr || text[0] == ' ')
        return false;
    // Only the space counts as blank, and the characters need not be adjacent: "a bc" enables,
    // "no" does not.
    size_t letters = 0;
    for (; *text != '\0'; ++text)
        letters += *text != ' ' ? 1u : 0u;
    return letters >= 3;
}

// Null means the item has no graphic description; callers then treat it as having no clips, no
// sounds and no layer offset.
const ZNFE_BaseGfxItemDesc* BaseItemGfxDescription(ZNFE_BaseItemDesc* descriptor)
{
    if (descriptor == nullptr || !descriptor->GetClass()->IsDerivedFrom(&ZNFE_BaseGfxItemDesc::sClass))
        return nullptr;
    return static_cast<const ZNFE_BaseGfxItemDesc*>(descriptor);
}

void BaseItemLogClip(const ZNFE_BaseItem& item, const char* moment, uint32_t clip)
{
    std::string line = std::string("FE item ") + item.GetItemName() + " " + moment;
    if (clip != 0)
        line += std::string(" (") + ZNFE_ControlAnimClip(clip) + ")";
    line += "\n";
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

} // namespace

ZNFE_BaseItem::~ZNFE_BaseItem() = default;

// Drops a sound still waiting from an earlier call, then plays the new one at once or, while the
// clip is still in its delay, holds it for AdvanceTransition. The clip must therefore be started
// before this is called.
void ZNFE_BaseItem::StartSound(const char* name)
{
    m_WaitingSound = "";
    if (name == nullptr || name[0] == '\0')
        return;
    if (m_Transition.IsPlaying() && !m_Transition.IsActive())
        m_WaitingSound = name;
    else
        ZNPlayShortSound(name);
}

void ZNFE_BaseItem::StartIncoming(uint32_t nowMs)
{
    // Stored before the early returns, because PlayClip and StartOutgoing time their clips from
    // this clock.
    m_ClockMs = nowMs;
    const ZNFE_BaseGfxItemDesc* d = BaseItemGfxDescription(m_Description.Get());
    if (d == nullptr)
        return;
    // A menu built again in place ("FE.ResetMenu") shows at once, without coming in.
    if (FrontEndService::GetIncomingAnimSelector() == -1)
        return;
    const uint32_t clip = uint32_t(d->m_Anim_Incoming);
    if (ZNFE_ClipSteps(clip) != 0) {
        m_Transition.Play(clip, d->m_Delay_Incoming, true, false, nowMs);
        m_Transition.SetParked(true);
        BaseItemLogClip(*this, "comes in", clip);
    }
    // An incoming sound plays even when the incoming clip has no steps; the outgoing one plays
    // only along with a clip.
    StartSound(ZNFE_ControlAudioSound(uint32_t(d->m_Audio_Incoming)));
}

// Returns true only when an outgoing clip has been started, which tells SetActive to keep the item
// until the clip ends. Without a clip, whatever is still running is stopped.
bool ZNFE_BaseItem::StartOutgoing()
{
    const ZNFE_BaseGfxItemDesc* d = BaseItemGfxDescription(m_Description.Get());
    if (d == nullptr)
        return false;
    const uint32_t clip = uint32_t(d->m_Anim_Outgoing);
    if (ZNFE_ClipSteps(clip) == 0) {
        m_Transition.Stop();
        return false;
    }
    m_Transition.Play(clip, d->m_Delay_Outgoing, true, false, m_ClockMs);
    BaseItemLogClip(*this, "goes out", clip);
    StartSound(ZNFE_ControlAudioSound(uint32_t(d->m_Audio_Outgoing)));
    return true;
}

// Ordinary clips give way to incoming and outgoing transitions, and a closing item takes none, so
// its removal is not held up by a new clip.
void ZNFE_BaseItem::PlayClip(uint32_t clip, bool loop)
{
    if (m_Transition.IsTransition() || m_Closing != 0)
        return;
    m_Transition.Play(clip, 0, false, loop, m_ClockMs);
}

void ZNFE_BaseItem::StopClip()
{
    if (!m_Transition.IsTransition())
        m_Transition.Stop();
}

void ZNFE_BaseItem::AdvanceTransition(uint32_t nowMs)
{
    m_ClockMs = nowMs;
    const bool wasTransition = m_Transition.IsTransition();
    // The held sound is released in the step where Advance returns true, and cleared so that it
    // plays once.
    if (m_Transition.Advance(nowMs) && m_WaitingSound[0] != '\0') {
        ZNPlayShortSound(m_WaitingSound);
        m_WaitingSound = "";
    }
    if (wasTransition && !m_Transition.IsPlaying() && m_Closing == 0)
        BaseItemLogClip(*this, "has come in", 0);
    // Removal waits for the children as well as for the item's own clip. Each child unlinks itself
    // when it is removed, so m_FirstChild becomes null once the last has gone, and a parent is
    // never removed here before its children.
    if (m_Lingering != 0 && !m_Transition.IsPlaying() && m_FirstChild == nullptr) {
        Remove();
    }
}

void ZNFE_BaseItem::Update(uint32_t)
{
    m_AwaitingFirstUpdate = 0;
    if (m_SeenLayer != BaseItemPopUpDepth())
        OnLayerChanged();
}

void ZNFE_BaseItem::OnLayerChanged()
{
    // Update compares this value with the current pop-up depth; without the store it would call
    // here again on every update.
    m_SeenLayer = BaseItemPopUpDepth();
}

int32_t ZNFE_BaseItem::HandleInput(const TaskMessage*)
{
    return 1;
}

// The base item has no area, so it is never hit.
bool ZNFE_BaseItem::HitTest(float, float) const
{
    return false;
}

bool ZNFE_BaseItem::IsSelectable() const
{
    // Items of a menu below an open pop-up stay enabled but cannot be selected until their layer
    // is on top again.
    return IsEnabled() && IsOnTopLayer();
}

void ZNFE_BaseItem::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    m_Description = descriptor;
}

bool ZNFE_BaseItem::IsA(const char* className) const
{
    return className != nullptr && std::strcmp(className, "ZNFE_BaseItem") == 0;
}

// Hands the item up unchanged from parent to parent; at a root with this version the notice simply
// ends.
void ZNFE_BaseItem::NotifyParent(ZNFE_BaseItem* item)
{
    if (m_Parent != nullptr)
        m_Parent->NotifyParent(item);
}

void ZNFE_BaseItem::SetEnabled(bool on)
{
    // An inverted binding swaps the result: with m_EnableInverted set, true stores 0 and false
    // stores 1. Callers pass the plain value and must not invert it themselves.
    const uint8_t value = (on != (m_EnableInverted != 0)) ? 1 : 0;
    if (value != m_Enabled)
        m_Enabled = value;
}

void ZNFE_BaseItem::BindData()
{
    if (m_Description == nullptr)
        return;
    const char* enable = m_Description->m_EnableId.c_str();
    if (enable != nullptr && enable[0] != '\0') {
        // The flag has to be set before the first SetEnabled below. With "!false" the mark is
        // stripped, SetEnabled(false) is called, and the inversion leaves the item enabled.
        if (enable[0] == '!') {
            m_EnableInverted = 1;
            ++enable;
        }
        if (std::strcmp(enable, "false") == 0) {
            // The hook is for later changes, so the present value is evaluated once by hand. A
            // name that finds no data leaves the enabled state as it was.
            SetEnabled(false);
        } else if (enable[0] != '\0' && ZNGetDataResource(enable, &m_EnableValue) == S_OK) {
            (void)ZNRegisterDataUpdateHook(enable, &ZNFE_BaseItem::OnEnableChanged, reinterpret_cast<uintptr_t>(this),
                                           &m_EnableHook);
            EvaluateEnable();
        }
    }
    const char* controller = m_Description->m_ControllerId.c_str();
    if (controller != nullptr && controller[0] != '\0') {
        // A leading digit makes this a fixed controller number; otherwise the text names a data
        // value that is followed through a hook.
        if (controller[0] >= '0' && controller[0] <= '9') {
            int32_t value = 0;
            // Leading digits only; a long run is held rather than overflowed.
            for (; *controller >= '0' && *controller <= '9'; ++controller)
                value = value < 100000000 ? value * 10 + (*controller - '0') : value;
            m_ControllerId = value;
        } else if (ZNGetDataResource(controller, &m_ControllerValue) == S_OK) {
            (void)ZNRegisterDataUpdateHook(controller, &ZNFE_BaseItem::OnControllerChanged,
                                           reinterpret_cast<uintptr_t>(this), &m_ControllerHook);
            EvaluateController();
        }
    }
    BindSpots();
}

// The spot values: a change to a clip's name replays that clip, a change to a sound's name plays
// that sound; an empty name plays nothing, and a name that is neither is left.
void ZNFE_BaseItem::BindSpots()
{
    const ZNFE_BaseGfxItemDesc* d = BaseItemGfxDescription(m_Description.Get());
    if (d == nullptr)
        return;
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    const char* clip = d->m_Anim_Spot.c_str();
    if (clip != nullptr && clip[0] != '\0' && ZNGetDataResource(clip, &m_SpotClipValue) == S_OK)
        (void)ZNRegisterDataUpdateHook(clip, &ZNFE_BaseItem::OnSpotClip, self, &m_SpotClipHook);
    const char* sound = d->m_Audio_Spot.c_str();
    if (sound != nullptr && sound[0] != '\0' && ZNGetDataResource(sound, &m_SpotSoundValue) == S_OK)
        (void)ZNRegisterDataUpdateHook(sound, &ZNFE_BaseItem::OnSpotSound, self, &m_SpotSoundHook);
}

namespace {

std::string BaseItemSpotText(XDataResource* value)
{
    // A missing value or one of another kind gives an empty text, which both spot hooks take as
    // nothing to play.
    if (value == nullptr || value->GetKind() != kDRK_String)
        return std::string();
    const auto* text = static_cast<const XString*>(value->GetValuePtr());
    return text != nullptr && text->c_str() != nullptr ? text->c_str() : "";
}

} // namespace

int32_t ZNFE_BaseItem::OnSpotClip(XDataResource* resource, uintptr_t user)
{
    auto* item = reinterpret_cast<ZNFE_BaseItem*>(user);
    // A hook call without a resource falls back to the value the item has held since binding.
    const std::string name = BaseItemSpotText(resource != nullptr ? resource : item->m_SpotClipValue.Get());
    if (name.empty())
        return 0;
    // Clip numbers start at 1 for this search. It ends at the first number without a name, and the
    // limit of 256 bounds it if there is no such end.
    for (uint32_t clip = 1; clip < 256; ++clip) {
        const char* known = ZNFE_ControlAnimClip(clip);
        if (known == nullptr || known[0] == '\0')
            break;
        if (name == known) {
            // The clip starts again even while it runs; a transition is never cut short.
            item->StopClip();
            // The running clip was stopped just above so that the same clip starts over. PlayClip
            // still refuses during a transition or while the item closes.
            item->PlayClip(clip, false);
            BaseItemLogClip(*item, "spots", clip);
            return 0;
        }
    }
    ZefReportErrorF("ERROR: Could not find anim '%.*s'\n", kZefReportEchoMax, name.c_str());
    return 0;
}

int32_t ZNFE_BaseItem::OnSpotSound(XDataResource* resource, uintptr_t user)
{
    auto* item = reinterpret_cast<ZNFE_BaseItem*>(user);
    const std::string name = BaseItemSpotText(resource != nullptr ? resource : item->m_SpotSoundValue.Get());
    if (!name.empty())
        ZNPlayShortSound(name.c_str());
    return 0;
}

// Whole numbers enable when they are not 0 and strings by the three-character rule. A value of any
// other kind leaves the current state alone.
void ZNFE_BaseItem::EvaluateEnable()
{
    if (m_EnableValue == nullptr)
        return;
    switch (m_EnableValue->GetKind()) {
    case kDRK_Int32:
    case kDRK_Uint32:
        SetEnabled(m_EnableValue->GetInt() != 0);
        break;
    case kDRK_String: {
        const auto* text = static_cast<const XString*>(m_EnableValue->GetValuePtr());
        SetEnabled(text != nullptr && BaseItemTextEnables(text->c_str()));
        break;
    }
    default:
        break;
    }
}

void ZNFE_BaseItem::EvaluateController()
{
    if (m_ControllerValue == nullptr)
        return;
    const DataResourceKind kind = m_ControllerValue->GetKind();
    // Only whole-number values are taken; with any other kind the item keeps its previous
    // controller.
    if (kind == kDRK_Int32 || kind == kDRK_Uint32)
        m_ControllerId = m_ControllerValue->GetInt();
}

int32_t ZNFE_BaseItem::OnEnableChanged(XDataResource*, uintptr_t user)
{
    // The user value is the item pointer given at registration, so the hook must not outlive the
    // item. The item re-reads its own held value, which is why the resource argument is not
    // needed.
    reinterpret_cast<ZNFE_BaseItem*>(user)->EvaluateEnable();
    return 0;
}

int32_t ZNFE_BaseItem::OnControllerChanged(XDataResource*, uintptr_t user)
{
    reinterpret_cast<ZNFE_BaseItem*>(user)->EvaluateController();
    return 0;
}

// Compares descriptor addresses, not names, and begins with this item itself. This stops
// descriptors that contain each other from being built without end, while the same descriptor may
// still appear twice as a sibling.
bool ZNFE_BaseItem::IsInAncestors(const ZNFE_BaseItemDesc* descriptor) const
{
    for (const ZNFE_BaseItem* item = this; item != nullptr; item = item->m_Parent)
        if (item->m_Description.Get() == descriptor)
            return true;
    return false;
}

// Counts the parents above the item, so a root has depth 0 and its children depth 1.
int32_t ZNFE_BaseItem::TreeDepth() const
{
    int32_t depth = 0;
    for (const ZNFE_BaseItem* item = m_Parent; item != nullptr; item = item->m_Parent)
        ++depth;
    return depth;
}

// Returns how many children the descriptor lists, not how many were built: children that are left
// out still count.
uint32_t ZNFE_BaseItem::CreateChildren(ZNFE_ItemFactory& factory)
{
    if (m_Description == nullptr)
        return 0;
    const auto& list = m_Description->m_ChildrenItems;
    const uint32_t count = list.GetCount();
    if (count == 0)
        return 0;
    const char* name = GetItemName();
    // The test is on the depth the children would get. Each level of the tree also nests calls in
    // searching and closing, so this limit bounds those too.
    if (TreeDepth() + 1 >= kZNFE_MaxItemDepth) {
        ZefReportErrorF("ERROR: Menu item '%.*s' is nested too deep; its children are left out\n", kZefReportEchoMax,
                        name);
        return count;
    }
    if (count > kZNFE_MaxChildItems)
        ZefReportErrorF("ERROR: Menu item '%.*s' has %u children; only the first %u are built\n", kZefReportEchoMax,
                        name, count, kZNFE_MaxChildItems);
    const uint32_t built = count < kZNFE_MaxChildItems ? count : kZNFE_MaxChildItems;
    for (uint32_t i = 0; i < built; ++i)
        CreateChild(factory, list[i], i);
    return count;
}

// Builds a single child from a named data record. The result is 0 when there is no item descriptor
// of that name and 1 when there is, even if the child is then left out.
uint32_t ZNFE_BaseItem::CreateChildren(ZNFE_ItemFactory& factory, const char* dataName)
{
    if (dataName == nullptr || dataName[0] == '\0')
        return 0;
    XContainer* record = nullptr;
    if (ZNGetDataContainer(dataName, &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_BaseItemDesc::sClass))
        return 0;
    if (TreeDepth() + 1 >= kZNFE_MaxItemDepth) {
        ZefReportErrorF("ERROR: Menu item '%.*s' is nested too deep; its children are left out\n", kZefReportEchoMax,
                        GetItemName());
        return 1;
    }
    // The record is lent: the child's descriptor reference keeps it.
    ZefPtr<ZNFE_BaseItemDesc> child(static_cast<ZNFE_BaseItemDesc*>(record));
    CreateChild(factory, child.Get(), 0);
    return 1;
}

// Each check that fails leaves out only this child, so its siblings are still built. The ancestor
// check comes before the factory is called, since creation is what would carry a cycle further
// down.
void ZNFE_BaseItem::CreateChild(ZNFE_ItemFactory& factory, ZNFE_BaseItemDesc* child, uint32_t index)
{
    const char* name = GetItemName();
    if (child == nullptr) {
        ZefReportErrorF("ERROR: Menu item '%.*s' has a missing child %u; left out\n", kZefReportEchoMax, name, index);
        return;
    }
    if (IsInAncestors(child)) {
        ZefReportErrorF("ERROR: Menu item '%.*s' holds its own ancestor '%.*s' as a child; left out\n",
                        kZefReportEchoMax, name, kZefReportEchoMax, child->m_ItemName.c_str());
        return;
    }
    // The item count and the "already reported" mark are kept in the root, so the limit covers the
    // whole tree and a full tree is logged once rather than for each child left out.
    ZNFE_BaseItem* root = this;
    while (root->m_Parent != nullptr)
        root = root->m_Parent;
    if (root->m_TreeItems >= kZNFE_MaxTreeItems) {
        if (root->m_TreeFullReported == 0)
            ZefReportErrorF("ERROR: Menu '%.*s' holds more than %u items; the rest are left out\n", kZefReportEchoMax,
                            root->GetItemName(), kZNFE_MaxTreeItems);
        root->m_TreeFullReported = 1;
        return;
    }
    const ZNFE_ItemClassRow* row = ZNFE_FindItemClass(child);
    if (row == nullptr) {
        ZefReportErrorF("ERROR: Menu item '%.*s' has a child of class %s that is no item; left out\n",
                        kZefReportEchoMax, name, child->GetClass()->GetName());
        return;
    }
    ZNFE_BaseItem* item = factory.CreateItem(child, row->EntityClass);
    if (item == nullptr)
        return;
    AddChild(item);
    // Counted only after the factory has delivered an item, so failed children use up none of the
    // limit.
    ++root->m_TreeItems;
}

// Appends at the end, which keeps the siblings in descriptor order. The child must come without
// links of its own, as an old next pointer would not be cleared.
void ZNFE_BaseItem::AddChild(ZNFE_BaseItem* child)
{
    if (child == nullptr)
        return;
    if (m_FirstChild == nullptr) {
        m_FirstChild = child;
    } else {
        ZNFE_BaseItem* last = m_FirstChild;
        while (last->m_NextSibling != nullptr)
            last = last->m_NextSibling;
        child->m_PreviousSibling = last;
        last->m_NextSibling = child;
    }
    child->m_Parent = this;
    child->m_Layer = m_Layer;
    child->m_SeenLayer = m_Layer;
    // A descriptor's layer offset draws the item (and what it holds) that many bins further in.
    const ZNFE_BaseGfxItemDesc* d = BaseItemGfxDescription(child->m_Description.Get());
    // Depth adds up down the tree: a parent at 4 and an offset of 2 give 6, and the child's own
    // children start from 6. It is computed once, so the parent's depth and layer must be right
    // before children are added.
    child->m_Depth = m_Depth + (d != nullptr ? d->m_LayerOffset : 0);
}

// Closes the gap in the row; when the item was first, the parent's m_FirstChild moves on to the
// next sibling. The item's own pointers are left as they are.
void ZNFE_BaseItem::Unlink()
{
    if (m_PreviousSibling != nullptr)
        m_PreviousSibling->m_NextSibling = m_NextSibling;
    else if (m_Parent != nullptr && m_Parent->m_FirstChild == this)
        m_Parent->m_FirstChild = m_NextSibling;
    if (m_NextSibling != nullptr)
        m_NextSibling->m_PreviousSibling = m_PreviousSibling;
}

// Closes the item and its subtree, children first. With closeNow everything goes at once;
// otherwise outgoing clips may run and the item lingers. Lingering items ignore a further ordinary
// close but are cut short by closeNow, and removed ones are skipped.
void ZNFE_BaseItem::SetActive(bool closeNow, bool alsoFollowingSiblings)
{
    // Siblings in a loop, so a long row does not nest calls; children nest as deep as the tree.
    ZNFE_BaseItem* next = m_NextSibling;
    if (m_Removed == 0 && m_Lingering == 0) {
        if (m_FirstChild != nullptr)
            m_FirstChild->SetActive(closeNow, true);
        // Read before SetClosing changes it, so that a second close does not start the outgoing
        // clip again.
        const bool wasClosing = m_Closing != 0;
        SetClosing();
        // An item told to go again while it goes keeps going as it was.
        const bool outgoing = !closeNow && !wasClosing && StartOutgoing();
        // Even without a clip of its own, an item stays while children remain, so that their
        // outgoing clips can finish under it.
        if (outgoing || (!closeNow && m_FirstChild != nullptr)) {
            m_Lingering = 1;
        } else {
            m_Transition.Stop();
            Remove();
        }
    } else if (closeNow && m_Lingering != 0) {
        if (m_FirstChild != nullptr)
            m_FirstChild->SetActive(true, true);
        m_Transition.Stop();
        Remove();
    }
    if (!alsoFollowingSiblings)
        return;
    while (next != nullptr) {
        // The follower is read before the call because closing may unlink the item and run
        // OnRemoved.
        ZNFE_BaseItem* after = next->m_NextSibling;
        next->SetActive(closeNow, false);
        next = after;
    }
}

void ZNFE_BaseItem::Remove()
{
    // Clearing the lingering mark keeps AdvanceTransition from removing the item twice, and the
    // removed mark makes SetActive pass it by. OnRemoved comes last, when the row no longer leads
    // to the item.
    m_Lingering = 0;
    m_Removed = 1;
    Unlink();
    OnRemoved();
}

const char* ZNFE_BaseItem::GetItemName() const
{
    const char* name = m_Description != nullptr ? m_Description->m_ItemName.c_str() : nullptr;
    return name != nullptr ? name : "";
}

// The recursion "the item, its next sibling, its first child" walks a row of siblings first and
// then their subtrees from the last sibling back; the row is walked in a loop so a long row does
// not nest calls.
ZNFE_BaseItem* ZNFE_BaseItem::FindItem(const char* name)
{
    // Items without a name report "", so an empty search name would match the first of them.
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    std::vector<ZNFE_BaseItem*> row;
    for (ZNFE_BaseItem* item = this; item != nullptr; item = item->m_NextSibling) {
        // A closing item is not returned itself, so a new item of the same name can be found while
        // the old one leaves. Its children are still searched.
        if (!item->IsClosing() && std::strcmp(item->GetItemName(), name) == 0)
            return item;
        row.push_back(item);
    }
    // With siblings A and B that each hold a child "X", the one under B is found.
    for (auto it = row.rbegin(); it != row.rend(); ++it)
        if ((*it)->m_FirstChild != nullptr)
            if (ZNFE_BaseItem* found = (*it)->m_FirstChild->FindItem(name))
                return found;
    return nullptr;
}

ZNFE_BaseItem* ZNFE_BaseItem::FindItemAt(float x, float y)
{
    std::vector<ZNFE_BaseItem*> row;
    for (ZNFE_BaseItem* item = this; item != nullptr; item = item->m_NextSibling) {
        // The base IsA answers only to its own name, so plain items are passed over. Text boxes
        // are navigation items that the pointer skips, unless they can be edited.
        if (item->IsA("ZNFE_BaseNavItem")) {
            const bool textBox = item->IsA("ZNFE_TextBoxEntity");
            if ((!textBox || item->IsA("ZNFE_TextEditBoxEntity")) && item->HitTest(x, y))
                return item;
        }
        row.push_back(item);
    }
    for (auto it = row.rbegin(); it != row.rend(); ++it)
        if ((*it)->m_FirstChild != nullptr)
            if (ZNFE_BaseItem* found = (*it)->m_FirstChild->FindItemAt(x, y))
                return found;
    return nullptr;
}

// Covers this item, its later siblings and all their subtrees; one item for which IsShown holds
// makes the answer false.
bool ZNFE_BaseItem::HasArrived() const
{
    for (const ZNFE_BaseItem* item = this; item != nullptr; item = item->m_NextSibling)
        if (item->IsShown())
            return false;
    // Subtrees from the last sibling back, as the recursion orders them; the answer is the same.
    for (const ZNFE_BaseItem* item = this; item != nullptr; item = item->m_NextSibling)
        if (item->m_FirstChild != nullptr && !item->m_FirstChild->HasArrived())
            return false;
    return true;
}

bool ZNFE_BaseItem::HasSubtreeArrived() const
{
    // The item's own siblings are left out here, unlike in HasArrived; the call on the first child
    // then covers the whole row of children.
    return !IsShown() && (m_FirstChild == nullptr || m_FirstChild->HasArrived());
}

void ZNFE_BaseItem::SetLayer(int32_t layer)
{
    m_Layer = layer;
    // Setting both keeps Update from reporting a layer change when the item is placed on the
    // current layer. Children are not touched; they take their layer in AddChild.
    m_SeenLayer = layer;
}

bool ZNFE_BaseItem::IsOnTopLayer() const
{
    return m_Layer == BaseItemPopUpDepth();
}

// Tests the point against each edge in turn and needs a convex outline with its corners in one
// fixed direction, such as (0,0), (0,10), (10,10), (10,0); the reverse order would reject inner
// points.
bool ZNFE_HitTestCorners(const float corners[4][2], float x, float y)
{
    for (int i = 0; i < 4; ++i) {
        const float* start = corners[i];
        const float* end = corners[(i + 1) % 4];
        const float ex = end[0] - start[0];
        const float ey = end[1] - start[1];
        const float px = x - start[0];
        const float py = y - start[1];
        // For that square, (5,5) gives -50 on each edge and is inside, while (12,5) gives 20 on
        // the third edge and is outside. A point exactly on an edge gives 0 and counts as a hit.
        if (ex * py - ey * px > 0.0f)
            return false;
    }
    return true;
}
